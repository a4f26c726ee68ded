// A click on a reading label shows who the channel's device is. Module texts arrive in the system's
// 8-bit encoding; the board text comes from the core as UTF-8, its serial's bytes as Latin-1 characters.
#include "ChannelInfo.h"
#include "PlainMessageBox.h"
#include "TestZorView.h"

namespace {

using ModuleText = std::string (*)(zor::ModuleAccess&, int);

QString QueryModule(zor::FormDevices* devices, ModuleText query, int index) {
    return devices != nullptr ? QString::fromLocal8Bit(query(devices->modules, index)) : QString();
}

}  // namespace

QString CTestZorView::GetModuleNameText(int index) { return QueryModule(Devices(), zor::GetModuleNameText, index); }
QString CTestZorView::GetModuleVersionText(int index) {
    return QueryModule(Devices(), zor::GetModuleVersionText, index);
}
QString CTestZorView::GetModuleSensorText(int index) {
    return QueryModule(Devices(), zor::GetModuleSensorText, index);
}
QString CTestZorView::GetModuleSerialText(int index) {
    return QueryModule(Devices(), zor::GetModuleSerialText, index);
}

QString CTestZorView::GetBoardInfoText(int port) {
    zor::FormDevices* devices = Devices();
    return devices != nullptr ? QString::fromStdString(zor::GetBoardInfoText(devices->boards, port)) : QString();
}

// Also for a channel that is not present (every label is clickable during a run): the device then
// answers nothing and the texts come out empty.
void CTestZorView::ShowChannelInformation(int ch) {
    QString text;
    if (ch < zor::kModuleChannels) {
        zor::FormDevices* devices = Devices();
        if (devices != nullptr) text = QString::fromLocal8Bit(zor::ModuleInfoText(devices->modules, ch));
    } else {
        text = GetBoardInfoText(ch - zor::kModuleChannels);
    }
    zor::ExecMessageBox(QMessageBox::NoIcon, MessageBoxTitle(), text, QMessageBox::Ok, this);
}

void CTestZorView::OnStnClickedOutput1() { ShowChannelInformation(0); }
void CTestZorView::OnStnClickedOutput2() { ShowChannelInformation(1); }
void CTestZorView::OnStnClickedOutput3() { ShowChannelInformation(2); }
void CTestZorView::OnStnClickedOutput4() { ShowChannelInformation(3); }
void CTestZorView::OnStnClickedOutput5() { ShowChannelInformation(4); }
void CTestZorView::OnStnClickedOutput6() { ShowChannelInformation(5); }
void CTestZorView::OnStnClickedOutput7() { ShowChannelInformation(6); }
void CTestZorView::OnStnClickedOutput8() { ShowChannelInformation(7); }
