// I2cDev.h: the kernel's i2c-dev interface (linux/i2c-dev.h) over one
// master's I2C bus: an open file's state, plain reads and writes, combined
// transfers (I2C_RDWR) and SMBus transactions (I2C_SMBUS) with PEC, each
// answered with the errno a kernel adapter gives. Every transfer runs
// through RunCells, so the call trace, a session's waveform and the bus
// time hold as for the jobs.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "ops/BusRun.h"

namespace ops {

// The most messages one I2C_RDWR takes and the longest message, as the
// kernel's i2c-dev takes them (I2C_RDWR_IOCTL_MAX_MSGS, its 8192-byte
// bound); a plain read or write of more is cut to this length, as there.
constexpr std::size_t kI2cDevMaxMessages = 42;
constexpr std::uint32_t kI2cDevMaxLength = 8192;
// An SMBus block's bytes at most (I2C_SMBUS_BLOCK_MAX).
constexpr std::uint32_t kSmbusBlockMax = 32;

// What the adapter does, for I2C_FUNCS: plain I2C with I2C_M_RECV_LEN, and
// every SMBus transaction built over it, PEC included (the kernel's
// I2C_FUNC_I2C | I2C_FUNC_SMBUS_EMUL_ALL). No 10-bit addresses, no
// protocol mangling, no host notify.
std::uint64_t I2cDevFunctionality();

// Errnos of the bus, as the kernel's adapters give them to i2c-tools and
// smbus: an address no device acknowledged gives what i2c-stub gives for an
// address without a chip (ENODEV), a data byte not acknowledged EIO, a bus
// that does not finish ETIMEDOUT, a card that no longer answers ENODEV.
constexpr int kAddressNackErrno = 19; // ENODEV
constexpr int kDataNackErrno = 5;     // EIO
constexpr int kBusTimeoutErrno = 110; // ETIMEDOUT
constexpr int kCardGoneErrno = 19;    // ENODEV

// One open of the device: what I2C_SLAVE, I2C_PEC, I2C_RETRIES and
// I2C_TIMEOUT set (the kernel keeps the last two per adapter; here per open,
// which no tool can tell apart).
struct I2cDevClient {
    std::uint16_t address = 0;
    bool pec = false;
    std::uint32_t retries = 0;    // tries after arbitration lost: a one-master bus loses none
    std::uint32_t timeoutTicks = 100; // 10 ms units; the runs bound their own waits
};

// One message of a combined transfer, as struct i2c_msg carries it.
struct I2cDevMessage {
    std::uint16_t address = 0;
    std::uint16_t flags = 0; // I2C_M_RD, I2C_M_RECV_LEN, ...
    // A write's bytes; a read's buffer, `length` bytes long. An
    // I2C_M_RECV_LEN read's first byte counts the bytes read beside the
    // block (1, or 2 with a PEC byte); its length becomes that count plus
    // the block's.
    std::vector<std::uint8_t> data;
};

// union i2c_smbus_data: byte, word (little end first) or block[0] = count.
struct SmbusData {
    std::uint8_t block[kSmbusBlockMax + 2] = {};
    std::uint8_t Byte() const { return block[0]; }
    std::uint16_t Word() const { return std::uint16_t(block[0] | block[1] << 8); }
    void SetWord(std::uint16_t word)
    {
        block[0] = std::uint8_t(word);
        block[1] = std::uint8_t(word >> 8);
    }
};

// SMBus's packet error code: CRC-8, polynomial x^8 + x^2 + x + 1 (0x07),
// over `bytes`, starting from `crc`.
std::uint8_t SmbusPec(std::uint8_t crc, std::span<const std::uint8_t> bytes);

// The bus of one master as i2c-dev serves it. Each call is one transfer
// (START to STOP); the caller serves them one at a time.
class I2cDevBus {
public:
    explicit I2cDevBus(const BusMaster &master) : m_master(master) {}

    // The messages as one transfer, a repeated START between them; 0, or
    // the errno (a message's length is not checked here: see the ioctl).
    // A missing acknowledge ends the transfer with STOP.
    int Transfer(std::span<I2cDevMessage> messages);

    // read() and write() on the device: one message to the client's
    // address. Return the bytes moved, or minus the errno.
    long Read(const I2cDevClient &client, std::uint32_t count, std::vector<std::uint8_t> &bytes);
    long Write(const I2cDevClient &client, std::span<const std::uint8_t> bytes);

    // An SMBus transaction as the kernel builds it over plain I2C
    // (readWrite 1 = read, size = I2C_SMBUS_QUICK ... I2C_SMBUS_BLOCK_PROC_CALL);
    // `data` in and out as the ioctl's union. 0, or the errno: EINVAL for a
    // block count outside 1-32, EOPNOTSUPP for a size it does not build,
    // EBADMSG for a PEC that does not match, EPROTO for a bad block count
    // from the device.
    int Smbus(const I2cDevClient &client, std::uint8_t readWrite, std::uint8_t command, std::uint32_t size,
              SmbusData &data);

    const BusMaster &Master() const { return m_master; }

private:
    // One message on the bus after its START (or repeated START); the
    // errno, 0 when acknowledged throughout. `last` ends it with STOP.
    int RunMessage(I2cDevMessage &message, bool last);
    // STOP alone, after a message that failed before the last.
    void Stop();
    int BusErrno(const Failure &error) const;

    BusMaster m_master;
};

} // namespace ops
