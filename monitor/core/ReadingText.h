// How a channel's reading becomes the text of its output label. Modules read microamperes; board ports
// are shown from nanoamperes (reading × display factor). The unit text for microamperes comes from the
// caller in the operator's language ("uA" or "μA"); "nA" and "mA" are the same in every language.
#ifndef ZOR_MONITOR_READINGTEXT_H
#define ZOR_MONITOR_READINGTEXT_H

#include <string>
#include <string_view>

namespace zor {

// Module readings above this are shown, stored and taken as reference as this value.
inline constexpr double kModuleReadingLimit = 50.0;

struct ModuleReading {
    double value;      // the reading to keep: limited to kModuleReadingLimit
    std::string text;
};

// The module rule, shared by the acquisition display and the reference reading.
ModuleReading ModuleReadingText(double microamps, std::string_view unit);

// The acquisition display of a board port: two decimals only above 10,000 nA.
std::string BoardReadingText(double nanoamps, std::string_view unit);

// The reference reading of a board port: three decimals for every microampere value.
std::string BoardReferenceText(double nanoamps, std::string_view unit);

}  // namespace zor

#endif  // ZOR_MONITOR_READINGTEXT_H
