/*
 * Finds which channels have a device and collects what the form shows for each, then closes them
 * again on release. DetectChannels tries the channels in ascending order, modules first and board
 * ports after, marking each in m_bPresent and filling its entry in the result. One device found is
 * enough to set m_bDetected, which ReleaseChannels clears.
 */
#include "Detection.h"

#include "ClassicNumber.h"

namespace zor {
namespace {

constexpr int kRangeBits = 0x7;
constexpr int kRangeListEntries = 5;  // ranges 1 to 5

std::string VoltText(double value) { return FormatFixed(value, 2, 4); }  // "%4.2f"

void DetectModule(int ch, MonitorState& state, ModuleAccess& modules, DetectedChannel& shown) {
    // A detection that fails part-way leaves the index claimed; closing first gives every attempt a
    // clean start.
    modules.CloseZorDevice(ch);
    const long found = modules.DetectZorDevice(ch);
    state.m_bPresent[ch] = found != 0 ? 1 : 0;
    if (!state.m_bPresent[ch]) return;
    state.m_bDetected = 1;
    shown.voltText = VoltText(modules.GetZorVolt(ch));
    shown.ledChecked = modules.GetZorLED(ch) != 0;
}

// The range of range port 0; an unset range (0) is set to 1, and a read that fails counts as unset.
int PortRange(int port, BoardAccess& boards) {
    int range = 0;
    if (boards.GetRange(port, PdaRangePort0, &range) != Status_Success) range = 0;
    range &= kRangeBits;
    // A failed SetRange yields 0, which shows as 0.00 with no list entry selected.
    if (range == 0) range = boards.SetRange(port, PdaRangePort0, 1) == Status_Success ? 1 : 0;
    return range;
}

void DetectBoardPort(int ch, MonitorState& state, BoardAccess& boards, DetectedChannel& shown) {
    const int port = ch - kModuleChannels;
    state.m_bPresent[ch] = boards.OpenUsb(port) == Status_Success ? 1 : 0;
    if (!state.m_bPresent[ch]) return;
    state.m_bDetected = 1;
    const int range = PortRange(port, boards);
    shown.voltText = VoltText(range);
    // Starting from LedOff leaves the box unchecked if GetLed writes nothing.
    KelLedStatus led = LedOff;
    boards.GetLed(port, PdaLed1, &led);
    shown.ledChecked = led != LedOff;
    // The list counts from 0, so range 3 selects entry 2; ranges 0, 6 and 7 have no entry and give
    // -1, although the text still shows their number.
    shown.rangeSelection = range >= 1 && range <= kRangeListEntries ? range - 1 : -1;
}

}  // namespace

DetectionResult DetectChannels(MonitorState& state, ModuleAccess& modules, BoardAccess& boards) {
    DetectionResult result;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        if (ch < kModuleChannels) {
            DetectModule(ch, state, modules, result.channel[ch]);
        } else {
            DetectBoardPort(ch, state, boards, result.channel[ch]);
        }
    }
    return result;
}

void ReleaseChannels(MonitorState& state, ModuleAccess& modules, BoardAccess& boards) {
    for (int ch = 0; ch < kChannelCount; ++ch) {
        // Only channels marked present are closed, and the mark is cleared afterwards, so a second
        // release closes nothing.
        if (state.m_bPresent[ch]) {
            if (ch < kModuleChannels) {
                modules.CloseZorDevice(ch);
            } else {
                boards.CloseUsb(ch - kModuleChannels);
            }
        }
        state.m_bPresent[ch] = 0;
    }
    state.m_bDetected = 0;
}

}  // namespace zor
