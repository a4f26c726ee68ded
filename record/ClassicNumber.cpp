#include "ClassicNumber.h"

#include <charconv>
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

void AppendFixed(std::string& out, double value, int precision, int width, bool leftAlign) {
    // A double in fixed notation needs at most 309 integer digits, a sign, a point and the fraction.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    const auto length = static_cast<int>(result.ptr - buffer);
    const int padding = width > length ? width - length : 0;
    if (!leftAlign) out.append(static_cast<std::size_t>(padding), ' ');
    out.append(buffer, static_cast<std::size_t>(length));
    if (leftAlign) out.append(static_cast<std::size_t>(padding), ' ');
}

std::string FormatFixed(double value, int precision, int width, bool leftAlign) {
    std::string text;
    AppendFixed(text, value, precision, width, leftAlign);
    return text;
}

}  // namespace zor
