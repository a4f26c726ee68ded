// The acquisition board's command set: codes, frame pieces and payloads, free of any I/O.
#ifndef KEL_DEVICE_BOARDPROTOCOL_H
#define KEL_DEVICE_BOARDPROTOCOL_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace kel::board {

enum Code : std::uint16_t {
    kGetRange = 0x7A,
    kSetRange = 0x7B,
    kGetInputPorts = 0x7C,
    kSetInputPorts = 0x7D,
    kGetQueueCount = 0x81,
    kClearQueue = 0x83,
    kSetSerial = 0x85,
    kGetSerial = 0x86,
    kReadQueue2 = 0x89,
    kClearTimeStamp = 0x8C,
    kSetLed = 0x8D,
    kGetLed = 0x8E,
    kAcquireDark = 0x8F,
    kSetDarkCorrection = 0x90,
    kGetDIn = 0x96,
    kGetFirmwareVersion = 0x97,
};

inline constexpr std::array<std::uint8_t, 8> kFrameHeader = {0xAA, 0xAA, 0x55, 0xAA, 0x55, 0x55, 0xAA, 0x55};
inline constexpr std::size_t kSerialBytes = 32;
inline constexpr std::size_t kQueueRecordBytes = 28;
inline constexpr std::size_t kWordBytes = 4;
// The serial text is formatted into a 64-byte buffer, so at most 63 characters fit.
inline constexpr std::size_t kMaxSerialChars = 63;

// Code and payload length, each 16-bit little-endian.
std::array<std::uint8_t, 4> EncodeCodeAndLength(std::uint16_t code, std::uint16_t length);

// A payload of up to 64 bytes.
struct Payload {
    std::array<std::uint8_t, 64> bytes{};
    std::uint16_t size = 0;
};

// 32-bit little-endian words, in order.
Payload Words(std::uint32_t first);
Payload Words(std::uint32_t first, std::uint32_t second);

// The setting as "%d" text, cut to its first four bytes and padded with NULs: 1000 gives "1000",
// 12345 gives "1234", -1 gives "-1\0\0".
Payload DarkCorrectionPayload(int setting);

// The text's characters without the NUL; nullopt for a null text or one of 64 or more characters.
std::optional<Payload> SerialPayload(const char* text);

std::uint32_t DecodeWord(const std::uint8_t* bytes);

// A serial field whose first byte is 0xFF has never been written.
inline bool IsBlankSerial(const std::uint8_t* serial) { return serial[0] == 0xFF; }

// Bytes of `count` queue records, computed in 32 bits as the board protocol does.
inline std::uint32_t QueueReplyBytes(std::uint32_t count) {
    return static_cast<std::uint32_t>(count * kQueueRecordBytes);
}

}  // namespace kel::board

#endif  // KEL_DEVICE_BOARDPROTOCOL_H
