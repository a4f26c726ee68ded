// The LED boxes, the control-voltage Set buttons, the range lists and the reference reading. The core
// decides what reaches the devices and the record; the form reads its controls, has the device thread
// send what they ask for and shows the results.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "OutputControls.h"
#include "PlainMessageBox.h"
#include "TestZorView.h"

void CTestZorView::ShowInputError(const QString& text) {
    zor::ExecMessageBox(QMessageBox::NoIcon, LoadFormString(5), text, QMessageBox::Ok, this);
}

void CTestZorView::ApplyLedBox(int ch) {
    zor::FormDevices* devices = Devices();
    if (devices == nullptr) return;
    // The box has already changed its own state when the click arrives.
    const bool checked = m_chkLed[ch]->isChecked();
    AwaitDevices(ch, [devices, ch, checked] { zor::ApplyLed(ch, checked, devices->modules, devices->boards); });
}

void CTestZorView::OnBnClickedLed1() { ApplyLedBox(0); }
void CTestZorView::OnBnClickedLed2() { ApplyLedBox(1); }
void CTestZorView::OnBnClickedLed3() { ApplyLedBox(2); }
void CTestZorView::OnBnClickedLed4() { ApplyLedBox(3); }
void CTestZorView::OnBnClickedLed5() { ApplyLedBox(4); }
void CTestZorView::OnBnClickedLed6() { ApplyLedBox(5); }
void CTestZorView::OnBnClickedLed7() { ApplyLedBox(6); }
void CTestZorView::OnBnClickedLed8() { ApplyLedBox(7); }

// The edit keeps the operator's text; the voltage the module reports is not shown back.
void CTestZorView::ApplyVoltageEdit(int ch) {
    zor::FormDevices* devices = Devices();
    if (devices == nullptr) return;
    double volts = 0.0;
    if (!zor::KeepControlVoltage(ch, m_edVolt[ch]->text().toStdString(), m_doc, &volts)) {
        ShowInputError(VoltRangeText());
        return;
    }
    AwaitDevices(ch, [devices, ch, volts] { zor::SendControlVoltage(ch, volts, devices->modules); });
}

void CTestZorView::OnBnClickedSet1() { ApplyVoltageEdit(0); }
void CTestZorView::OnBnClickedSet2() { ApplyVoltageEdit(1); }
void CTestZorView::OnBnClickedSet3() { ApplyVoltageEdit(2); }
void CTestZorView::OnBnClickedSet4() { ApplyVoltageEdit(3); }
void CTestZorView::OnBnClickedSet5() { ApplyVoltageEdit(4); }
void CTestZorView::OnBnClickedSet6() { ApplyVoltageEdit(5); }
void CTestZorView::OnBnClickedSet7() { ApplyVoltageEdit(6); }
void CTestZorView::OnBnClickedSet8() { ApplyVoltageEdit(7); }

void CTestZorView::ApplyRangeList(int port) {
    zor::FormDevices* devices = Devices();
    if (devices == nullptr) return;
    const int selection = m_cbRange[port]->currentIndex();
    AwaitDevices(zor::kModuleChannels + port,
                 [devices, port, selection] { zor::ApplyRangeSelection(port, selection, devices->boards); });
}

void CTestZorView::OnCbnSelchangeRange1() { ApplyRangeList(0); }
void CTestZorView::OnCbnSelchangeRange2() { ApplyRangeList(1); }
void CTestZorView::OnCbnSelchangeRange3() { ApplyRangeList(2); }
void CTestZorView::OnCbnSelchangeRange4() { ApplyRangeList(3); }

// The new references take effect at the graph's next drawing.
void CTestZorView::OnBnClickedGet() {
    zor::FormDevices* devices = Devices();
    if (devices == nullptr) return;
    m_btnGet->setText(LoadFormString(14));
    auto readings = std::make_shared<zor::ReferenceReadings>();
    const zor::Presence presence = zor::PresenceOf(*this);
    const bool running = m_bRunning != 0;
    const bool done = AwaitDevices(-1, [devices, readings, presence, running] {
        *readings = zor::ReadReferenceChannels(presence.present, running, devices->reader);
    });
    if (!done) return;
    const zor::ReferenceLabels labels =
        zor::KeepReferenceReadings(*readings, *this, m_doc, devices->reader, LoadFormString(7).toStdString());
    for (int ch = 0; ch < kChannels; ++ch) {
        if (labels.hasLabel[ch]) SetOutputText(ch, QString::fromStdString(labels.label[ch]));
    }
    m_btnGet->setText(LoadFormString(15));
}
