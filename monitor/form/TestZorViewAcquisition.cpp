// Start, Stop and the 100 ms tick. The core keeps the cycle and its schedule; the form locks and unlocks
// its controls, arms the single-shot timer after each tick's work for the wait the tick gives and shows
// what the tick reports.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "TestZorView.h"
#include "TestZorViewLabel.h"

void CTestZorView::OnBnClickedStart() {
    zor::FormDevices* devices = Devices();
    if (devices == nullptr) return;
    if (m_bRunning) {
        // Timer 1 stays armed: its last tick reads once more and stores nothing.
        devices->cycle.Stop();
        UnlockAfterRun();
        return;
    }
    if (devices->cycle.Start(m_edInterval->text().toStdString()) == zor::StartResult::IntervalRefused) {
        ShowInputError(IntervalRangeText());
        return;
    }
    ForgetRestoredChannels();
    LockForRun();
    // A board queues a record every 100 ms; a coarse timer may fire a few milliseconds early and let a
    // tick find the queue empty. A precise one, like the system timer, never comes early.
    Timer(kAcquisitionTimer).setTimerType(Qt::PreciseTimer);
    SetTimer(kAcquisitionTimer, kTimerPeriodMs);
}

// The record must not change under an export, a Clear or new limits, and the devices not under a Set,
// a range or a release; the labels stay clickable for every channel and the LED boxes stay usable.
void CTestZorView::LockForRun() {
    m_btnStart->setText(LoadFormString(4));
    QWidget* const locked[] = {m_btnSave, m_btnClear, m_btnUpdate, m_btnGet,   m_btnDetect,
                               m_edUpper, m_edLower,  m_edInterval, m_cbRange[0], m_cbRange[1],
                               m_cbRange[2], m_cbRange[3]};
    for (QWidget* control : locked) control->setEnabled(false);
    for (int ch = 0; ch < kChannels; ++ch) {
        m_edVolt[ch]->setEnabled(false);
        m_btnSet[ch]->setEnabled(false);
        m_stOutput[ch]->setEnabled(true);
    }
}

void CTestZorView::UnlockAfterRun() {
    m_btnStart->setText(LoadFormString(3));
    // The channel rows, Start and Get follow the detection flags again.
    ApplyDetectionState();
    QWidget* const unlocked[] = {m_btnSave, m_btnClear, m_btnUpdate, m_btnGet,
                                 m_btnDetect, m_edUpper, m_edLower, m_edInterval};
    for (QWidget* control : unlocked) control->setEnabled(true);
}

void CTestZorView::OnTimer(int nIDEvent) {
    KillTimer(nIDEvent);
    if (nIDEvent == kFirstPaintTimer) {
        DrawGraph();
        return;
    }
    if (nIDEvent != kAcquisitionTimer) return;
    if (zor::FormDevices* devices = Devices()) ShowTick(devices->cycle.Tick(LoadFormString(7).toStdString()));
}

void CTestZorView::ShowTick(const zor::TickResult& result) {
    for (int ch = 0; ch < kChannels; ++ch) {
        if (result.hasLabel[ch]) SetOutputText(ch, QString::fromStdString(result.label[ch]));
    }
    if (result.recordFull) emit StatusText(RecordFullText());
    if (result.fellBehind) emit StatusText(FallingBehindText());
    if (result.journalNotice != zor::JournalNotice::None) emit StatusText(JournalNoticeText(result.journalNotice));
    if (result.redrawGraph) {
        OnBnClickedUpdate();
        DrawGraphOfAppendedPoints();
    }
    // Armed only now, so ticks never overlap; the wait is what is left of the run's current step, so a
    // slow tick shortens the next wait instead of delaying every later tick.
    if (result.rearmTimer) SetTimer(kAcquisitionTimer, static_cast<int>(result.wait.count()));
}

double CTestZorView::ReadChannel(int ch) {
    zor::FormDevices* devices = Devices();
    return devices != nullptr ? devices->reader.ReadChannel(ch) : 0.0;
}

double CTestZorView::ReadBoardQueue(int port) {
    zor::FormDevices* devices = Devices();
    return devices != nullptr ? devices->reader.ReadBoardQueue(port) : 0.0;
}

void CTestZorView::ArmBoardPorts() {
    if (zor::FormDevices* devices = Devices()) devices->cycle.ArmBoardPorts();
}
