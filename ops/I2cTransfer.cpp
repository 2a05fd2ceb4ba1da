// I2cTransfer.cpp: i2ctransfer's message syntax, and the transfer run one
// message at a time.
#include "ops/I2cTransfer.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace ops {

namespace {

// strtoul with base 0 over the whole word (or up to `end`), as i2ctransfer
// reads its numbers; false when nothing is read or the value is above max.
bool ReadNumber(const std::string &word, std::size_t from, unsigned long max, unsigned long &value, std::size_t &end)
{
    const char *begin = word.c_str() + from;
    // strtoul would skip leading blanks and take a sign, turning -1 into a huge value, so these
    // are refused first. value and end are then left unset.
    if (*begin == '\0' || *begin == '-' || *begin == '+' || *begin == ' ')
        return false;
    char *stop = nullptr;
    // strtoul sets errno on overflow but does not clear it on success, so an old error would look
    // like a new one.
    errno = 0;
    value = std::strtoul(begin, &stop, 0);
    // An index into the whole word, not counted from `from`, so the caller can go on at word[end].
    end = std::size_t(stop - word.c_str());
    return stop != begin && errno == 0 && value <= max;
}

// XOR and add, then a rotation left by one bit, all in 8 bits: 0x00 gives 0x1B, then 0x28, and
// rotated 0x50.
std::uint8_t NextPseudoRandom(std::uint8_t data)
{
    data = std::uint8_t((data ^ 27) + 13);
    return std::uint8_t(data << 1 | data >> 7);
}

} // namespace

// Takes a message word, then for a write as many data words as its length needs, until the words
// run out. On an error `messages` keeps what was parsed before it, so the caller must look at the
// returned text first.
std::string ParseI2cMessages(std::span<const std::string> words, std::vector<I2cMessage> &messages)
{
    messages.clear();
    // Kept across messages: in "w1@0x50 0x00 r4" the read goes to 0x50 too. -1 means that no
    // message has named an address yet.
    int address = -1;
    for (std::size_t i = 0; i < words.size();) {
        const std::string &word = words[i++];
        I2cMessage message;
        message.text = word;
        if (word.empty() || (word[0] != 'r' && word[0] != 'w'))
            return "\"" + word + "\": a message starts with r (read) or w (write)";
        message.read = word[0] == 'r';
        unsigned long length = 0;
        std::size_t end = 0;
        if (!ReadNumber(word, 1, kMaxI2cMessageLength, length, end))
            return "\"" + word + "\": the length is a number from 0 to 65535";
        if (end < word.size()) {
            unsigned long value = 0;
            std::size_t after = 0;
            if (word[end] != '@')
                return "\"" + word + "\": @ADDRESS follows the length";
            if (!ReadNumber(word, end + 1, 0x7F, value, after) || after != word.size() || value < 0x08 || value > 0x77)
                return "\"" + word + "\": the address is a 7-bit address from 0x08 to 0x77";
            address = int(value);
        } else if (address < 0) {
            return "\"" + word + "\": no address given yet (r4@0x50)";
        }
        message.address = std::uint8_t(address);
        message.length = std::uint32_t(length);
        // A read takes no data words, and neither does a write of length 0, which sends the
        // address alone.
        while (!message.read && message.data.size() < message.length) {
            if (i == words.size())
                return "\"" + word + "\": " + std::to_string(message.length) + " data bytes must follow, " +
                       std::to_string(message.data.size()) + " did";
            const std::string &byteWord = words[i++];
            unsigned long value = 0;
            std::size_t after = 0;
            if (!ReadNumber(byteWord, 0, 0xFF, value, after))
                return "\"" + byteWord + "\": a data byte is a number from 0 to 255 (0xff)";
            // At most one character may follow the number, and it must be one of the four
            // suffixes.
            if (after + 1 < byteWord.size() ||
                (after < byteWord.size() && std::string_view("=+-p").find(byteWord[after]) == std::string_view::npos))
                return "\"" + byteWord + "\": a data byte's suffix is =, +, - or p";
            std::uint8_t data = std::uint8_t(value);
            if (after == byteWord.size()) {
                message.data.push_back(data);
                continue;
            }
            const char suffix = byteWord[after];
            // A suffix fills the rest of the message, starting with the value itself: "w4@0x50
            // 0xfe+" gives 0xFE, 0xFF, 0x00, 0x01, as the byte wraps.
            while (message.data.size() < message.length) {
                message.data.push_back(data);
                data = suffix == '+' ? std::uint8_t(data + 1) : suffix == '-' ? std::uint8_t(data - 1)
                       : suffix == 'p' ? NextPseudoRandom(data) : data;
            }
        }
        messages.push_back(std::move(message));
        if (messages.size() > kMaxI2cMessages)
            return "more than " + std::to_string(kMaxI2cMessages) + " messages";
    }
    if (messages.empty())
        return "no message given (w2@0x50 0x00 0x10, r4@0x50, ...)";
    return {};
}

namespace {

// One transfer's cells: each message after a (repeated) START, one STOP.
void TransferCells(const std::vector<I2cMessage> &messages, frame::CellFrames &cells)
{
    for (const I2cMessage &message : messages) {
        cells.I2cStart();
        cells.I2cWriteByte(std::uint8_t(message.address << 1 | (message.read ? 1 : 0)));
        for (std::uint32_t b = 0; b < message.length; ++b) {
            if (message.read)
                cells.I2cReadByte(b + 1 < message.length); // the last byte NACKed, as a master ends a read
            else
                cells.I2cWriteByte(message.data[b]);
        }
    }
    cells.I2cStop();
}

// Per message the address acknowledge, then per byte its acknowledge (a
// write) or its eight levels (a read), from samples[at] on.
I2cTransferResult ReadTransfer(std::vector<I2cMessage> &messages, const std::vector<bool> &samples, std::size_t &at)
{
    I2cTransferResult result;
    auto acknowledged = [&] { return at < samples.size() && !samples[at++]; };
    for (std::size_t m = 0; m < messages.size(); ++m) {
        I2cMessage &message = messages[m];
        std::uint32_t nack = acknowledged() ? 0 : 1; // 1 + the byte's index
        if (message.read) {
            message.data.clear();
            for (std::uint32_t b = 0; b < message.length; ++b, at += 8)
                message.data.push_back(ByteOfSamples(samples, at));
        } else {
            for (std::uint32_t b = 0; b < message.length; ++b)
                if (!acknowledged() && nack == 0)
                    nack = b + 2;
        }
        if (nack != 0 && result.nackMessage == 0) {
            result.nackMessage = m + 1;
            result.nackByte = nack - 1;
        }
    }
    return result;
}

} // namespace

I2cTransferResult TransferI2c(const BusMaster &master, std::vector<I2cMessage> &messages)
{
    std::vector<std::vector<I2cMessage>> transfers{std::move(messages)};
    std::vector<I2cTransferResult> results;
    Failure error = TransferI2cBatch(master, transfers, results);
    messages = std::move(transfers[0]);
    if (error) {
        I2cTransferResult failed;
        failed.error = std::move(error);
        return failed;
    }
    return results[0];
}

Failure TransferI2cBatch(const BusMaster &master, std::vector<std::vector<I2cMessage>> &transfers,
                         std::vector<I2cTransferResult> &results)
{
    // Every transfer goes out at once: the master itself ends one with
    // STOP right after a byte not acknowledged (the acknowledge cells are
    // marked stop-on-NACK), as an adapter of the kernel does, and the next
    // begins.
    frame::CellFrames cells(frame::CellKind::I2c);
    for (const auto &messages : transfers)
        TransferCells(messages, cells);
    std::vector<bool> samples;
    results.clear();
    if (Failure error = RunCells(master, cells, samples))
        return error;
    std::size_t at = 0;
    for (auto &messages : transfers)
        results.push_back(ReadTransfer(messages, samples, at));
    return {};
}

std::string I2cBytesText(const std::vector<std::uint8_t> &bytes)
{
    std::string text;
    char byte[8];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The space goes between bytes only: 0 and 16 give "0x00 0x10", and no bytes give an empty
        // text.
        std::snprintf(byte, sizeof byte, i + 1 < bytes.size() ? "0x%02x " : "0x%02x", bytes[i]);
        text += byte;
    }
    return text;
}

} // namespace ops
