// BusJobTextTest.cpp: the bus jobs' texts: i2cdetect's grid and
// i2ctransfer's message syntax, as those tools read and print them, and a
// NACK as every face tells it.
#include <gtest/gtest.h>

#include <algorithm>

#include "ops/I2cNack.h"
#include "ops/I2cScan.h"
#include "ops/I2cTransfer.h"

namespace {

// Checks the text side of the I2C jobs without a bus: answering addresses become a grid, command
// words become messages, and bytes become hex text. ParseI2cMessages fills the vector it is given
// and returns an error text, which is empty on success. Describe turns a parsed message into one
// short string, so that direction, address and data are compared together.
TEST(I2cScanGrid, ShowsTheAddressesThatAnsweredAndDashesElsewhere)
{
    const std::string grid = ops::I2cScanGrid({0x08, 0x48, 0x50, 0x77});
    // Addresses below 0x08 and above 0x77 are left blank instead of dashed, and the two ends of
    // that range are among the answers. The padding after 77 is part of the expected text.
    EXPECT_EQ(grid, "     0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f\n"
                    "00:                         08 -- -- -- -- -- -- -- \n"
                    "10: -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- \n"
                    "20: -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- \n"
                    "30: -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- \n"
                    "40: -- -- -- -- -- -- -- -- 48 -- -- -- -- -- -- -- \n"
                    "50: 50 -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- \n"
                    "60: -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- \n"
                    "70: -- -- -- -- -- -- -- 77                         \n");
}

struct MessageCase {
    std::vector<std::string> words;
    // Each message as "w@50:00 10" or "r4@50"; empty when refused.
    std::vector<std::string> messages;
};

std::string Describe(const ops::I2cMessage &message)
{
    char text[32];
    // A read shows its length, while a write shows its bytes instead. The temporary string lives
    // until the call returns, so its c_str() stays valid here.
    std::snprintf(text, sizeof text, "%c%s@%02x", message.read ? 'r' : 'w',
                  message.read ? std::to_string(message.length).c_str() : "", message.address);
    std::string out = text;
    if (!message.read) {
        out += ":";
        for (std::size_t i = 0; i < message.data.size(); ++i) {
            // The space goes before every byte but the first: two bytes give 00 10, and a write of
            // none ends at the colon.
            std::snprintf(text, sizeof text, i ? " %02x" : "%02x", message.data[i]);
            out += text;
        }
    }
    return out;
}

TEST(I2cMessages, ReadAsI2ctransferReadsThem)
{
    // A message without an address takes the one before it, so r4 after w2@0x50 reads from 0x50. A
    // suffix fills the bytes not given: w4 with 0x10+ counts up from 10 to 13.
    const MessageCase cases[] = {
        {{"w2@0x50", "0x00", "0x10", "r4"}, {"w@50:00 10", "r4@50"}},
        {{"r1@80"}, {"r1@50"}},                              // decimal address
        {{"w4@0x50", "0x10+"}, {"w@50:10 11 12 13"}},        // rising
        {{"w3@0x50", "0xff-"}, {"w@50:ff fe fd"}},           // falling
        {{"w3@0x50", "7="}, {"w@50:07 07 07"}},              // the same
        {{"w3@0x50", "0x01p"}, {"w@50:01 4e c4"}},           // pseudo-random
        {{"w0@0x48", "r2"}, {"w@48:", "r2@48"}},             // a write of no byte
        {{"w1@0x50", "010"}, {"w@50:08"}},                   // octal as strtoul reads it
        {{"r4"}, {}},                                        // no address yet
        {{"w2@0x50", "0x00"}, {}},                           // a byte missing
        {{"x2@0x50"}, {}},                                   // no direction
        {{"w1@0x07", "0"}, {}},                              // below 0x08
        {{"w1@0x78", "0"}, {}},                              // above 0x77
        {{"w1@0x50", "0x100"}, {}},                          // not a byte
        {{"w1@0x50", "1*"}, {}},                             // no such suffix
        {{"w65536@0x50"}, {}},                               // too long
        {{"r2#0x50"}, {}},                                   // no @
        {{}, {}},                                            // nothing
    };
    for (const MessageCase &c : cases) {
        std::string joined;
        for (const std::string &word : c.words)
            joined += word + " ";
        SCOPED_TRACE(joined);
        std::vector<ops::I2cMessage> messages;
        const std::string error = ops::ParseI2cMessages(c.words, messages);
        // An empty expectation means refusal. The error must then have some text, but its wording
        // is left open.
        if (c.messages.empty()) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        ASSERT_EQ(error, "");
        std::vector<std::string> described;
        for (const ops::I2cMessage &message : messages)
            described.push_back(Describe(message));
        EXPECT_EQ(described, c.messages);
    }
}

TEST(I2cMessages, AtMost42AsTheKernelTakes)
{
    std::vector<std::string> words(42, "r1@0x50");
    std::vector<ops::I2cMessage> messages;
    EXPECT_EQ(ops::ParseI2cMessages(words, messages), "");
    // This word would be valid by itself, since it takes over address 0x50, so the count of 43 is
    // what gets refused.
    words.push_back("r1");
    EXPECT_NE(ops::ParseI2cMessages(words, messages), "");
}

TEST(I2cBytesText, PrintsAsI2ctransferPrints)
{
    // Bytes are joined by single spaces with none at the end, and 0x0a keeps its leading zero.
    EXPECT_EQ(ops::I2cBytesText({0x12, 0x34, 0x0a}), "0x12 0x34 0x0a");
    EXPECT_EQ(ops::I2cBytesText({}), "");
}

} // namespace

namespace {

// A NACK told the same by every face: the message as typed, then the byte.
TEST(I2cNack, NamesTheMessageAndTheByteNotAcknowledged)
{
    std::vector<ops::I2cMessage> messages;
    ASSERT_EQ(ops::ParseI2cMessages(std::vector<std::string>{"w2@0x50", "0x00", "0x1a", "r2@0x51", "w1@0x30", "0xff"},
                                    messages),
              "");
    const struct {
        std::size_t message;
        std::uint32_t byte;
        const char *text;
        std::size_t completed;
    } rows[] = {
        {0, 0, "", 3},
        {1, 0, "message 1 (w2@0x50): the address byte 0xA0 was not acknowledged", 0},
        {1, 2, "message 1 (w2@0x50): byte 2 (0x1A) was not acknowledged", 0},
        {2, 0, "message 2 (r2@0x51): the address byte 0xA3 was not acknowledged", 1},
        {3, 1, "message 3 (w1@0x30): byte 1 (0xFF) was not acknowledged", 2},
        // Past what the message holds: named without a value, never read.
        {3, 2, "message 3 (w1@0x30): byte 2 was not acknowledged", 2},
        {4, 0, "", 3},
    };
    for (const auto &row : rows) {
        ops::I2cTransferResult result;
        result.nackMessage = row.message;
        result.nackByte = row.byte;
        EXPECT_EQ(ops::I2cNackText(messages, result), row.text) << row.message << "/" << row.byte;
        EXPECT_EQ(ops::I2cMessagesCompleted(result, messages.size()), std::min(row.completed, messages.size()))
            << row.message;
    }
}

TEST(I2cNack, NamesTheChipAndItsRegister)
{
    EXPECT_EQ(ops::I2cChipRefusalText(0x5A, std::nullopt), "the chip at 0x5A did not acknowledge");
    EXPECT_EQ(ops::I2cChipRefusalText(0x50, 0x1F), "the chip at 0x50 did not acknowledge (register 0x1F)");
}

} // namespace
