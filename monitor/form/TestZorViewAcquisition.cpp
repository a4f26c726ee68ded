// Start, Stop and the 100 ms tick. The core keeps the cycle and its schedule; the device thread reads the
// devices; the form locks and unlocks its controls, arms the single-shot timer after each tick's work for
// the wait the tick gives and shows what the tick reports.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "TestZorView.h"
#include "TestZorViewLabel.h"

// Start and Stop are taken at once: the window does not wait for an exchange in flight. Start's own
// exchanges (the board ports armed, the serials and voltages for the journal) come before its first tick.
void CTestZorView::OnBnClickedStart() {
    zor::FormDevices* devices = Devices();
    if (devices == nullptr) return;
    zor::AcquisitionCycle& cycle = devices->cycle;
    if (m_bRunning) {
        // Timer 1 stays armed: its last tick reads once more and stores nothing. A reading in flight
        // is that last tick.
        cycle.EndRun();
        m_timerExchangeWatch.stop();
        for (int port = 0; port < zor::kBoardPorts; ++port) {
            m_pDeviceLanes->Post(zor::kModuleChannels + port, [devices, port] { devices->cycle.SwitchLedOff(port); });
        }
        UnlockAfterRun();
        return;
    }
    if (cycle.BeginStart(m_edInterval->text().toStdString()) == zor::StartResult::IntervalRefused) {
        ShowInputError(IntervalRangeText());
        return;
    }
    ForgetRestoredChannels();
    const int generation = ++m_nRunGeneration;
    m_lossWatch = {};
    m_nNotAnsweringSaid = -1;
    KillTimer(kAcquisitionTimer);
    LockForRun();
    auto runDevices = std::make_shared<zor::RunDevices>();
    const zor::Presence presence = zor::PresenceOf(*this);
    const bool readDevices = cycle.ReadsRunDevices();
    const bool done = AwaitDevices(-1, [devices, runDevices, presence, readDevices] {
        devices->cycle.ArmBoardPorts();
        if (readDevices) *runDevices = devices->cycle.ReadRunDevices(presence);
    });
    // Stopped (or started again) while the ports were armed, or the window closed: that run never began.
    if (!done || m_bWindowClosed || generation != m_nRunGeneration || !m_bRunning) return;
    cycle.CompleteStart(*runDevices);
    m_timerExchangeWatch.start();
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
    if (nIDEvent == kAcquisitionTimer) ReadTick();
}

// Each present channel is read on its own lane; the tick takes what has answered when the last read
// answers or its deadline comes, whichever is first. The timer is armed again only after the tick's work,
// so ticks never overlap.
void CTestZorView::ReadTick() {
    if (m_bWindowClosed) return;
    zor::FormDevices* devices = Devices();
    if (devices == nullptr) return;
    const int generation = m_nRunGeneration;
    if (!devices->cycle.TickReads()) {
        KeepTick({}, generation);
        return;
    }
    m_nOpenTick = m_pTickReader->Begin(zor::PresenceOf(*this), [this, generation](std::uint64_t tick) {
        PostToGui([this, tick, generation] { TakeTickReadings(tick, generation); });
    });
    m_timerReadDeadline.start(zor::kTickReadDeadline);
}

void CTestZorView::TakeTickReadings(std::uint64_t tick, int generation) {
    if (tick == 0 || tick != m_nOpenTick) return;
    m_nOpenTick = 0;
    m_timerReadDeadline.stop();
    KeepTick(m_pTickReader->Take(), generation);
}

void CTestZorView::KeepTick(const zor::TickReadings& readings, int generation) {
    // A reading from before the last Start belongs to a run that is over.
    if (generation != m_nRunGeneration || m_bWindowClosed) return;
    zor::FormDevices* devices = Devices();
    if (devices == nullptr) return;
    const int point = m_doc.m_nCount;
    const zor::TickResult& result = devices->cycle.FinishTick(readings, LoadFormString(7).toStdString());
    if (m_bRunning && readings.taken) WatchDeviceAnswers(readings, point);
    ShowTick(result);
}

void CTestZorView::WatchDeviceAnswers(const zor::TickReadings& readings, int point) {
    const zor::LostDevice lost = m_lossWatch.Check(readings, *this, point);
    if (lost.channel >= 0) SayOutputNotAnswering(lost.channel);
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
    if (devices == nullptr) return 0.0;
    auto reading = std::make_shared<zor::ChannelReader::Reading>();
    if (!AwaitDevices(ch, [devices, reading, ch] { *reading = devices->reader.Take(ch); })) return 0.0;
    devices->reader.Note(ch, *reading);
    return reading->value;
}

double CTestZorView::ReadBoardQueue(int port) { return ReadChannel(zor::kModuleChannels + port); }

void CTestZorView::ArmBoardPorts() {
    if (zor::FormDevices* devices = Devices()) AwaitDevices(-1, [devices] { devices->cycle.ArmBoardPorts(); });
}
