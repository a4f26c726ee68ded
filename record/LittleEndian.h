// The record file is little-endian whatever the host is; blocks of values move in one call on
// little-endian hosts and value by value elsewhere.
#ifndef ZOR_RECORD_LITTLEENDIAN_H
#define ZOR_RECORD_LITTLEENDIAN_H

#include <QIODevice>

#include <bit>
#include <cstdint>
#include <cstring>

namespace zor::le {

// Shifts work on the value, not on its place in memory, so the lowest byte comes first on any
// host: 0x0102 is stored as 02 01 and six zeros.
inline void PutUInt64(unsigned char* out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

inline std::uint64_t GetUInt64(const unsigned char* in) {
    std::uint64_t value = 0;
    // Widened before the shift: a plain byte would be promoted to int, too narrow for shifts up to
    // 56.
    for (int i = 0; i < 8; ++i) value |= std::uint64_t{in[i]} << (8 * i);
    return value;
}

inline void PutDouble(unsigned char* out, double value) { PutUInt64(out, std::bit_cast<std::uint64_t>(value)); }
inline double GetDouble(const unsigned char* in) { return std::bit_cast<double>(GetUInt64(in)); }

inline void PutInt32(unsigned char* out, std::int32_t value) {
    // Unsigned, so the shifts work on the plain bit pattern; -2 is stored as FE FF FF FF.
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(bits >> (8 * i));
}

inline std::int32_t GetInt32(const unsigned char* in) {
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= std::uint32_t{in[i]} << (8 * i);
    return static_cast<std::int32_t>(bits);
}

inline bool WriteDoubles(QIODevice& device, const double* values, int count) {
    if constexpr (std::endian::native == std::endian::little) {
        // Multiplied in 64 bits, so a large count does not overflow int. A short write counts as
        // failure, though part of the values may already be in the device.
        const qint64 bytes = qint64{8} * count;
        return device.write(reinterpret_cast<const char*>(values), bytes) == bytes;
    } else {
        unsigned char buffer[8];
        for (int k = 0; k < count; ++k) {
            PutDouble(buffer, values[k]);
            if (device.write(reinterpret_cast<const char*>(buffer), 8) != 8) return false;
        }
        return true;
    }
}

inline bool ReadDoubles(QIODevice& device, double* values, int count) {
    const qint64 bytes = qint64{8} * count;
    // Reads straight into values, so after a failure they may be partly overwritten. A short read
    // is not resumed.
    if (device.read(reinterpret_cast<char*>(values), bytes) != bytes) return false;
    if constexpr (std::endian::native != std::endian::little) {
        for (int k = 0; k < count; ++k) {
            unsigned char buffer[8];
            // The raw bytes are copied out first, then decoded back into the same element.
            std::memcpy(buffer, &values[k], 8);
            values[k] = GetDouble(buffer);
        }
    }
    return true;
}

}  // namespace zor::le

#endif  // ZOR_RECORD_LITTLEENDIAN_H
