// I2cDev.cpp: i2c-dev's transfers in cell frames, and the SMBus
// transactions built over them as the kernel builds them for a plain I2C
// adapter (i2c_smbus_xfer_emulated), PEC included.
#include "ops/I2cDev.h"

#include <linux/i2c.h>

#include <algorithm>
#include <cerrno>

#include "ops/MasterOperations.h"

namespace ops {

namespace {

constexpr std::uint16_t kRead = I2C_M_RD;
constexpr std::uint16_t kRecvLen = I2C_M_RECV_LEN;

std::uint8_t AddressByte(const I2cDevMessage &message)
{
    return std::uint8_t(message.address << 1 | ((message.flags & kRead) != 0 ? 1 : 0));
}

// The PEC over a message as the bus carried it: its address byte, then its
// bytes (`count` of them).
std::uint8_t MessagePec(std::uint8_t crc, const I2cDevMessage &message, std::size_t count)
{
    const std::uint8_t address = AddressByte(message);
    crc = SmbusPec(crc, std::span(&address, 1));
    return SmbusPec(crc, std::span(message.data.data(), count));
}

I2cDevMessage WriteMessage(std::uint16_t address, std::vector<std::uint8_t> bytes)
{
    return I2cDevMessage{address, 0, std::move(bytes)};
}

I2cDevMessage ReadMessage(std::uint16_t address, std::size_t length, bool recvLen = false)
{
    return I2cDevMessage{address, std::uint16_t(kRead | (recvLen ? kRecvLen : 0)), std::vector<std::uint8_t>(length)};
}

} // namespace

std::uint64_t I2cDevFunctionality()
{
    return I2C_FUNC_I2C | I2C_FUNC_SMBUS_EMUL_ALL;
}

std::uint8_t SmbusPec(std::uint8_t crc, std::span<const std::uint8_t> bytes)
{
    for (std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = std::uint8_t((crc & 0x80) != 0 ? crc << 1 ^ 0x07 : crc << 1);
    }
    return crc;
}

int I2cDevBus::BusErrno(const std::string &error) const
{
    std::uint32_t status = 0;
    if (ReadStatus(m_master.target, status) != PLX_STATUS_OK)
        return kCardGoneErrno;
    // BusRun's two ways of saying the bus did not finish in its bound.
    return error.find("stopped") != std::string::npos ? kBusTimeoutErrno : EIO;
}

void I2cDevBus::Stop()
{
    frame::CellFrames stop(frame::CellKind::I2c);
    stop.I2cStop();
    std::vector<bool> none;
    RunCells(m_master, stop, none);
}

int I2cDevBus::RunMessage(I2cDevMessage &message, bool last)
{
    const bool read = (message.flags & kRead) != 0;
    frame::CellFrames cells(frame::CellKind::I2c);
    cells.I2cStart();
    cells.I2cWriteByte(AddressByte(message));
    std::vector<bool> samples;
    std::size_t from = 0; // the first byte this run reads
    if (read && (message.flags & kRecvLen) != 0) {
        // The count comes first, acknowledged; the rest of the read
        // follows from it.
        cells.I2cReadByte(true);
        if (std::string error = RunCells(m_master, cells, samples); !error.empty())
            return BusErrno(error);
        if (samples.empty() || samples[0]) {
            Stop();
            return kAddressNackErrno;
        }
        const std::uint8_t count = ByteOfSamples(samples, 1);
        cells = frame::CellFrames(frame::CellKind::I2c); // a builder counts the replies of all its frames
        if (count == 0 || count > kSmbusBlockMax) {
            // The device expects to go on: one byte more, NACKed, ends it.
            cells.I2cReadByte(false);
            cells.I2cStop();
            std::vector<bool> none;
            RunCells(m_master, cells, none);
            return EPROTO;
        }
        const std::size_t extra = message.data.empty() ? 1 : message.data.size();
        message.data.assign(extra + count, 0);
        message.data[0] = count;
        from = 1;
        samples.clear();
    }
    const std::size_t length = message.data.size();
    for (std::size_t b = from; b < length; ++b) {
        if (read)
            cells.I2cReadByte(b + 1 < length); // the last byte NACKed, as a master ends a read
        else
            cells.I2cWriteByte(message.data[b]);
    }
    if (last)
        cells.I2cStop();
    if (std::string error = RunCells(m_master, cells, samples); !error.empty())
        return BusErrno(error);
    // The address acknowledge (unless a count came before), then per byte
    // its acknowledge (a write) or its eight levels (a read).
    std::size_t at = 0;
    if (from == 0) {
        if (samples.empty() || samples[0]) {
            if (!last)
                Stop();
            return kAddressNackErrno;
        }
        at = 1;
    }
    for (std::size_t b = from; b < length; ++b) {
        if (read) {
            message.data[b] = ByteOfSamples(samples, at);
            at += 8;
        } else if (at >= samples.size() || samples[at++]) {
            if (!last)
                Stop();
            return kDataNackErrno;
        }
    }
    return 0;
}

int I2cDevBus::Transfer(std::span<I2cDevMessage> messages)
{
    for (std::size_t m = 0; m < messages.size(); ++m)
        if (const int error = RunMessage(messages[m], m + 1 == messages.size()); error != 0)
            return error;
    return 0;
}

long I2cDevBus::Read(const I2cDevClient &client, std::uint32_t count, std::vector<std::uint8_t> &bytes)
{
    I2cDevMessage message = ReadMessage(client.address, std::min(count, kI2cDevMaxLength));
    if (const int error = Transfer(std::span(&message, 1)); error != 0)
        return -error;
    bytes = std::move(message.data);
    return long(bytes.size());
}

long I2cDevBus::Write(const I2cDevClient &client, std::span<const std::uint8_t> bytes)
{
    const std::size_t count = std::min<std::size_t>(bytes.size(), kI2cDevMaxLength);
    I2cDevMessage message = WriteMessage(client.address, {bytes.begin(), bytes.begin() + long(count)});
    if (const int error = Transfer(std::span(&message, 1)); error != 0)
        return -error;
    return long(count);
}

int I2cDevBus::Smbus(const I2cDevClient &client, std::uint8_t readWrite, std::uint8_t command, std::uint32_t size,
                     SmbusData &data)
{
    const bool read = readWrite == I2C_SMBUS_READ;
    const std::uint16_t address = client.address;
    std::vector<I2cDevMessage> messages;
    switch (size) {
    case I2C_SMBUS_QUICK:
        messages.push_back(read ? ReadMessage(address, 0) : WriteMessage(address, {}));
        break;
    case I2C_SMBUS_BYTE:
        messages.push_back(read ? ReadMessage(address, 1) : WriteMessage(address, {command}));
        break;
    case I2C_SMBUS_BYTE_DATA:
        if (read)
            messages = {WriteMessage(address, {command}), ReadMessage(address, 1)};
        else
            messages.push_back(WriteMessage(address, {command, data.Byte()}));
        break;
    case I2C_SMBUS_WORD_DATA:
        if (read)
            messages = {WriteMessage(address, {command}), ReadMessage(address, 2)};
        else
            messages.push_back(WriteMessage(address, {command, data.block[0], data.block[1]}));
        break;
    case I2C_SMBUS_PROC_CALL:
        messages = {WriteMessage(address, {command, data.block[0], data.block[1]}), ReadMessage(address, 2)};
        break;
    case I2C_SMBUS_BLOCK_DATA:
    case I2C_SMBUS_BLOCK_PROC_CALL:
        if (!read || size == I2C_SMBUS_BLOCK_PROC_CALL) {
            if (data.block[0] == 0 || data.block[0] > kSmbusBlockMax)
                return EINVAL;
            messages.push_back(WriteMessage(address, {command}));
            messages.back().data.insert(messages.back().data.end(), data.block, data.block + 1 + data.block[0]);
        } else {
            messages.push_back(WriteMessage(address, {command}));
        }
        if (read || size == I2C_SMBUS_BLOCK_PROC_CALL)
            messages.push_back(ReadMessage(address, 1, true));
        break;
    case I2C_SMBUS_I2C_BLOCK_DATA:
        if (data.block[0] == 0 || data.block[0] > kSmbusBlockMax)
            return EINVAL;
        if (read) {
            messages = {WriteMessage(address, {command}), ReadMessage(address, data.block[0])};
        } else {
            messages.push_back(WriteMessage(address, {command}));
            messages.back().data.insert(messages.back().data.end(), data.block + 1, data.block + 1 + data.block[0]);
        }
        break;
    default: return EOPNOTSUPP;
    }
    // PEC: the write is followed by its PEC when it is the whole
    // transaction; a read at the end takes one byte more, checked against
    // the PEC of everything the transaction carried.
    const bool pec = client.pec && size != I2C_SMBUS_QUICK && size != I2C_SMBUS_I2C_BLOCK_DATA;
    I2cDevMessage &first = messages.front();
    I2cDevMessage &last = messages.back();
    const bool endsInRead = (last.flags & kRead) != 0;
    std::uint8_t partial = 0;
    if (pec) {
        if ((first.flags & kRead) == 0) {
            if (messages.size() == 1)
                first.data.push_back(MessagePec(0, first, first.data.size()));
            else
                partial = MessagePec(0, first, first.data.size());
        }
        if (endsInRead)
            last.data.push_back(0);
    }
    if (const int error = Transfer(messages); error != 0)
        return error;
    if (pec && endsInRead) {
        const std::size_t count = last.data.size() - 1;
        if (MessagePec(partial, last, count) != last.data[count])
            return EBADMSG;
    }
    if (!read && size != I2C_SMBUS_PROC_CALL && size != I2C_SMBUS_BLOCK_PROC_CALL)
        return 0;
    switch (size) {
    case I2C_SMBUS_BYTE: data.block[0] = last.data[0]; break;
    case I2C_SMBUS_BYTE_DATA: data.block[0] = last.data[0]; break;
    case I2C_SMBUS_WORD_DATA:
    case I2C_SMBUS_PROC_CALL: data.SetWord(std::uint16_t(last.data[0] | last.data[1] << 8)); break;
    case I2C_SMBUS_I2C_BLOCK_DATA: std::copy_n(last.data.begin(), data.block[0], data.block + 1); break;
    case I2C_SMBUS_BLOCK_DATA:
    case I2C_SMBUS_BLOCK_PROC_CALL: std::copy_n(last.data.begin(), 1 + last.data[0], data.block); break;
    default: break;
    }
    return 0;
}

} // namespace ops
