#include "OutputLabelColour.h"

#include "MonitorState.h"
#include "PdaCtrlEx.h"
#include "TestZorDoc.h"

namespace zor {

OutputWarning OutputLabelWarning(int ch, const CTestZorDoc& doc, const CPdaCtrlEx* pda) {
    if (ch < 0 || ch >= kChannelCount) return OutputWarning::None;
    if (ch < kModuleChannels) {
        // The newest point that was written; the slot at m_nCount has not been, or does not exist.
        const int newest = doc.m_nCount - 1;
        if (newest < 0 || newest >= CTestZorDoc::kMaxPoints) return OutputWarning::None;
        return doc.m_dValue[ch][newest] > kModuleWarningMicroamps ? OutputWarning::Red : OutputWarning::None;
    }
    if (pda == nullptr) return OutputWarning::None;
    const int port = ch - kModuleChannels;
    if (pda->m_bQueueFlagB[port]) return OutputWarning::Green;
    return pda->m_bQueueFlagA[port] ? OutputWarning::Red : OutputWarning::None;
}

}  // namespace zor
