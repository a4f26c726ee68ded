#include "ClassicNumber.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <string>
#include <system_error>

#include <locale.h>

namespace zor {
namespace {

#if defined(_WIN32)
using CLocale = _locale_t;
CLocale ClassicLocale() {
    static const CLocale locale = _create_locale(LC_NUMERIC, "C");
    return locale;
}
double StrtodClassic(const char* text) { return _strtod_l(text, nullptr, ClassicLocale()); }
#else
using CLocale = locale_t;
CLocale ClassicLocale() {
    static const CLocale locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}
double StrtodClassic(const char* text) { return strtod_l(text, nullptr, ClassicLocale()); }
#endif

}  // namespace

double ParseClassicDouble(std::string_view text) {
    // strtod needs a terminated string; edits are short, so one copy is cheap.
    const std::string terminated(text);
    return StrtodClassic(terminated.c_str());
}

namespace {

// The exact decimal rounding of value to precision digits (ties to even, as printf rounds), written from
// the double's own bits with integer arithmetic, several times faster than the general std::to_chars.
// Covers the values the program writes (finite, magnitudes below 2^49, up to four digits); nullptr for
// the rest, which std::to_chars takes.
#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 Wide;

char* FormatFixedExactly(char* out, double value, int precision) {
    constexpr std::uint64_t kPowers[] = {1, 10, 100, 1000, 10000};
    if (precision < 0 || precision > 4) return nullptr;
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased == 0x7FF) return nullptr;  // infinity or not a number
    int exponent = biased - 1075;         // value = mantissa * 2^exponent
    if (biased == 0) {
        exponent = -1074;
    } else {
        mantissa |= std::uint64_t{1} << 52;
    }
    if (mantissa != 0 && exponent >= 0) return nullptr;  // 2^52 and beyond
    std::uint64_t scaled = 0;  // round(|value| * 10^precision)
    if (mantissa != 0 && exponent > -120) {
        const Wide product = static_cast<Wide>(mantissa) * kPowers[precision];
        const int shift = -exponent;
        const Wide quotient = product >> shift;
        const Wide remainder = product - (quotient << shift);
        const Wide half = static_cast<Wide>(1) << (shift - 1);
        if ((quotient >> 63) != 0) return nullptr;
        scaled = static_cast<std::uint64_t>(quotient);
        if (remainder > half || (remainder == half && (scaled & 1) != 0)) ++scaled;
    }
    // Below 2^-120 the value rounds to zero at any precision taken here.
    char digits[24];
    char* end = std::to_chars(digits, digits + sizeof digits, scaled).ptr;
    const auto length = static_cast<int>(end - digits);
    if (negative) *out++ = '-';
    const int whole = length - precision;
    if (whole <= 0) {
        *out++ = '0';
    } else {
        std::memcpy(out, digits, static_cast<std::size_t>(whole));
        out += whole;
    }
    if (precision == 0) return out;
    *out++ = '.';
    for (int zeros = -whole; zeros > 0; --zeros) *out++ = '0';
    const int fraction = whole < 0 ? length : precision;
    std::memcpy(out, end - fraction, static_cast<std::size_t>(fraction));
    return out + fraction;
}
#else
char* FormatFixedExactly(char*, double, int) { return nullptr; }
#endif

}  // namespace

char* WriteFixed(char* out, double value, int precision, int width, bool leftAlign) {
    char buffer[kFixedMaxChars];
    char* end = FormatFixedExactly(buffer, value, precision);
    if (end == nullptr) {
        end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision).ptr;
    }
    const auto length = static_cast<int>(end - buffer);
    const int padding = width > length ? width - length : 0;
    if (!leftAlign) out = std::fill_n(out, padding, ' ');
    out = std::copy(buffer, end, out);
    if (leftAlign) out = std::fill_n(out, padding, ' ');
    return out;
}

void AppendFixed(std::string& out, double value, int precision, int width, bool leftAlign) {
    char buffer[kFixedMaxChars];
    const auto length = static_cast<int>(WriteFixed(buffer, value, precision) - buffer);
    const auto padding = static_cast<std::size_t>(width > length ? width - length : 0);
    if (!leftAlign) out.append(padding, ' ');
    out.append(buffer, static_cast<std::size_t>(length));
    if (leftAlign) out.append(padding, ' ');
}

std::string FormatFixed(double value, int precision, int width, bool leftAlign) {
    std::string text;
    AppendFixed(text, value, precision, width, leftAlign);
    return text;
}

}  // namespace zor
