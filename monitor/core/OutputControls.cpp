/*
 * Turns the state of the output controls into device calls and entries in the record. Channels
 * below kModuleChannels go to the modules, the others to board ports counted from 0. A control
 * voltage is parsed, tested, rounded to a millivolt and kept before it is sent; a reference
 * reading is likewise split into reading the devices and keeping the result, so the two halves can
 * be called apart.
 */
#include "OutputControls.h"

#include <cfloat>
#include <cmath>

#include "ClassicNumber.h"
#include "DeviceLanes.h"
#include "ReadingText.h"

namespace zor {
namespace {
constexpr PdaRangePorts kRangePorts[] = {PdaRangePort0, PdaRangePort1, PdaRangePort2};
}  // namespace

void ApplyLed(int ch, bool checked, ModuleAccess& modules, BoardAccess& boards) {
    if (ch < kModuleChannels) {
        modules.SetZorLED(ch, checked ? 1 : 0);
    } else {
        boards.SetLed(ch - kModuleChannels, PdaLed1, checked ? LedOn : LedOff);
    }
}

bool ControlVoltageFromText(std::string_view text, double* volts) {
    return ControlVoltageFromValue(ParseClassicDouble(text), volts);
}

// Leaves *volts untouched when it refuses. A value that is not a number fails the first
// comparison, which is why that test is written with a negation.
bool ControlVoltageFromValue(double typed, double* volts) {
    // Narrowing a double beyond the float range is undefined; such a value is out of range anyway.
    if (!(std::fabs(typed) <= FLT_MAX)) return false;
    // The limits apply to the narrowed value: 0.49999999 becomes 0.5f, passes, and is then rounded
    // to 0.5.
    const auto single = static_cast<float>(typed);
    if (!(single >= kMinControlVolt && single <= kMaxControlVolt)) return false;
    *volts = std::round(typed * 1000.0) / 1000.0;
    return true;
}

// 0.9 is sent as 0.9005 and the upper limit 1.0 as 1.0005, so the result must not be tested
// against kMaxControlVolt again or stored in the record.
double VoltsForLibrary(double volts) { return (std::round(volts * 1000.0) + 0.5) / 1000.0; }

int RangeSelectionFromText(std::string_view text) {
    for (int entry = 0; entry < kRangeListEntries; ++entry) {
        if (text == kRangeTexts[entry]) return entry;
    }
    return -1;
}

bool ApplyControlVoltage(int ch, std::string_view text, CTestZorDoc& doc, ModuleAccess& modules) {
    double volts = 0.0;
    if (!KeepControlVoltage(ch, text, doc, &volts)) return false;
    SendControlVoltage(ch, volts, modules);
    return true;
}

bool KeepControlVoltage(int ch, std::string_view text, CTestZorDoc& doc, double* volts) {
    if (!ControlVoltageFromText(text, volts)) return false;
    if (*volts != doc.m_dControlVolt[ch]) doc.m_dControlVolt[ch] = *volts;
    return true;
}

void SendControlVoltage(int ch, double volts, ModuleAccess& modules) { modules.SetZorVolt(ch, VoltsForLibrary(volts)); }

void ApplyRangeSelection(int port, int selection, BoardAccess& boards) {
    // Without this test a selection of -1 would be sent as range 0. Entry 2, "x100", sets range 3.
    if (selection < 0 || selection >= kRangeListEntries) return;
    for (const PdaRangePorts rangePort : kRangePorts) boards.SetRange(port, rangePort, selection + 1);
}

ReferenceLabels TakeReferenceReadings(MonitorState& state, CTestZorDoc& doc, ChannelReader& reader,
                                      std::string_view unit) {
    const ReferenceReadings readings = ReadReferenceChannels(state.m_bPresent, state.m_bRunning != 0, reader);
    return KeepReferenceReadings(readings, state, doc, reader, unit);
}

ReferenceReadings ReadReferenceChannels(const int (&present)[kChannelCount], bool running, ChannelReader& reader) {
    ReferenceReadings readings;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        if (!present[ch] || running) continue;
        DeviceLanes::Talking(ch);
        readings.read[ch] = true;
        readings.channel[ch] = reader.Take(ch);
    }
    return readings;
}

ReferenceLabels KeepReferenceReadings(const ReferenceReadings& readings, MonitorState& state, CTestZorDoc& doc,
                                      ChannelReader& reader, std::string_view unit) {
    ReferenceLabels labels;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        // Cleared before the test, so a channel that was not read ends with reference 0, while its
        // m_dReferenceCopy and its label stay as they were.
        state.m_dReference[ch] = 0.0;
        if (!readings.read[ch]) continue;
        reader.Note(ch, readings.channel[ch]);
        const double reading = readings.channel[ch].value;
        state.m_dReference[ch] = reading;
        labels.hasLabel[ch] = true;
        if (ch < kModuleChannels) {
            ModuleReading shown = ModuleReadingText(reading, unit);
            // The record gets the limited value and the state the reading itself: 60 uA leaves 50
            // here, 60 in m_dReference and "50.00 uA" on the label.
            doc.m_dReferenceCopy[ch] = shown.value;
            labels.label[ch] = std::move(shown.text);
        } else {
            doc.m_dReferenceCopy[ch] = reading;
            // The factor serves the label only; the record keeps the unscaled reading. With factor
            // 1000 a reading of 2.5 is labelled "2.500 uA".
            const double factor = reader.Display().m_dDisplayFactor[ch - kModuleChannels];
            labels.label[ch] = BoardReferenceText(reading * factor, unit);
        }
    }
    return labels;
}

double MagnificationFromText(std::string_view itemText) { return ParseClassicDouble(itemText); }

}  // namespace zor
