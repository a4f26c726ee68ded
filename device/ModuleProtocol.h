// The photomultiplier module's 64-byte packets: building requests and decoding replies, free of any I/O.
#ifndef KEL_DEVICE_MODULEPROTOCOL_H
#define KEL_DEVICE_MODULEPROTOCOL_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace kel::module {

using Packet = std::array<std::uint8_t, 64>;

enum class Command : std::uint8_t {
    Name = 'N',
    Version = 'V',
    Sensor = 'X',
    Serial = 'Y',
    Led = 'L',
    Data = 'D',
    Volt = 'S',
};

// Where a text getter's text starts in the reply.
inline constexpr std::size_t kSensorTextOffset = 4;
inline constexpr std::size_t kTextOffset = 0;
// At most this many characters reach the caller, then a NUL.
inline constexpr std::size_t kMaxTextChars = 15;
inline constexpr double kMinVolts = 0.5;
inline constexpr double kMaxVolts = 1.1;

Packet BuildQuery(Command command);
// A setting carries its value in bytes 4 to 7, little-endian.
Packet BuildSetting(Command command, std::uint32_t value);
Packet BuildSetLed(long on);

// Millivolts for a requested control voltage, truncated toward zero; nullopt outside 0.5 to 1.1 V or NaN.
std::optional<std::uint32_t> VoltsToMillivolts(double volts);

// Reply bytes 4 to 7 as unsigned millivolts, in volts.
double DecodeVolts(const Packet& reply);

// Reply bytes 4 to 15 as a reading: byte 4 never counts, a letter at byte 11 or 12 ends the number.
double DecodeReading(const Packet& reply);

// Reply byte 4 as a signed byte.
long DecodeLed(const Packet& reply);

// Copies the text from `offset` up to and including its NUL, at most 15 characters and then a NUL.
void CopyText(const Packet& reply, std::size_t offset, char* text);

// Text to number as the C library does in the classic locale, limited to `length` characters: blanks
// skipped, optional sign, stops at the first character that cannot continue a number, 0.0 without digits.
double ParseClassicNumber(const char* text, std::size_t length);

}  // namespace kel::module

#endif  // KEL_DEVICE_MODULEPROTOCOL_H
