/*
 * Turns commands and values into 64-byte request packets, and reply packets back into volts,
 * readings, LED state and text. Requests start from a zeroed packet, so a byte not set here goes
 * out as zero. Numeric values sit at offset 4 in both directions; voltages are binary there, while
 * a reading is text that DecodeReading trims and hands to ParseClassicNumber. Nothing is kept
 * between calls, so the functions can be used in any order.
 */
#include "ModuleProtocol.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace kel::module {

namespace {

constexpr std::size_t kValueOffset = 4;
constexpr std::size_t kReadingOffset = 4;
constexpr std::size_t kReadingChars = 12;

bool IsClassicBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Out of range below means underflow (0.0 as strtod gives), above means overflow (HUGE_VAL).
bool HasNegativeExponent(const char* begin, const char* end) {
    for (const char* p = begin; p + 1 < end; ++p) {
        if ((*p == 'e' || *p == 'E') && p[1] == '-') return true;
    }
    return false;
}

}  // namespace

Packet BuildQuery(Command command) {
    Packet request{};
    request[0] = static_cast<std::uint8_t>(command);
    request[1] = 0x01;
    return request;
}

Packet BuildSetting(Command command, std::uint32_t value) {
    Packet request{};
    request[0] = static_cast<std::uint8_t>(command);
    // Lowest byte first: 750 is 0x2EE, so bytes 4 to 7 become 0xEE, 0x02, 0x00, 0x00.
    for (std::size_t i = 0; i < 4; ++i) request[kValueOffset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    return request;
}

Packet BuildSetLed(long on) { return BuildSetting(Command::Led, on != 0 ? 1 : 0); }

std::optional<std::uint32_t> VoltsToMillivolts(double volts) {
    // Written as a negated range test because NaN fails both comparisons and so ends up here too.
    if (!(volts >= kMinVolts && volts <= kMaxVolts)) return std::nullopt;
    // The fraction is cut, not rounded: 0.7509 V gives 750.
    return static_cast<std::uint32_t>(std::trunc(volts * 1000.0));
}

double DecodeVolts(const Packet& reply) {
    std::uint32_t millivolts = 0;
    for (std::size_t i = 0; i < 4; ++i) millivolts |= std::uint32_t{reply[kValueOffset + i]} << (8 * i);
    return millivolts / 1000.0;
}

double DecodeReading(const Packet& reply) {
    char text[kReadingChars];
    std::memcpy(text, reply.data() + kReadingOffset, kReadingChars);
    // Blanked rather than removed, so the later positions keep their meaning; the parser skips the
    // blank.
    text[0] = ' ';
    for (std::size_t i : {std::size_t{7}, std::size_t{8}}) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Digits, signs, '.' and ' ' lie below 0x3A and stay. Cutting here also stops an 'e' from
        // starting an exponent: with "0.1234e5" in text[1] to text[8], the result is 0.1234, not
        // 12340.
        if (byte >= 0x3A && byte <= 0x7F) text[i] = '\0';
    }
    return ParseClassicNumber(text, kReadingChars);
}

long DecodeLed(const Packet& reply) { return static_cast<signed char>(reply[kValueOffset]); }

void CopyText(const Packet& reply, std::size_t offset, char* text) {
    for (std::size_t i = 0; i < kMaxTextChars; ++i) {
        const char c = offset + i < reply.size() ? static_cast<char>(reply[offset + i]) : '\0';
        text[i] = c;
        // The rest of the caller's buffer stays untouched after an early NUL.
        if (c == '\0') return;
    }
    // Reached only when all 15 characters were non-NUL, so `text` needs room for 16 bytes.
    text[kMaxTextChars] = '\0';
}

double ParseClassicNumber(const char* text, std::size_t length) {
    const char* end = static_cast<const char*>(std::memchr(text, '\0', length));
    if (end == nullptr) end = text + length;
    const char* p = text;
    while (p != end && IsClassicBlank(*p)) ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
        // from_chars takes no sign of its own after ours
        if (p != end && (*p == '+' || *p == '-')) return 0.0;
    }
    // from_chars also takes "inf" and "nan", which hold no digits and so are no number here.
    if (p == end || !(IsDigit(*p) || (*p == '.' && p + 1 != end && IsDigit(p[1])))) return 0.0;
    double value = 0.0;
    const auto [rest, error] = std::from_chars(p, end, value, std::chars_format::general);
    if (rest == p) return 0.0;
    // from_chars leaves `value` unchanged when the number is out of range, so the result is chosen
    // here: 1e-999 gives 0.0 and 1e999 gives HUGE_VAL.
    if (error == std::errc::result_out_of_range) value = HasNegativeExponent(p, rest) ? 0.0 : HUGE_VAL;
    return negative ? -value : value;
}

}  // namespace kel::module
