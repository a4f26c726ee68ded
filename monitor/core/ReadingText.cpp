/*
 * Picks unit and number of decimals by the size of a reading, then joins number, one space and
 * unit. The module rule also returns the value to keep, so that record and label agree on the
 * limit.
 */
#include "ReadingText.h"

#include "ClassicNumber.h"

namespace zor {
namespace {

// The label formats: "%-<width>.<precision>f <unit>".
struct LabelFormat {
    int precision;
    // A minimum only: a number with its decimals is at least this wide in all three formats, so no
    // padding appears.
    int width;
};
constexpr LabelFormat kTenths{1, 3};      // "%-3.1f"
constexpr LabelFormat kHundredths{2, 2};  // "%-2.2f"
constexpr LabelFormat kThousandths{3, 1}; // "%-1.3f"

constexpr std::string_view kNanoamps = "nA";
constexpr std::string_view kMilliamps = "mA";

std::string Labelled(double shown, LabelFormat format, std::string_view unit) {
    std::string text = FormatFixed(shown, format.precision, format.width, true);
    text += ' ';
    text += unit;
    return text;
}

}  // namespace

ModuleReading ModuleReadingText(double microamps, std::string_view unit) {
    // Written so that a reading that is not a number falls through to the nanoampere text.
    if (!(microamps > 0.1)) return {microamps, Labelled(microamps * 1000, kTenths, kNanoamps)};
    // 0.25 gives "0.250 uA", 12.5 gives "12.50 uA", and 80 is cut to 50 before the format is
    // chosen.
    const double value = microamps > kModuleReadingLimit ? kModuleReadingLimit : microamps;
    return {value, Labelled(value, value >= 10.0 ? kHundredths : kThousandths, unit)};
}

std::string BoardReadingText(double nanoamps, std::string_view unit) {
    if (nanoamps < 1000.0) return Labelled(nanoamps, kTenths, kNanoamps);
    // Exactly 10000 nA still has three decimals, "10.000 uA"; 25000 gives "25.00 uA".
    if (nanoamps <= 10000.0) return Labelled(nanoamps / 1000, kThousandths, unit);
    if (nanoamps < 1000000.0) return Labelled(nanoamps / 1000, kHundredths, unit);
    return Labelled(nanoamps / 1000000, kTenths, kMilliamps);
}

std::string BoardReferenceText(double nanoamps, std::string_view unit) {
    if (nanoamps < 1000.0) return Labelled(nanoamps, kTenths, kNanoamps);
    // Here 25000 nA gives "25.000 uA", unlike in BoardReadingText.
    if (nanoamps < 1000000.0) return Labelled(nanoamps / 1000, kThousandths, unit);
    return Labelled(nanoamps / 1000000, kTenths, kMilliamps);
}

}  // namespace zor
