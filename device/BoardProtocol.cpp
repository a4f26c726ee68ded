/*
 * Turns numbers and texts into the little-endian bytes the board takes, and reads words back. The
 * functions keep no state and do no I/O, so callers can combine them in any order.
 */
#include "BoardProtocol.h"

#include <charconv>
#include <cstring>

namespace kel::board {

namespace {

// Appends at payload.size, so successive calls lay words end to end: 0x12345678 becomes 78 56 34
// 12.
void PutWord(Payload& payload, std::uint32_t value) {
    for (std::size_t i = 0; i < kWordBytes; ++i) {
        payload.bytes[payload.size++] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

}  // namespace

std::array<std::uint8_t, 4> EncodeCodeAndLength(std::uint16_t code, std::uint16_t length) {
    return {static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(code >> 8),
            static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8)};
}

Payload Words(std::uint32_t first) {
    Payload payload;
    PutWord(payload, first);
    return payload;
}

Payload Words(std::uint32_t first, std::uint32_t second) {
    Payload payload;
    PutWord(payload, first);
    PutWord(payload, second);
    return payload;
}

Payload DarkCorrectionPayload(int setting) {
    // The zero fill supplies the NUL padding when the text is shorter than the four bytes copied.
    char text[32] = {};
    std::to_chars(text, text + sizeof text - 1, setting);
    Payload payload;
    std::memcpy(payload.bytes.data(), text, kWordBytes);
    payload.size = kWordBytes;
    return payload;
}

std::optional<Payload> SerialPayload(const char* text) {
    if (text == nullptr) return std::nullopt;
    Payload payload;
    std::size_t length = 0;
    while (length < payload.bytes.size() && text[length] != '\0') ++length;
    // The scan stops at 64, so an unterminated text is read no further: 63 characters pass, 64 are
    // refused.
    if (length > kMaxSerialChars) return std::nullopt;
    std::memcpy(payload.bytes.data(), text, length);
    payload.size = static_cast<std::uint16_t>(length);
    return payload;
}

std::uint32_t DecodeWord(const std::uint8_t* bytes) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < kWordBytes; ++i) value |= std::uint32_t{bytes[i]} << (8 * i);
    return value;
}

}  // namespace kel::board
