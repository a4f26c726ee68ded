/*
 * Checks how currents become display text: which unit is chosen, how many decimals are kept and
 * where module values are limited. The functions need no devices, so each test is a table of
 * inputs and exact strings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ReadingText.h"

namespace zor {
namespace {

// An input with both results of the module rule: the value kept after limiting and its text.
struct ModuleCase {
    double microamps;
    double kept;
    const char* text;
};

// Up to 0.1 the text is in nA, below 10 it has three decimals, and from 10 two. The step is chosen
// before rounding, so 9.9999 gives "10.000 uA".
TEST(ReadingText, ModuleRuleLimitsAndSteps) {
    const double nan = std::nan("");
    const ModuleCase cases[] = {
        {0.1, 0.1, "100.0 nA"},
        {0.5, 0.5, "0.500 uA"},
        {10.0, 10.0, "10.00 uA"},
        {50.0, 50.0, "50.00 uA"},
        {75.3, 50.0, "50.00 uA"},
        {-0.25, -0.25, "-250.0 nA"},
        {0.10000001, 0.10000001, "0.100 uA"},  // just above the nanoampere step
        {9.9999, 9.9999, "10.000 uA"},         // below 10 keeps three decimals, rounding or not
        {50.0000001, 50.0, "50.00 uA"},
        {0.0, 0.0, "0.0 nA"},
        {-0.00001, -0.00001, "-0.0 nA"},
        {0.0004, 0.0004, "0.4 nA"},
    };
    for (const ModuleCase& c : cases) {
        const ModuleReading reading = ModuleReadingText(c.microamps, "uA");
        EXPECT_EQ(reading.text, c.text) << c.microamps;
        EXPECT_EQ(reading.value, c.kept) << c.microamps;
    }
    // Kept out of the table because NaN never equals itself and EXPECT_EQ would fail.
    const ModuleReading notANumber = ModuleReadingText(nan, "uA");
    EXPECT_EQ(notANumber.text, "nan nA");
    EXPECT_TRUE(std::isnan(notANumber.value));
    EXPECT_EQ(ModuleReadingText(0.5, "μA").text, "0.500 μA");
}

struct BoardCase {
    double microamps;  // the stored average; shown through the display factor 1000
    const char* reading;
    const char* reference;
};

// Above 10,000 nA the reading drops to two decimals while the reference keeps three; from
// 1,000,000 nA both turn to mA.
TEST(ReadingText, BoardRulesOfDisplayAndReference) {
    const BoardCase cases[] = {
        {0.9999, "999.9 nA", "999.9 nA"},
        {1.0, "1.000 uA", "1.000 uA"},
        {10.0, "10.000 uA", "10.000 uA"},
        {10.5, "10.50 uA", "10.500 uA"},
        {10.0000001, "10.00 uA", "10.000 uA"},  // just above 10,000 nA
        {999.9999, "1000.00 uA", "1000.000 uA"},
        {1000.0, "1.0 mA", "1.0 mA"},
        {-5.0, "-5000.0 nA", "-5000.0 nA"},
        {0.0, "0.0 nA", "0.0 nA"},
        {std::nan(""), "nan mA", "nan mA"},
    };
    for (const BoardCase& c : cases) {
        const double nanoamps = c.microamps * 1000.0;
        EXPECT_EQ(BoardReadingText(nanoamps, "uA"), c.reading) << c.microamps;
        EXPECT_EQ(BoardReferenceText(nanoamps, "uA"), c.reference) << c.microamps;
    }
    EXPECT_EQ(BoardReadingText(10500.0, "μA"), "10.50 μA");
}

}  // namespace
}  // namespace zor
