// Handlers of the form whose work is wired in separately (detection, acquisition, output controls, CSV
// export, channel information). Until then each does nothing, so every control is already connected.
#include "TestZorView.h"

void CTestZorView::OnBnClickedDetect() {}

void CTestZorView::OnBnClickedStart() {}

// The timer is stopped before its id is examined, so each timer that arrives here fires once:
// kFirstPaintTimer leads to a single DrawGraph, and any other id just ends. Without the stop, a
// repeating timer would redraw at every period.
void CTestZorView::OnTimer(int nIDEvent) {
    KillTimer(nIDEvent);
    if (nIDEvent == kFirstPaintTimer) DrawGraph();
}

// The channel number is ignored, so even one out of range gives 0.0; a sum built from these
// results stays at 0.0.
double CTestZorView::ReadChannel(int) { return 0.0; }

double CTestZorView::ReadBoardQueue(int) { return 0.0; }

void CTestZorView::ArmBoardPorts() {}

// These handlers receive no argument, so which control was clicked is known only from which of
// them runs.
void CTestZorView::OnBnClickedLed1() {}
void CTestZorView::OnBnClickedLed2() {}
void CTestZorView::OnBnClickedLed3() {}
void CTestZorView::OnBnClickedLed4() {}
void CTestZorView::OnBnClickedLed5() {}
void CTestZorView::OnBnClickedLed6() {}
void CTestZorView::OnBnClickedLed7() {}
void CTestZorView::OnBnClickedLed8() {}

void CTestZorView::OnBnClickedSet1() {}
void CTestZorView::OnBnClickedSet2() {}
void CTestZorView::OnBnClickedSet3() {}
void CTestZorView::OnBnClickedSet4() {}
void CTestZorView::OnBnClickedSet5() {}
void CTestZorView::OnBnClickedSet6() {}
void CTestZorView::OnBnClickedSet7() {}
void CTestZorView::OnBnClickedSet8() {}

void CTestZorView::OnCbnSelchangeRange1() {}
void CTestZorView::OnCbnSelchangeRange2() {}
void CTestZorView::OnCbnSelchangeRange3() {}
void CTestZorView::OnCbnSelchangeRange4() {}

void CTestZorView::OnBnClickedGet() {}

void CTestZorView::OnBnClickedSave() {}

void CTestZorView::OnStnClickedOutput1() {}
void CTestZorView::OnStnClickedOutput2() {}
void CTestZorView::OnStnClickedOutput3() {}
void CTestZorView::OnStnClickedOutput4() {}
void CTestZorView::OnStnClickedOutput5() {}
void CTestZorView::OnStnClickedOutput6() {}
void CTestZorView::OnStnClickedOutput7() {}
void CTestZorView::OnStnClickedOutput8() {}

// The empty braces build a null QString, for which isNull() and isEmpty() are both true. The index
// is not used, so no value of it can fail.
QString CTestZorView::GetModuleNameText(int) { return {}; }
QString CTestZorView::GetModuleVersionText(int) { return {}; }
QString CTestZorView::GetModuleSensorText(int) { return {}; }
QString CTestZorView::GetModuleSerialText(int) { return {}; }
QString CTestZorView::GetBoardInfoText(int) { return {}; }
