/*
 * Counts each present channel's checks without an answer and reports one as lost when gone or
 * silent for kSilentTicks checks; unread channels keep their count.
 */
#include "DeviceLoss.h"

namespace zor::cli {

LostDevice DeviceLossWatch::Check(ChannelReader& reader, const MonitorState& state, int point) {
    using Outcome = ChannelReader::Outcome;
    LostDevice lost;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        Outcome outcome = reader.TakeOutcome(ch);
        if (!state.m_bPresent[ch] || outcome == Outcome::NotRead) continue;
        if (outcome == Outcome::ZeroReading) {
            outcome = reader.Modules().GetZorVolt(ch) < 0.0 ? Outcome::Failed : Outcome::Answered;
        }
        if (outcome == Outcome::Answered) {
            m_silentTicks[ch] = 0;
            continue;
        }
        // Silence beginning at point 7 is reported as 7, even if the limit is reached later.
        if (m_silentTicks[ch]++ == 0) m_firstSilentPoint[ch] = point;
        const bool gone = outcome == Outcome::Gone || m_silentTicks[ch] >= kSilentTicks;
        // The lowest lost channel wins, while the loop still updates the others.
        if (gone && lost.channel < 0) lost = {ch, m_firstSilentPoint[ch]};
    }
    return lost;
}

}  // namespace zor::cli
