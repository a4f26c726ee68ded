// What the output controls do to the devices and the record: the LED boxes, the control-voltage Set
// buttons, the range lists and the reference reading. The form reads its controls, calls these, and shows
// the range message or the label texts they report.
#ifndef ZOR_MONITOR_OUTPUTCONTROLS_H
#define ZOR_MONITOR_OUTPUTCONTROLS_H

#include <string>
#include <string_view>

#include "AcquisitionDevices.h"
#include "AcquisitionReader.h"
#include "MonitorState.h"
#include "TestZorDoc.h"

namespace zor {

// Follows the "Setting range" text in the message that refuses a control voltage.
inline constexpr char kVoltageRangeSuffix[] = " 0.5～1.0";
inline constexpr float kMinControlVolt = 0.5f;
inline constexpr float kMaxControlVolt = 1.0f;

// The range lists' entries; entry i sets range i + 1.
inline constexpr const char* kRangeTexts[] = {"x1", "x10", "x100", "x1000", "x10000"};
inline constexpr int kRangeListEntries = 5;

// The voltage edit's text as the Set button takes it: accepted when its single-precision value lies within
// 0.5 to 1.0, and then the nearest whole millivolt to what was typed (0.90 is 0.9 V, not 0.8999999762 V,
// the single-precision value the module would have been set to as 899 mV). False when the Set button
// would refuse it (the caller shows VoltRangeText).
bool ControlVoltageFromText(std::string_view text, double* volts);
// The same for a number a program gives (the C interface): the test and the narrowing of the Set button.
bool ControlVoltageFromValue(double typed, double* volts);

// What the library is handed to set volts, a whole number of millivolts: the library truncates to
// millivolts, and a product such as 0.57 × 1000 comes out just below 570, so half a millivolt more
// truncates to the millivolt meant.
double VoltsForLibrary(double volts);

// The LED box of channel ch was clicked and now shows checked.
void ApplyLed(int ch, bool checked, ModuleAccess& modules, BoardAccess& boards);

// The Set button of module channel ch with the text of its voltage edit. The test is made on the
// single-precision value; the nearest millivolt is stored and reaches the module. False: nothing stored or
// sent; the form shows the range message.
bool ApplyControlVoltage(int ch, std::string_view text, CTestZorDoc& doc, ModuleAccess& modules);
// Its two halves: the record keeps the accepted voltage (false: refused, nothing kept), then it is sent.
bool KeepControlVoltage(int ch, std::string_view text, CTestZorDoc& doc, double* volts);
void SendControlVoltage(int ch, double volts, ModuleAccess& modules);

// The entry of the range lists whose text is text, or -1.
int RangeSelectionFromText(std::string_view text);

// The range list of board port was set to entry selection (0 = "x1"); every range port gets the range.
// A list without a selection (-1) sends nothing.
void ApplyRangeSelection(int port, int selection, BoardAccess& boards);

// The label texts of a reference reading; channels without a text keep theirs.
struct ReferenceLabels {
    bool hasLabel[kChannelCount] = {};
    std::string label[kChannelCount];
};

// The Get button: every present channel is read once (none during a run), its reading becomes the
// channel's reference, and the label shows it. unit is the operator's text for microamperes.
ReferenceLabels TakeReferenceReadings(MonitorState& state, CTestZorDoc& doc, ChannelReader& reader,
                                      std::string_view unit);
// Its two halves: the devices are read (running: a run was going, so nothing is read), then the readings
// are kept and labelled.
struct ReferenceReadings {
    bool read[kChannelCount] = {};
    ChannelReader::Reading channel[kChannelCount];
};
ReferenceReadings ReadReferenceChannels(const int (&present)[kChannelCount], bool running, ChannelReader& reader);
ReferenceLabels KeepReferenceReadings(const ReferenceReadings& readings, MonitorState& state, CTestZorDoc& doc,
                                      ChannelReader& reader, std::string_view unit);

// The magnification list's item text as the relative graph's full-scale ratio.
double MagnificationFromText(std::string_view itemText);

}  // namespace zor

#endif  // ZOR_MONITOR_OUTPUTCONTROLS_H
