#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "ClassicNumber.h"

namespace zor {
namespace {

// The C library's answer: the program runs in the "C" locale here, so printf's text is the classic one.
std::string Printf(double value, int precision, int width) {
    char text[512];
    std::snprintf(text, sizeof text, "%*.*f", width, precision, value);
    return text;
}

::testing::AssertionResult SameAsPrintf(double value, int precision, int width) {
    const std::string want = Printf(value, precision, width);
    const std::string got = FormatFixed(value, precision, width);
    if (got == want) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "value " << std::bit_cast<std::uint64_t>(value) << " (" << want
                                         << ") precision " << precision << ": got " << got;
}

// Every CSV field and label goes through FormatFixed: its text must be printf's, byte for byte, on the
// cases where rounding decides (exact ties at every digit, values one bit either side of a tie), signed
// zeros and tiny values, large and non-finite values, and millions of random bit patterns.
TEST(ClassicNumber, FixedNotationIsPrintfsForEveryKindOfValue) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const double cases[] = {0.0,      -0.0,     0.5,        1.5,        2.5,         -2.5,        0.125,
                            0.375,    0.00005,  -0.00005,   0.00015,    0.000049999, 1234.56785,  50.0,
                            0.1,      0.7,      9.99995,    99.995,     -0.00004,    1e-300,      -1e-300,
                            5e-324,   -5e-324,  1e15,       4.5e15,     9.1e15,      1e300,       -1e300,
                            kInf,     -kInf,    0x1p48,     0x1p49,     0x1p52 - 0.5, 0x1p-120,   0x1p-119};
    for (const double base : cases) {
        for (const double value : {base, std::nextafter(base, kInf), std::nextafter(base, -kInf)}) {
            for (int precision = 0; precision <= 6; ++precision) {
                ASSERT_TRUE(SameAsPrintf(value, precision, 0));
                ASSERT_TRUE(SameAsPrintf(value, precision, 7));
            }
        }
    }
    // Exact ties of every digit count: k + 1/2 units of the last digit, where that is a double.
    for (int precision = 0; precision <= 4; ++precision) {
        for (int k = -2000; k <= 2000; ++k) {
            const double tie = (k + 0.5) / std::pow(10.0, precision);
            ASSERT_TRUE(SameAsPrintf(tie, precision, 0));
        }
    }
    std::mt19937_64 random(18);
    std::uniform_int_distribution<int> exponent(-60, 60);
    for (int i = 0; i < 2000000; ++i) {
        const double mantissa = std::bit_cast<double>((random() & 0x800FFFFFFFFFFFFFULL) | 0x3FF0000000000000ULL);
        const double value = std::ldexp(mantissa, exponent(random));
        ASSERT_TRUE(SameAsPrintf(value, i % 5, 2));
    }
}

TEST(ClassicNumber, AppendFixedPadsAsPrintfDoes) {
    std::string out = "x";
    AppendFixed(out, 1.5, 4, 9);
    AppendFixed(out, -1.5, 1, 6, true);
    AppendFixed(out, 12.25, 1, 2);
    EXPECT_EQ(out, "x   1.5000-1.5  12.2");
    std::string wide;
    AppendFixed(wide, -1.0, 0, 500);  // padding wider than a number's own room
    EXPECT_EQ(wide, std::string(498, ' ') + "-1");
}

}  // namespace
}  // namespace zor
