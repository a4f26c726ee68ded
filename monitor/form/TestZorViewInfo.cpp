// A click on a reading label shows who the channel's device is; the device thread asks it. Module texts
// arrive in the system's 8-bit encoding; the board text comes from the core as UTF-8, its serial's bytes
// as Latin-1 characters.
#include "ChannelInfo.h"
#include "PlainMessageBox.h"
#include "TestZorView.h"

namespace {

using ModuleText = std::string (*)(zor::ModuleAccess&, int);

std::function<std::string(zor::FormDevices&)> ModuleQuery(ModuleText query, int index) {
    return [query, index](zor::FormDevices& devices) { return query(devices.modules, index); };
}

}  // namespace

QString CTestZorView::GetModuleNameText(int index) {
    return QString::fromLocal8Bit(AskDevices(index, ModuleQuery(zor::GetModuleNameText, index)));
}
QString CTestZorView::GetModuleVersionText(int index) {
    return QString::fromLocal8Bit(AskDevices(index, ModuleQuery(zor::GetModuleVersionText, index)));
}
QString CTestZorView::GetModuleSensorText(int index) {
    return QString::fromLocal8Bit(AskDevices(index, ModuleQuery(zor::GetModuleSensorText, index)));
}
QString CTestZorView::GetModuleSerialText(int index) {
    return QString::fromLocal8Bit(AskDevices(index, ModuleQuery(zor::GetModuleSerialText, index)));
}

QString CTestZorView::GetBoardInfoText(int port) {
    return QString::fromStdString(AskDevices(zor::kModuleChannels + port, [port](zor::FormDevices& devices) {
        return zor::GetBoardInfoText(devices.boards, port);
    }));
}

// Also for a channel that is not present (every label is clickable during a run): the device then
// answers nothing and the texts come out empty.
void CTestZorView::ShowChannelInformation(int ch) {
    QString text;
    if (ch < zor::kModuleChannels) {
        text = QString::fromLocal8Bit(
            AskDevices(ch, [ch](zor::FormDevices& devices) { return zor::ModuleInfoText(devices.modules, ch); }));
    } else {
        text = GetBoardInfoText(ch - zor::kModuleChannels);
    }
    // The window closed while the device was asked: there is no one to show it to.
    if (m_bWindowClosed) return;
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
