// Numbers as the operator types them and as the program writes them, always in the classic "C" notation
// (decimal point "."), whatever the user's locale says. Qt sets the process locale from the environment,
// so the C library's own strtod and printf would read and write "0,5" under a German locale.
#ifndef ZOR_RECORD_CLASSICNUMBER_H
#define ZOR_RECORD_CLASSICNUMBER_H

#include <string>
#include <string_view>

namespace zor {

// The C library's string-to-double in the classic locale: leading blanks skipped, conversion stops at the
// first character that cannot continue a number, text without a number gives 0.0.
double ParseClassicDouble(std::string_view text);

// printf's "%<width>.<precision>f" (with '-' when leftAlign) in the classic locale, "-0.0000" included.
std::string FormatFixed(double value, int precision, int width = 0, bool leftAlign = false);

// Appends the same text to out without building a temporary string; for writers of many numbers.
void AppendFixed(std::string& out, double value, int precision, int width = 0, bool leftAlign = false);

// Room for a double in fixed notation: at most 309 integer digits, a sign, a point and the fraction.
inline constexpr int kFixedMaxChars = 400;
// Writes the same text at out, which has room for kFixedMaxChars and the width, and returns its end; for
// writers that build a whole line in place.
char* WriteFixed(char* out, double value, int precision, int width = 0, bool leftAlign = false);

}  // namespace zor

#endif  // ZOR_RECORD_CLASSICNUMBER_H
