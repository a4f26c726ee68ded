// The warning colour of a reading label, from the record and the board flags, without any widget.
#ifndef ZOR_MONITOR_OUTPUTLABELCOLOUR_H
#define ZOR_MONITOR_OUTPUTLABELCOLOUR_H

class CPdaCtrlEx;
class CTestZorDoc;

namespace zor {

enum class OutputWarning {
    None,   // the label keeps the form's colours
    Red,    // the channel colour of ch 1
    Green,  // the channel colour of ch 2
};

inline constexpr double kModuleWarningMicroamps = 10.0;

// Module channels (0 to 3): red when the newest stored point, index m_nCount - 1, is above 10.0 uA; no
// point stored, no warning. Board ports (ch 4 to 7): red for status bit 0x20, green for 0x40, green wins;
// no warning while the board object does not exist.
OutputWarning OutputLabelWarning(int ch, const CTestZorDoc& doc, const CPdaCtrlEx* pda);

}  // namespace zor

#endif  // ZOR_MONITOR_OUTPUTLABELCOLOUR_H
