/*
 * Counts, per channel, the ticks in a row that brought no answer, and reports the lowest channel
 * found lost. Two Check overloads only gather the outcomes and pass them to the third, which does
 * the counting. The counts last as long as the watch, so each run needs its own, checked once per
 * tick.
 */
#include "DeviceLoss.h"

namespace zor {

ChannelReader::Outcome ResolveZeroReading(int ch, ChannelReader::Outcome outcome, ModuleAccess& modules) {
    using Outcome = ChannelReader::Outcome;
    if (outcome != Outcome::ZeroReading || ch < 0 || ch >= kModuleChannels) return outcome;
    return modules.GetZorVolt(ch) < 0.0 ? Outcome::Failed : Outcome::Answered;
}

LostDevice DeviceLossWatch::Check(ChannelReader& reader, const MonitorState& state, int point) {
    ChannelReader::Outcome outcomes[kChannelCount];
    for (int ch = 0; ch < kChannelCount; ++ch) {
        outcomes[ch] = reader.TakeOutcome(ch);
        if (state.m_bPresent[ch]) outcomes[ch] = ResolveZeroReading(ch, outcomes[ch], reader.Modules());
    }
    return Check(outcomes, state, point);
}

LostDevice DeviceLossWatch::Check(const TickReadings& readings, const MonitorState& state, int point) {
    ChannelReader::Outcome outcomes[kChannelCount];
    for (int ch = 0; ch < kChannelCount; ++ch) {
        const bool read = readings.taken && readings.read[ch];
        outcomes[ch] = read ? readings.channel[ch].outcome : ChannelReader::Outcome::NotRead;
    }
    return Check(outcomes, state, point);
}

LostDevice DeviceLossWatch::Check(const ChannelReader::Outcome (&outcomes)[kChannelCount], const MonitorState& state,
                                  int point) {
    using Outcome = ChannelReader::Outcome;
    LostDevice lost;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        const Outcome outcome = outcomes[ch];
        // A tick without a reading neither adds to the count nor clears it.
        if (!state.m_bPresent[ch] || outcome == Outcome::NotRead) continue;
        if (outcome == Outcome::Answered) {
            m_silentTicks[ch] = 0;
            continue;
        }
        // With kSilentTicks 10 and one tick per point, a channel failing from point 7 on is lost
        // at point 16 and reported with 7.
        if (m_silentTicks[ch]++ == 0) m_firstSilentPoint[ch] = point;
        const bool gone = outcome == Outcome::Gone || m_silentTicks[ch] >= kSilentTicks;
        // The loop goes on after a find, so that the higher channels' counts stay right.
        if (gone && lost.channel < 0) lost = {ch, m_firstSilentPoint[ch]};
    }
    return lost;
}

}  // namespace zor
