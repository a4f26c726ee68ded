/*
 * Drives the form's output controls against the fake rig: control voltage, LED boxes, range lists
 * and the reference reading. Each test looks at both sides of a control, the calls that reach a
 * device and the value kept in the record or state. Refused input must leave both untouched. Calls
 * are compared as text with 17 significant digits, so voltages that differ at all do not match.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "FakeDevices.h"
#include "OutputControls.h"

namespace zor {
namespace {

using test::Call;
using test::CallLog;

// GoogleTest builds a new fixture for each test, so no log or record carries over; protected
// inheritance lets the test bodies use the rig's members by name.
class OutputControlsTest : public testing::Test, protected test::FakeRig {};

struct SetCase {
    const char* text;
    bool accepted;
    double stored;  // the record's value when accepted: the nearest millivolt to the text
};

// The range test is made on the single-precision value; what is kept is the millivolt typed, and the
// library is handed a value that its truncation to millivolts takes to that millivolt.
TEST_F(OutputControlsTest, SetAcceptsSinglePrecisionValuesFromHalfToOneVoltAndKeepsTheMillivoltTyped) {
    // In single precision 0.49999999 rounds to 0.5 and 1.00000005 to 1.0, so both pass the range
    // test. 0.8126 is 812.6 mV and is kept as 0.813.
    const SetCase cases[] = {
        {"0.5", true, 0.5},
        {"1.0", true, 1.0},
        {"0.49", false, 0},
        {"1.01", false, 0},
        {"", false, 0},
        {"volts", false, 0},
        {" 0.8 V", true, 0.8},
        {"0.49999999", true, 0.5},
        {"1.00000005", true, 1.0},
        {"0.7", true, 0.7},
        {"0.90", true, 0.9},
        {"0.57", true, 0.57},
        {"0.8126", true, 0.813},
        {"nan", false, 0},
        {"1e300", false, 0},
        {"-1e300", false, 0},
    };
    // No case stores this value, so finding it afterwards proves that a refused text changed
    // nothing.
    constexpr double kBefore = 0.625;
    for (const SetCase& c : cases) {
        modules.log.clear();
        doc->m_dControlVolt[2] = kBefore;
        EXPECT_EQ(ApplyControlVoltage(2, c.text, *doc, modules), c.accepted) << '"' << c.text << '"';
        const CallLog sent = c.accepted ? CallLog{Call("SetZorVolt", 2, VoltsForLibrary(c.stored))} : CallLog{};
        EXPECT_EQ(modules.log, sent) << '"' << c.text << '"';
        EXPECT_EQ(doc->m_dControlVolt[2], c.accepted ? c.stored : kBefore) << '"' << c.text << '"';
    }
}

// The library truncates volts × 1000; every millivolt the Set button takes must survive that.
TEST_F(OutputControlsTest, EveryMillivoltFromHalfToOneVoltReachesTheLibraryAsItself) {
    // A product that lands just under a whole number would be cut to one millivolt less, so each
    // of the 501 steps is tried.
    for (int millivolts = 500; millivolts <= 1000; ++millivolts) {
        const double volts = millivolts / 1000.0;
        EXPECT_EQ(std::trunc(VoltsForLibrary(volts) * 1000.0), millivolts) << volts;
    }
}

TEST_F(OutputControlsTest, SetSendsEveryTimeAlsoWhenTheValueIsAlreadyStored) {
    ASSERT_TRUE(ApplyControlVoltage(0, "0.75", *doc, modules));
    ASSERT_TRUE(ApplyControlVoltage(0, "0.75", *doc, modules));
    const std::string sent = Call("SetZorVolt", 0, VoltsForLibrary(0.75));
    EXPECT_EQ(modules.log, (CallLog{sent, sent}));
    EXPECT_EQ(doc->m_dControlVolt[0], 0.75);
}

TEST_F(OutputControlsTest, LedBoxesAndRangeListsReachTheirDevices) {
    ApplyLed(6, false, modules, boards);
    ApplyLed(1, true, modules, boards);
    // The list index plus one is the range, so entry 3 sends 4, once for each of the three range
    // ports of board port 2.
    ApplyRangeSelection(2, 3, boards);  // "x1000"
    ApplyRangeSelection(1, -1, boards);  // a list without a selection sends nothing
    EXPECT_EQ(modules.log, (CallLog{Call("SetZorLED", 1, 1L)}));
    EXPECT_EQ(boards.log, (CallLog{Call("SetLed", 2, 1, 0), Call("SetRange", 2, 0, 4), Call("SetRange", 2, 1, 4),
                                   Call("SetRange", 2, 2, 4)}));
}

TEST_F(OutputControlsTest, ReferenceReadingKeepsTheReadingAndLimitsTheModuleCopy) {
    state.m_bPresent[0] = state.m_bPresent[1] = state.m_bPresent[5] = 1;
    modules.reading[0] = 75.0;
    modules.reading[1] = 0.05;
    boards.Fill(1, 4, 10500.0);
    // Channel 3 is not present; its old reference must be cleared and not kept.
    state.m_dReference[3] = 9.0;

    const ReferenceLabels labels = TakeReferenceReadings(state, *doc, reader, "uA");
    EXPECT_EQ(labels.label[0], "50.00 uA");
    // The state keeps the raw 75 while the record's copy and the label stop at 50.
    EXPECT_EQ(state.m_dReference[0], 75.0);
    EXPECT_EQ(doc->m_dReferenceCopy[0], 50.0);
    EXPECT_EQ(labels.label[1], "50.0 nA");
    EXPECT_EQ(labels.label[5], "10.500 uA");  // no two-decimal step for a board reference
    EXPECT_DOUBLE_EQ(doc->m_dReferenceCopy[5], 10.5);
    EXPECT_EQ(state.m_dReference[3], 0.0);
    for (int ch : {2, 3, 4, 6, 7}) EXPECT_FALSE(labels.hasLabel[ch]) << ch;
}

TEST_F(OutputControlsTest, ReferenceReadingDuringARunOrWithoutChannelsOnlyClearsTheReferences) {
    for (double& reference : state.m_dReference) reference = 3.0;
    state.m_bPresent[0] = 1;
    state.m_bRunning = 1;
    // Module readings are not logged by the fake, so a value left in the queue is the proof that
    // no reading was taken.
    modules.queued[0] = {1.0};
    const ReferenceLabels labels = TakeReferenceReadings(state, *doc, reader, "uA");
    for (int ch = 0; ch < kChannelCount; ++ch) {
        EXPECT_EQ(state.m_dReference[ch], 0.0);
        EXPECT_FALSE(labels.hasLabel[ch]);
    }
    EXPECT_EQ(modules.queued[0].size(), 1u);
}

}  // namespace
}  // namespace zor
