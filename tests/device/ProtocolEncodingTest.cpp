// The pure encoders and decoders at the edges the byte table does not reach.
#include "BoardProtocol.h"
#include "ModuleProtocol.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace kel {
namespace {

module::Packet ReadingReply(const std::string& text) {
    module::Packet reply{};
    std::memcpy(reply.data() + 4, text.data(), std::min<std::size_t>(text.size(), 12));
    return reply;
}

TEST(ReadingDecode, FollowsTheDeviceTextRules) {
    struct Case {
        const char* text;  // reply bytes 4 to 15
        double expected;
    } cases[] = {
        {"+1.2345E-3", 1.2345},       // exponent letter at byte 11 ends the number
        {"+012.34uA", 12.34},         // unit letters at bytes 11 and 12
        {"-012.34uA", 12.34},         // byte 4 never counts, the sign included
        {"X  7.5", 7.5},              // blanks skipped
        {" -3.25", -3.25},            // a sign after byte 4 does count
        {"+123456789012", 12345678901.0},  // 12 characters at most, byte 4 dropped
        {"+1e3xxxxx", 1000.0},        // an exponent before byte 11 stays
        {"+abc", 0.0},                // no digits
        {"+inf", 0.0},                // words the C library knows hold no digits either
        {"+ -NaN", 0.0},
        {"+INFINITY", 0.0},
        {"", 0.0},                    // all zero
        {"+ +-5", 0.0},               // two signs
        {"+.5", 0.5},
        {"+5.", 5.0},
        {"+1e-999", 0.0},             // underflow gives zero as the C library does
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(module::DecodeReading(ReadingReply(c.text)), c.expected) << c.text;
    }
}

TEST(ReadingDecode, HighBytesAtElevenAndTwelveStayAndEndTheNumber) {
    module::Packet reply = ReadingReply("+0123456");
    reply[11] = 0x80;
    EXPECT_DOUBLE_EQ(module::DecodeReading(reply), 12345.0);
    reply = ReadingReply("+012345678");  // digits at 11 and 12 are kept
    EXPECT_DOUBLE_EQ(module::DecodeReading(reply), 12345678.0);
}

TEST(ReadingDecode, IgnoresTheProcessLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous != nullptr ? previous : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no German locale installed";
    EXPECT_DOUBLE_EQ(module::DecodeReading(ReadingReply("+012.34uA")), 12.34);
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(VoltageEncode, TruncatesTowardZeroWithinTheRange) {
    struct Case {
        double volts;
        std::optional<std::uint32_t> millivolts;
    } cases[] = {
        {0.5, 500}, {0.7, 700}, {1.005, 1004}, {1.1, 1100}, {0.4999999, std::nullopt},
        {1.1000001, std::nullopt}, {-0.7, std::nullopt}, {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(module::VoltsToMillivolts(c.volts), c.millivolts) << c.volts;
}

TEST(TextCopy, StopsAfterTheNulOrFifteenCharacters) {
    module::Packet reply{};
    const char text[] = "0123456789ABCDEFGHIJ";
    std::memcpy(reply.data(), text, 20);
    char buffer[20];
    std::memset(buffer, 'z', sizeof buffer);
    module::CopyText(reply, 0, buffer);
    EXPECT_EQ(std::string(buffer, 17), std::string("0123456789ABCDE\0z", 17));

    std::memset(buffer, 'z', sizeof buffer);
    std::memset(reply.data() + 60, 'E', 4);  // a text at the end of the reply cannot run past it
    module::CopyText(reply, 60, buffer);
    EXPECT_EQ(std::string(buffer, 6), std::string("EEEE\0z", 6));
}

TEST(DarkCorrectionPayload, IsTheDecimalTextCutToFourBytes) {
    struct Case {
        int setting;
        std::array<std::uint8_t, 4> bytes;
    } cases[] = {
        {0, {0x30, 0, 0, 0}},
        {-1, {0x2D, 0x31, 0, 0}},
        {12345, {0x31, 0x32, 0x33, 0x34}},
        {-2147483647 - 1, {'-', '2', '1', '4'}},
    };
    for (const Case& c : cases) {
        const board::Payload payload = board::DarkCorrectionPayload(c.setting);
        ASSERT_EQ(payload.size, 4) << c.setting;
        EXPECT_TRUE(std::equal(c.bytes.begin(), c.bytes.end(), payload.bytes.begin())) << c.setting;
    }
}

TEST(SerialPayload, TakesUpTo63CharactersAndRefusesTheRest) {
    EXPECT_EQ(board::SerialPayload(std::string(63, 'a').c_str())->size, 63);
    EXPECT_EQ(board::SerialPayload("")->size, 0);
    EXPECT_FALSE(board::SerialPayload(std::string(64, 'a').c_str()));
    EXPECT_FALSE(board::SerialPayload(std::string(500, 'a').c_str()));
    EXPECT_FALSE(board::SerialPayload(nullptr));
}

TEST(QueueReplyBytes, IsComputedIn32Bits) {
    EXPECT_EQ(board::QueueReplyBytes(3), 84u);
    EXPECT_EQ(board::QueueReplyBytes(0x10000000u), 0xC0000000u);
    EXPECT_EQ(board::QueueReplyBytes(0x20000000u), 0x80000000u);  // 28 × 2^29 wraps
}

}  // namespace
}  // namespace kel
