#include "DeviceLoss.h"

namespace zor::cli {

int DeviceLossWatch::Check(ChannelReader& reader, const MonitorState& state) {
    using Outcome = ChannelReader::Outcome;
    int lost = -1;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        Outcome outcome = reader.TakeOutcome(ch);
        if (!state.m_bPresent[ch] || outcome == Outcome::NotRead) continue;
        if (outcome == Outcome::ZeroReading) {
            outcome = reader.Modules().GetZorVolt(ch) < 0.0 ? Outcome::Failed : Outcome::Answered;
        }
        m_silentTicks[ch] = outcome == Outcome::Answered ? 0 : m_silentTicks[ch] + 1;
        const bool gone = outcome == Outcome::Gone || m_silentTicks[ch] >= kSilentTicks;
        if (gone && lost < 0) lost = ch;
    }
    return lost;
}

}  // namespace zor::cli
