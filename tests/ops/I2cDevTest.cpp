// I2cDevTest.cpp: i2c-dev's interface on a simulated 24c02 at 0x50 and an
// LM75 at 0x48, reached as the kernel reaches a user-space device: each
// ioctl through the retry protocol over a model of the caller's memory
// (a region the caller does not own is EFAULT, as the kernel answers).
// The SMBus transactions byte for byte, PEC, I2C_RDWR and its bounds, the
// errnos of a missing device and of a card gone.
#include <gtest/gtest.h>

#include <linux/i2c-dev.h>
#include <linux/i2c.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

#include "decode/Waveform.h"
#include "ops/I2cDevIoctl.h"
#include "ops/MasterOperations.h"
#include "platform/bench/Bench.h"
#include "platform/bench/Runtime.h"
#include "platform/simcard/SimCard.h"
#include "tests/ops/OpsBench.h"
#include "tests/platform/TestWindow.h"
#include "tests/platform/dalvo/SimCardWindow.h"

namespace {

using opstest::OpsBench;

// The caller's memory: blocks at addresses; a region inside one block can
// be read and written, any other faults.
class UserMemory {
public:
    template <typename T> std::uint64_t Put(const T &value)
    {
        std::vector<std::uint8_t> bytes(sizeof value);
        std::memcpy(bytes.data(), &value, sizeof value);
        return PutBytes(std::move(bytes));
    }
    std::uint64_t PutBytes(std::vector<std::uint8_t> bytes)
    {
        const std::uint64_t address = m_next;
        m_next += (bytes.size() + 0x1000) & ~std::uint64_t(0xFFF);
        m_blocks[address] = std::move(bytes);
        return address;
    }
    std::vector<std::uint8_t> &Block(std::uint64_t address) { return m_blocks.at(address); }
    template <typename T> T Get(std::uint64_t address)
    {
        T value;
        std::memcpy(&value, m_blocks.at(address).data(), sizeof value);
        return value;
    }

    // The bytes of `region`, or false when the caller does not own them all.
    bool Read(const ops::UserRegion &region, std::vector<std::uint8_t> &out)
    {
        std::uint8_t *bytes = Find(region);
        if (bytes == nullptr)
            return false;
        out.insert(out.end(), bytes, bytes + region.length);
        return true;
    }
    bool Write(const ops::UserRegion &region, const std::uint8_t *from)
    {
        std::uint8_t *bytes = Find(region);
        if (bytes == nullptr)
            return false;
        std::memcpy(bytes, from, region.length);
        return true;
    }

private:
    std::uint8_t *Find(const ops::UserRegion &region)
    {
        auto block = m_blocks.upper_bound(region.address);
        if (block == m_blocks.begin())
            return nullptr;
        --block;
        const std::uint64_t offset = region.address - block->first;
        if (offset + region.length > block->second.size())
            return nullptr;
        return block->second.data() + offset;
    }

    std::map<std::uint64_t, std::vector<std::uint8_t>> m_blocks;
    std::uint64_t m_next = 0x10000;
};

// The kernel's side of an unrestricted ioctl on a CUSE device: ask, copy
// in what the device names, call again, copy the reply out.
long Ioctl(ops::I2cDevBus &bus, ops::I2cDevClient &client, UserMemory &memory, std::uint32_t command,
           std::uint64_t argument, int *retries = nullptr)
{
    std::vector<std::uint8_t> in;
    std::vector<ops::UserRegion> out;
    std::size_t outSize = 0;
    for (int round = 0; round < 8; ++round) {
        const ops::I2cDevIoctlReply reply = ops::I2cDevIoctl(bus, client, command, argument, in, outSize);
        if (!reply.retry) {
            if (reply.result < 0)
                return reply.result;
            EXPECT_EQ(reply.outData.size(), outSize);
            std::size_t at = 0;
            for (const ops::UserRegion &region : out) {
                if (!memory.Write(region, reply.outData.data() + at))
                    return -EFAULT;
                at += region.length;
            }
            return reply.result;
        }
        if (retries != nullptr)
            ++*retries;
        in.clear();
        for (const ops::UserRegion &region : reply.in)
            if (!memory.Read(region, in))
                return -EFAULT;
        out = reply.out;
        outSize = 0;
        for (const ops::UserRegion &region : out)
            outSize += region.length;
    }
    ADD_FAILURE() << "the device kept asking";
    return -EIO;
}

// The EEPROM's bytes at the start: byte i holds (7i + 3) mod 256, except
// where a test needs a block count.
std::vector<std::uint8_t> EepromImage()
{
    std::vector<std::uint8_t> image(256);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = std::uint8_t(7 * i + 3);
    image[0x40] = 4; // a block of four at 0x40, as an SMBus block read takes it
    image[0x60] = 0; // no block
    image[0x70] = 33; // a block longer than SMBus allows
    return image;
}

class I2cDev : public OpsBench {
protected:
    void SetUp() override
    {
        image_ = EepromImage();
        path_ = testing::TempDir() + "i2cdev-eeprom-" + std::to_string(::getpid()) + ".bin";
        std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char *>(image_.data()), image_.size());
        Start("sim:0/0a+m1:i2c=50:24c02+m1:i2c=48:lm75+eeprom=" + path_);
        bus_ = std::make_unique<ops::I2cDevBus>(ops::BusMaster{Master(0, 1)});
    }
    void TearDown() override
    {
        std::filesystem::remove(path_);
        OpsBench::TearDown();
    }

    long Call(std::uint32_t command, std::uint64_t argument) { return Ioctl(*bus_, client_, memory_, command, argument); }

    // I2C_SMBUS with the data in the caller's memory; the data as it stands after.
    long Smbus(std::uint8_t readWrite, std::uint8_t command, std::uint32_t size, i2c_smbus_data &data)
    {
        const std::uint64_t at = memory_.Put(data);
        i2c_smbus_ioctl_data call{readWrite, command, size, reinterpret_cast<i2c_smbus_data *>(at)};
        const long result = Call(I2C_SMBUS, memory_.Put(call));
        data = memory_.Get<i2c_smbus_data>(at);
        return result;
    }
    long Slave(std::uint16_t address) { return Call(I2C_SLAVE, address); }

    std::vector<std::uint8_t> Eeprom() { return bench::EepromContent(0, 0x0A).value_or(std::vector<std::uint8_t>{}); }

    std::string path_;
    std::vector<std::uint8_t> image_;
    std::unique_ptr<ops::I2cDevBus> bus_;
    ops::I2cDevClient client_;
    UserMemory memory_;
};

TEST(SmbusPec, IsCrc8WithPolynomial07)
{
    const std::uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(ops::SmbusPec(0, check), 0xF4); // CRC-8's check value
    EXPECT_EQ(ops::SmbusPec(0, {}), 0x00);
    const std::uint8_t one[] = {0x01};
    EXPECT_EQ(ops::SmbusPec(0, one), 0x07);
}

TEST_F(I2cDev, FuncsClaimPlainI2cAndEverySmbusTransactionBuilt)
{
    const std::uint64_t at = memory_.Put(0ul);
    ASSERT_EQ(Call(I2C_FUNCS, at), 0);
    const unsigned long funcs = memory_.Get<unsigned long>(at);
    for (unsigned long bit : {I2C_FUNC_I2C, I2C_FUNC_SMBUS_QUICK, I2C_FUNC_SMBUS_READ_BYTE, I2C_FUNC_SMBUS_WRITE_BYTE,
                              I2C_FUNC_SMBUS_BYTE_DATA, I2C_FUNC_SMBUS_WORD_DATA, I2C_FUNC_SMBUS_PROC_CALL,
                              I2C_FUNC_SMBUS_BLOCK_DATA, I2C_FUNC_SMBUS_BLOCK_PROC_CALL, I2C_FUNC_SMBUS_I2C_BLOCK,
                              I2C_FUNC_SMBUS_PEC})
        EXPECT_EQ(funcs & bit, bit) << std::hex << bit;
    for (unsigned long bit : {I2C_FUNC_10BIT_ADDR, I2C_FUNC_PROTOCOL_MANGLING, I2C_FUNC_SMBUS_HOST_NOTIFY, I2C_FUNC_SLAVE})
        EXPECT_EQ(funcs & bit, 0u) << std::hex << bit;
}

TEST_F(I2cDev, EachSmbusReadOfThe24c02GivesItsBytes)
{
    ASSERT_EQ(Slave(0x50), 0);
    i2c_smbus_data data{};
    ASSERT_EQ(Smbus(I2C_SMBUS_READ, 0x10, I2C_SMBUS_BYTE_DATA, data), 0);
    EXPECT_EQ(data.byte, image_[0x10]);
    ASSERT_EQ(Smbus(I2C_SMBUS_READ, 0x21, I2C_SMBUS_WORD_DATA, data), 0);
    EXPECT_EQ(data.word, image_[0x21] | image_[0x22] << 8);
    // A write of the command byte sets the pointer; reads go on from it.
    ASSERT_EQ(Smbus(I2C_SMBUS_WRITE, 0x30, I2C_SMBUS_BYTE, data), 0);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(Smbus(I2C_SMBUS_READ, 0, I2C_SMBUS_BYTE, data), 0);
        EXPECT_EQ(data.byte, image_[0x30 + i]);
    }
    data.block[0] = 32;
    ASSERT_EQ(Smbus(I2C_SMBUS_READ, 0x80, I2C_SMBUS_I2C_BLOCK_DATA, data), 0);
    EXPECT_EQ(data.block[0], 32);
    EXPECT_EQ(std::vector<std::uint8_t>(data.block + 1, data.block + 33),
              std::vector<std::uint8_t>(image_.begin() + 0x80, image_.begin() + 0xA0));
    // The old I2C block call reads a whole block whatever block[0] says.
    data = {};
    data.block[0] = 3;
    ASSERT_EQ(Smbus(I2C_SMBUS_READ, 0xE0, I2C_SMBUS_I2C_BLOCK_BROKEN, data), 0);
    EXPECT_EQ(data.block[0], 32);
    EXPECT_EQ(data.block[32], image_[0xFF]);
    // An SMBus block: the count first, then its bytes.
    ASSERT_EQ(Smbus(I2C_SMBUS_READ, 0x40, I2C_SMBUS_BLOCK_DATA, data), 0);
    EXPECT_EQ(std::vector<std::uint8_t>(data.block, data.block + 5),
              std::vector<std::uint8_t>(image_.begin() + 0x40, image_.begin() + 0x45));
}

TEST_F(I2cDev, EachSmbusWriteReachesThe24c02)
{
    ASSERT_EQ(Slave(0x50), 0);
    i2c_smbus_data data{};
    data.byte = 0x5A;
    ASSERT_EQ(Smbus(I2C_SMBUS_WRITE, 0x08, I2C_SMBUS_BYTE_DATA, data), 0);
    data.word = 0xBEEF;
    ASSERT_EQ(Smbus(I2C_SMBUS_WRITE, 0x10, I2C_SMBUS_WORD_DATA, data), 0);
    const std::uint8_t block[] = {8, 1, 2, 3, 4, 5, 6, 7, 8};
    std::memcpy(data.block, block, sizeof block);
    ASSERT_EQ(Smbus(I2C_SMBUS_WRITE, 0x18, I2C_SMBUS_I2C_BLOCK_DATA, data), 0);
    // An SMBus block write sends its count too: the EEPROM stores it.
    const std::uint8_t counted[] = {3, 0xC1, 0xC2, 0xC3};
    std::memcpy(data.block, counted, sizeof counted);
    ASSERT_EQ(Smbus(I2C_SMBUS_WRITE, 0x20, I2C_SMBUS_BLOCK_DATA, data), 0);
    std::vector<std::uint8_t> expected = image_;
    expected[0x08] = 0x5A;
    expected[0x10] = 0xEF;
    expected[0x11] = 0xBE;
    std::copy(block + 1, block + 9, expected.begin() + 0x18);
    std::copy(counted, counted + 4, expected.begin() + 0x20);
    EXPECT_EQ(Eeprom(), expected);
}

TEST_F(I2cDev, TheLm75AnswersItsRegistersMostSignificantByteFirst)
{
    ASSERT_EQ(Slave(0x48), 0);
    i2c_smbus_data data{};
    ASSERT_EQ(Smbus(I2C_SMBUS_READ, 0, I2C_SMBUS_WORD_DATA, data), 0);
    EXPECT_EQ(data.word, 0x0019); // 25.0 degrees: 0x19 then 0x00, an SMBus word's low byte first
    ASSERT_EQ(Smbus(I2C_SMBUS_READ, 3, I2C_SMBUS_WORD_DATA, data), 0);
    EXPECT_EQ(data.word, 0x0050);
    ASSERT_EQ(Smbus(I2C_SMBUS_READ, 2, I2C_SMBUS_BYTE_DATA, data), 0);
    EXPECT_EQ(data.byte, 0x4B);
    data.word = 0x8037; // 55.5 degrees, swapped as i2cset -y N 0x48 2 0x8037 w sends it
    ASSERT_EQ(Smbus(I2C_SMBUS_WRITE, 2, I2C_SMBUS_WORD_DATA, data), 0);
    ASSERT_EQ(Smbus(I2C_SMBUS_READ, 2, I2C_SMBUS_WORD_DATA, data), 0);
    EXPECT_EQ(data.word, 0x8037);
    data.byte = 0x02;
    ASSERT_EQ(Smbus(I2C_SMBUS_WRITE, 1, I2C_SMBUS_BYTE_DATA, data), 0);
    ASSERT_EQ(Smbus(I2C_SMBUS_READ, 1, I2C_SMBUS_BYTE_DATA, data), 0);
    EXPECT_EQ(data.byte, 0x02);
    // A process call writes the word, then reads the register back.
    data.word = 0x0048;
    ASSERT_EQ(Smbus(I2C_SMBUS_WRITE, 3, I2C_SMBUS_PROC_CALL, data), 0);
    EXPECT_EQ(data.word, 0x0048);
}

TEST_F(I2cDev, QuickAndByteFindWhatAnswersAsI2cdetectProbes)
{
    i2c_smbus_data data{};
    for (const auto &[address, present] : std::vector<std::pair<std::uint16_t, bool>>{
             {0x48, true}, {0x50, true}, {0x49, false}, {0x51, false}, {0x08, false}, {0x77, false}}) {
        ASSERT_EQ(Slave(address), 0);
        EXPECT_EQ(Smbus(I2C_SMBUS_WRITE, 0, I2C_SMBUS_QUICK, data), present ? 0 : -ENODEV) << address;
        EXPECT_EQ(Smbus(I2C_SMBUS_READ, 0, I2C_SMBUS_BYTE, data), present ? 0 : -ENODEV) << address;
        EXPECT_EQ(Smbus(I2C_SMBUS_READ, 0, I2C_SMBUS_BYTE_DATA, data), present ? 0 : -ENODEV) << address;
    }
}

TEST_F(I2cDev, PecIsSentAfterAWriteAndCheckedAfterARead)
{
    ASSERT_EQ(Slave(0x50), 0);
    ASSERT_EQ(Call(I2C_PEC, 1), 0);
    i2c_smbus_data data{};
    data.byte = 0x42;
    ASSERT_EQ(Smbus(I2C_SMBUS_WRITE, 0x90, I2C_SMBUS_BYTE_DATA, data), 0);
    // The EEPROM keeps the PEC as the next byte: the CRC of A0 90 42.
    const std::uint8_t written[] = {0xA0, 0x90, 0x42};
    const std::uint8_t pec = ops::SmbusPec(0, written);
    EXPECT_EQ(Eeprom()[0x90], 0x42);
    EXPECT_EQ(Eeprom()[0x91], pec);
    // Read back, the byte after it is taken as the device's PEC: it is the
    // CRC of A0 90 A1 42 only by chance, so the read fails as corrupted...
    const std::uint8_t readBack[] = {0xA0, 0x90, 0xA1, 0x42};
    const std::uint8_t readPec = ops::SmbusPec(0, readBack);
    ASSERT_NE(readPec, pec);
    EXPECT_EQ(Smbus(I2C_SMBUS_READ, 0x90, I2C_SMBUS_BYTE_DATA, data), -EBADMSG);
    // ... until the byte after it is that CRC.
    ASSERT_EQ(Call(I2C_PEC, 0), 0);
    data.byte = readPec;
    ASSERT_EQ(Smbus(I2C_SMBUS_WRITE, 0x91, I2C_SMBUS_BYTE_DATA, data), 0);
    ASSERT_EQ(Call(I2C_PEC, 1), 0);
    data = {};
    ASSERT_EQ(Smbus(I2C_SMBUS_READ, 0x90, I2C_SMBUS_BYTE_DATA, data), 0);
    EXPECT_EQ(data.byte, 0x42);
    // Quick and I2C block transactions carry no PEC.
    EXPECT_EQ(Smbus(I2C_SMBUS_WRITE, 0, I2C_SMBUS_QUICK, data), 0);
    data.block[0] = 2;
    ASSERT_EQ(Smbus(I2C_SMBUS_READ, 0x90, I2C_SMBUS_I2C_BLOCK_DATA, data), 0);
    EXPECT_EQ(data.block[1], 0x42);
    EXPECT_EQ(data.block[2], readPec);
}

TEST_F(I2cDev, ASmbusBlockCountOutsideOneTo32IsABadMessage)
{
    ASSERT_EQ(Slave(0x50), 0);
    i2c_smbus_data data{};
    EXPECT_EQ(Smbus(I2C_SMBUS_READ, 0x60, I2C_SMBUS_BLOCK_DATA, data), -EPROTO); // count 0
    EXPECT_EQ(Smbus(I2C_SMBUS_READ, 0x70, I2C_SMBUS_BLOCK_DATA, data), -EPROTO); // count 33
    // And the bus is free afterwards: the next read works.
    ASSERT_EQ(Smbus(I2C_SMBUS_READ, 0x40, I2C_SMBUS_BLOCK_DATA, data), 0);
    EXPECT_EQ(data.block[0], 4);
}

// struct i2c_msg in the caller's memory, with its buffer.
struct Message {
    std::uint16_t address;
    std::uint16_t flags;
    std::vector<std::uint8_t> bytes; // a read's buffer as the caller gives it
};

class I2cDevRdwr : public I2cDev {
protected:
    // I2C_RDWR of `messages`; their buffers' addresses in `buffers`.
    long Rdwr(const std::vector<Message> &messages, std::vector<std::uint64_t> *buffers = nullptr)
    {
        std::vector<i2c_msg> table;
        for (const Message &message : messages) {
            const std::uint64_t at = memory_.PutBytes(message.bytes);
            if (buffers != nullptr)
                buffers->push_back(at);
            table.push_back({message.address, message.flags, std::uint16_t(message.bytes.size()),
                             reinterpret_cast<std::uint8_t *>(at)});
        }
        std::vector<std::uint8_t> bytes(table.size() * sizeof(i2c_msg));
        if (!table.empty())
            std::memcpy(bytes.data(), table.data(), bytes.size());
        const std::uint64_t tableAt = memory_.PutBytes(bytes);
        i2c_rdwr_ioctl_data rdwr{reinterpret_cast<i2c_msg *>(tableAt), std::uint32_t(table.size())};
        return Call(I2C_RDWR, memory_.Put(rdwr));
    }
};

TEST_F(I2cDevRdwr, AWriteThenAReadIsOneTransferWithARepeatedStart)
{
    ops::BusTrace trace;
    bus_ = std::make_unique<ops::I2cDevBus>(ops::BusMaster{Master(0, 1), &trace});
    std::vector<std::uint64_t> buffers;
    ASSERT_EQ(Rdwr({{0x50, 0, {0x05}}, {0x50, I2C_M_RD, std::vector<std::uint8_t>(2)}}, &buffers), 2);
    EXPECT_EQ(memory_.Block(buffers[1]), std::vector<std::uint8_t>(image_.begin() + 5, image_.begin() + 7));
    // The waveform of the session: one START, a repeated one, one STOP.
    std::string marks;
    for (const decode::WaveMark &mark : decode::WaveformOf(trace.sent, trace.received, trace.clockHz).marks)
        marks += (marks.empty() ? "" : " ") + mark.text;
    EXPECT_EQ(marks, "S A0 W ACK 05 ACK Sr A1 R ACK 26 ACK 2D NACK P");
}

TEST_F(I2cDevRdwr, ALongWriteAndReadAreSplitIntoFramesAndStayOneTransfer)
{
    // 8192 bytes read from the 24c02 wrap around its 256 bytes.
    std::vector<std::uint64_t> buffers;
    ASSERT_EQ(Rdwr({{0x50, 0, {0x00}}, {0x50, I2C_M_RD, std::vector<std::uint8_t>(8192)}}, &buffers), 2);
    const std::vector<std::uint8_t> &read = memory_.Block(buffers[1]);
    for (std::size_t i = 0; i < read.size(); i += 97)
        ASSERT_EQ(read[i], image_[i % 256]) << i;
    int writes = 0;
    for (const bench::Call &call : bench::Journal())
        writes += call.function == "VizuvaduridEmitterFIFOWrite" ? 1 : 0;
    EXPECT_GT(writes, 64); // 9 cells a byte, 1016 cells a frame
}

TEST_F(I2cDevRdwr, ARecvLenReadTakesItsCountFromTheDevice)
{
    std::vector<std::uint8_t> buffer(34, 0xEE);
    buffer[0] = 1; // the count byte itself
    std::vector<std::uint64_t> buffers;
    ASSERT_EQ(Rdwr({{0x50, 0, {0x40}}, {0x50, I2C_M_RD | I2C_M_RECV_LEN, buffer}}, &buffers), 2);
    std::vector<std::uint8_t> expected(image_.begin() + 0x40, image_.begin() + 0x45);
    expected.resize(34, 0xEE); // the rest as the caller left it
    EXPECT_EQ(memory_.Block(buffers[1]), expected);
}

TEST_F(I2cDevRdwr, AMissingDeviceEndsTheTransferWithItsErrno)
{
    std::vector<std::uint64_t> buffers;
    EXPECT_EQ(Rdwr({{0x50, 0, {0x00}}, {0x51, I2C_M_RD, std::vector<std::uint8_t>(4, 0xEE)}}, &buffers), -ENODEV);
    EXPECT_EQ(memory_.Block(buffers[1]), std::vector<std::uint8_t>(4, 0xEE)); // a failed transfer writes no read
    EXPECT_EQ(Rdwr({{0x23, 0, {0x00}}}), -ENODEV);
    // The bus is left free: the next transfer runs.
    EXPECT_EQ(Rdwr({{0x50, 0, {0x00}}, {0x50, I2C_M_RD, std::vector<std::uint8_t>(1)}}), 2);
}

TEST_F(I2cDevRdwr, TheKernelsBoundsAreEinval)
{
    const std::vector<Message> one{{0x50, I2C_M_RD, std::vector<std::uint8_t>(1)}};
    EXPECT_EQ(Rdwr(std::vector<Message>(42, one[0])), 42);
    EXPECT_EQ(Rdwr(std::vector<Message>(43, one[0])), -EINVAL);
    EXPECT_EQ(Rdwr({}), -EINVAL);
    EXPECT_EQ(Rdwr({{0x50, I2C_M_RD, std::vector<std::uint8_t>(8192)}}), 1);
    EXPECT_EQ(Rdwr({{0x50, I2C_M_RD, std::vector<std::uint8_t>(8193)}}), -EINVAL);
    EXPECT_EQ(Rdwr({{0x50, 0, std::vector<std::uint8_t>(8193)}}), -EINVAL);
    // I2C_M_RECV_LEN: a read, its first byte at least 1, room for a block past it.
    std::vector<std::uint8_t> block(33);
    block[0] = 1;
    EXPECT_EQ(Rdwr({{0x50, 0, {0x40}}, {0x50, I2C_M_RD | I2C_M_RECV_LEN, block}}), 2);
    EXPECT_EQ(Rdwr({{0x50, I2C_M_RECV_LEN, block}}), -EINVAL);
    block[0] = 0;
    EXPECT_EQ(Rdwr({{0x50, I2C_M_RD | I2C_M_RECV_LEN, block}}), -EINVAL);
    block[0] = 2;
    EXPECT_EQ(Rdwr({{0x50, I2C_M_RD | I2C_M_RECV_LEN, block}}), -EINVAL);
    // No 10-bit addresses.
    EXPECT_EQ(Rdwr({{0x50, I2C_M_TEN, {0}}}), -EINVAL);
    EXPECT_EQ(Rdwr({{0x150, 0, {0}}}), -EINVAL);
    // A null table.
    i2c_rdwr_ioctl_data rdwr{nullptr, 1};
    EXPECT_EQ(Call(I2C_RDWR, memory_.Put(rdwr)), -EINVAL);
}

TEST_F(I2cDevRdwr, BuffersTheCallerDoesNotOwnAreEfault)
{
    // The argument itself, the table, a message's buffer, a buffer too short.
    EXPECT_EQ(Call(I2C_RDWR, 0), -EFAULT);
    i2c_rdwr_ioctl_data rdwr{reinterpret_cast<i2c_msg *>(0x10), 1};
    EXPECT_EQ(Call(I2C_RDWR, memory_.Put(rdwr)), -EFAULT);
    i2c_msg message{0x50, I2C_M_RD, 4, nullptr};
    rdwr = {reinterpret_cast<i2c_msg *>(memory_.Put(message)), 1};
    EXPECT_EQ(Call(I2C_RDWR, memory_.Put(rdwr)), -EFAULT);
    message.buf = reinterpret_cast<std::uint8_t *>(memory_.PutBytes({0, 0}));
    rdwr = {reinterpret_cast<i2c_msg *>(memory_.Put(message)), 1};
    EXPECT_EQ(Call(I2C_RDWR, memory_.Put(rdwr)), -EFAULT);
    // I2C_SMBUS and I2C_FUNCS the same way.
    EXPECT_EQ(Call(I2C_SMBUS, 0), -EFAULT);
    EXPECT_EQ(Call(I2C_FUNCS, 0), -EFAULT);
    ASSERT_EQ(Slave(0x50), 0);
    const std::uint64_t shortData = memory_.PutBytes({0});
    i2c_smbus_ioctl_data call{I2C_SMBUS_READ, 0, I2C_SMBUS_WORD_DATA, reinterpret_cast<i2c_smbus_data *>(shortData)};
    EXPECT_EQ(Call(I2C_SMBUS, memory_.Put(call)), -EFAULT);
}

TEST_F(I2cDev, BadArgumentsAreRefusedAsTheKernelRefusesThem)
{
    struct Case {
        const char *what;
        std::uint32_t command;
        std::uint64_t argument;
        long result;
    };
    const Case cases[] = {
        {"an unknown ioctl", 0x0799, 0, -ENOTTY},
        {"a block device's ioctl", 0x1260, 0, -ENOTTY},
        {"I2C_SLAVE 7-bit", I2C_SLAVE, 0x77, 0},
        {"I2C_SLAVE_FORCE 7-bit", I2C_SLAVE_FORCE, 0x03, 0},
        {"I2C_SLAVE past 7 bits", I2C_SLAVE, 0x80, -EINVAL},
        {"I2C_SLAVE_FORCE past 10 bits", I2C_SLAVE_FORCE, 0x400, -EINVAL},
        {"I2C_TENBIT 0", I2C_TENBIT, 0, 0},
        {"I2C_TENBIT 1", I2C_TENBIT, 1, -EINVAL},
        {"I2C_PEC", I2C_PEC, 1, 0},
        {"I2C_RETRIES", I2C_RETRIES, 3, 0},
        {"I2C_TIMEOUT", I2C_TIMEOUT, 100, 0},
        {"I2C_TIMEOUT past INT_MAX", I2C_TIMEOUT, 0x80000000ull, -EINVAL},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Call(c.command, c.argument), c.result) << c.what;
    EXPECT_EQ(client_.address, 0x03);
    EXPECT_TRUE(client_.pec);
    EXPECT_EQ(client_.retries, 3u);
    EXPECT_EQ(client_.timeoutTicks, 100u);
}

TEST_F(I2cDev, BadSmbusCallsAreEinval)
{
    ASSERT_EQ(Slave(0x50), 0);
    i2c_smbus_data data{};
    EXPECT_EQ(Smbus(I2C_SMBUS_READ, 0, 9, data), -EINVAL);   // no such size
    EXPECT_EQ(Smbus(2, 0, I2C_SMBUS_BYTE_DATA, data), -EINVAL); // neither read nor write
    data.block[0] = 0;
    EXPECT_EQ(Smbus(I2C_SMBUS_WRITE, 0, I2C_SMBUS_BLOCK_DATA, data), -EINVAL);
    data.block[0] = 33;
    EXPECT_EQ(Smbus(I2C_SMBUS_WRITE, 0, I2C_SMBUS_I2C_BLOCK_DATA, data), -EINVAL);
    EXPECT_EQ(Smbus(I2C_SMBUS_READ, 0, I2C_SMBUS_I2C_BLOCK_DATA, data), -EINVAL);
    i2c_smbus_ioctl_data call{I2C_SMBUS_READ, 0, I2C_SMBUS_BYTE_DATA, nullptr};
    EXPECT_EQ(Call(I2C_SMBUS, memory_.Put(call)), -EINVAL);
    // Quick and a byte written take no data: a null pointer is fine.
    call = {I2C_SMBUS_WRITE, 0, I2C_SMBUS_QUICK, nullptr};
    EXPECT_EQ(Call(I2C_SMBUS, memory_.Put(call)), 0);
    call = {I2C_SMBUS_WRITE, 0, I2C_SMBUS_BYTE, nullptr};
    EXPECT_EQ(Call(I2C_SMBUS, memory_.Put(call)), 0);
}

TEST_F(I2cDev, PlainReadAndWriteUseTheAddressSet)
{
    client_.address = 0x50;
    const std::uint8_t pointer[] = {0x20};
    EXPECT_EQ(bus_->Write(client_, pointer), 1);
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(bus_->Read(client_, 4, bytes), 4);
    EXPECT_EQ(bytes, std::vector<std::uint8_t>(image_.begin() + 0x20, image_.begin() + 0x24));
    // More than 8192 bytes is cut there, as the kernel cuts it.
    EXPECT_EQ(bus_->Read(client_, 10000, bytes), 8192);
    client_.address = 0x52;
    EXPECT_EQ(bus_->Read(client_, 1, bytes), -ENODEV);
    EXPECT_EQ(bus_->Write(client_, pointer), -ENODEV);
}

TEST_F(I2cDev, ACardThatNoLongerAnswersIsEnodev)
{
    ASSERT_EQ(Slave(0x50), 0);
    ASSERT_TRUE(bench::ReplaceWindow(0, 0x0A, std::make_unique<TestWindow>(std::make_shared<TestCard>(0xFFFFFFFF))));
    i2c_smbus_data data{};
    EXPECT_EQ(Smbus(I2C_SMBUS_READ, 0, I2C_SMBUS_BYTE_DATA, data), -ENODEV);
}

// The simulated card, with the acknowledge of one reply word turned into a
// NACK: the k-th word (from 0) master 1's receiver FIFO gives after Arm,
// a one-sample acknowledge word.
class NackingWindow final : public SimCardWindow {
public:
    using SimCardWindow::SimCardWindow;
    void Arm(int k)
    {
        m_seen = 0;
        m_nackAt = k;
    }
    PlxStatus Read32(std::uint32_t bar, std::uint32_t offset, std::uint32_t &value) override
    {
        const PlxStatus status = SimCardWindow::Read32(bar, offset, value);
        if (IsReceiver(bar, offset))
            Nack(value);
        return status;
    }
    PlxStatus ReadPort32(std::uint32_t bar, std::uint32_t offset, std::span<std::uint32_t> words) override
    {
        const PlxStatus status = SimCardWindow::ReadPort32(bar, offset, words);
        if (IsReceiver(bar, offset))
            for (std::uint32_t &word : words)
                Nack(word);
        return status;
    }

private:
    static bool IsReceiver(std::uint32_t bar, std::uint32_t offset) { return bar == 2 && offset == 0x100; }
    void Nack(std::uint32_t &word)
    {
        if (m_seen++ == m_nackAt)
            word |= 1; // the acknowledge slot's one sample: SDA high
    }
    int m_seen = 0;
    int m_nackAt = -1;
};

TEST_F(I2cDev, ADataByteNotAcknowledgedIsEioAndEndsTheTransfer)
{
    auto *card = dynamic_cast<bench::SimCard *>(bench::Runtime::Get().FindCard(0, 0x0A));
    ASSERT_NE(card, nullptr);
    auto window = std::make_unique<NackingWindow>(*card);
    NackingWindow &nacking = *window;
    ASSERT_TRUE(bench::ReplaceWindow(0, 0x0A, std::move(window)));
    ASSERT_EQ(Slave(0x50), 0);
    i2c_smbus_data data{};
    // A byte data write's replies: the address's, the command's, the byte's
    // acknowledge. The byte's NACKed: EIO; the address's: the missing
    // device's ENODEV.
    data.byte = 0x77;
    nacking.Arm(2);
    EXPECT_EQ(Smbus(I2C_SMBUS_WRITE, 0x08, I2C_SMBUS_BYTE_DATA, data), -EIO);
    nacking.Arm(0);
    EXPECT_EQ(Smbus(I2C_SMBUS_WRITE, 0x08, I2C_SMBUS_BYTE_DATA, data), -ENODEV);
    // A write then a read: the write's byte NACKed ends it with STOP, and
    // the read never goes out.
    ops::BusTrace trace;
    bus_ = std::make_unique<ops::I2cDevBus>(ops::BusMaster{Master(0, 1), &trace});
    nacking.Arm(1);
    EXPECT_EQ(Smbus(I2C_SMBUS_READ, 0x08, I2C_SMBUS_BYTE_DATA, data), -EIO);
    std::string marks;
    for (const decode::WaveMark &mark : decode::WaveformOf(trace.sent, trace.received, trace.clockHz).marks)
        marks += (marks.empty() ? "" : " ") + mark.text;
    EXPECT_EQ(marks, "S A0 W ACK 08 NACK P");
    // Nothing armed: the bus works on. (The EEPROM itself took the writes:
    // only their replies were turned.)
    nacking.Arm(-1);
    EXPECT_EQ(Smbus(I2C_SMBUS_READ, 0x08, I2C_SMBUS_BYTE_DATA, data), 0);
    EXPECT_EQ(data.byte, 0x77);
}

TEST_F(I2cDev, ABusThatDoesNotRunItsFramesIsAnErrnoNotAHang)
{
    struct Case {
        const char *what;
        std::uint32_t control;
        long result;
    };
    // HOLD keeps the emitter FIFO from draining: the run's bound passes
    // (ETIMEDOUT). LOOPBACK sends the frames back as replies: not what
    // the bus gives (EIO).
    const Case cases[] = {{"HOLD", 0x02, -ETIMEDOUT}, {"LOOPBACK", 0x01, -EIO}};
    ASSERT_EQ(Slave(0x50), 0);
    for (const Case &c : cases) {
        ASSERT_EQ(ops::WriteControl(Master(0, 1), c.control), PLX_STATUS_OK);
        i2c_smbus_data data{};
        EXPECT_EQ(Smbus(I2C_SMBUS_READ, 0, I2C_SMBUS_BYTE_DATA, data), c.result) << c.what;
        ASSERT_EQ(ops::WriteControl(Master(0, 1), 0), PLX_STATUS_OK);
        ASSERT_EQ(ops::ResetMaster(Master(0, 1)), PLX_STATUS_OK);
        EXPECT_EQ(Smbus(I2C_SMBUS_READ, 0x10, I2C_SMBUS_BYTE_DATA, data), 0) << "after " << c.what;
        EXPECT_EQ(data.byte, image_[0x10]);
    }
}

TEST_F(I2cDev, AnIoctlAsksForItsMemoryInAsFewRoundsAsItCan)
{
    struct Case {
        const char *what;
        std::uint32_t command;
        int rounds;
    };
    ASSERT_EQ(Slave(0x50), 0);
    const std::uint64_t funcs = memory_.Put(0ul);
    i2c_smbus_data data{};
    const std::uint64_t dataAt = memory_.Put(data);
    i2c_smbus_ioctl_data call{I2C_SMBUS_READ, 0, I2C_SMBUS_BYTE_DATA, reinterpret_cast<i2c_smbus_data *>(dataAt)};
    const std::uint64_t smbus = memory_.Put(call);
    int rounds = 0;
    ASSERT_EQ(Ioctl(*bus_, client_, memory_, I2C_FUNCS, funcs, &rounds), 0);
    EXPECT_EQ(rounds, 1); // where to write
    rounds = 0;
    ASSERT_EQ(Ioctl(*bus_, client_, memory_, I2C_SMBUS, smbus, &rounds), 0);
    EXPECT_EQ(rounds, 2); // the call, then its data
    rounds = 0;
    ASSERT_EQ(Ioctl(*bus_, client_, memory_, I2C_SLAVE, 0x48, &rounds), 0);
    EXPECT_EQ(rounds, 0);
}

} // namespace
