// The form and its device lanes: every library call of the form is made there, each device's in the order
// the handlers ask for them, so that the window never waits for a device. A handler that needs the answer
// waits for it with the window still answering, and ends there when the window closes; the tick only posts
// its reads and keeps what has come back by its deadline.
#include <QCoreApplication>
#include <QEventLoop>
#include <QEvent>
#include <QTimer>

#include <atomic>
#include <chrono>

#include "TestZorView.h"

namespace {
// How long a device action may wait before the status bar says what it waits for: a device that answers
// at its usual pace is done long before.
constexpr int kWaitNoticeMs = 150;
// An exchange held this long during a run belongs to a device that does not answer (ten ticks, the rule of
// the lost-device watch).
constexpr auto kNotAnsweringAfter = std::chrono::milliseconds(zor::DeviceLossWatch::kSilentTicks * 100);
constexpr int kExchangeWatchMs = 200;
}  // namespace

zor::FormDevices* CTestZorView::Devices() {
    if (m_devices.m_pZorCtrl == nullptr || m_devices.m_pPdaCtrl == nullptr) return nullptr;
    if (!m_pFormDevices || !m_pFormDevices->MadeFor(m_devices)) {
        // The lanes' jobs use the old adapters until they are done.
        m_pDeviceLanes.reset();
        m_pTickReader.reset();
        m_nOpenTick = 0;
        m_pFormDevices = std::make_unique<zor::FormDevices>(m_devices, *this, m_doc);
        m_pDeviceLanes = std::make_unique<zor::DeviceLanes>();
        m_pTickReader = std::make_unique<zor::TickReader>(*m_pDeviceLanes, m_pFormDevices->reader);
        m_timerExchangeWatch.setInterval(kExchangeWatchMs);
        connect(&m_timerExchangeWatch, &QTimer::timeout, this, &CTestZorView::WatchExchangeInFlight,
                Qt::UniqueConnection);
        if (window() != this) window()->installEventFilter(this);
    }
    // A run keeps the journal it started with.
    if (!m_bRunning && m_pFormDevices->cycle.GetRunLog() != m_devices.m_pRunLog) {
        m_pFormDevices->cycle.SetRunLog(m_devices.m_pRunLog);
    }
    return m_pFormDevices.get();
}

bool CTestZorView::AwaitDevices(int channel, std::function<void()> job) {
    if (m_bWindowClosed) return false;
    struct Wait {
        std::atomic<bool> done{false};
    };
    auto wait = std::make_shared<Wait>();
    m_pDeviceLanes->Post(channel, [this, wait, job = std::move(job)] {
        job();
        wait->done.store(true);
        // Wakes the waiting loop below.
        PostToGui([] {});
    });
    if (wait->done.load()) return true;

    QString noticeShown;
    QTimer notice;
    notice.setSingleShot(true);
    connect(&notice, &QTimer::timeout, this, [this, channel, &noticeShown] {
        const int busy = m_pDeviceLanes->Current().channel;
        const int waitedFor = busy >= 0 ? busy : channel;
        if (waitedFor < 0) return;
        noticeShown = WaitingForOutputText(waitedFor + 1);
        emit StatusText(noticeShown);
    });
    notice.start(kWaitNoticeMs);
    // Closing the window ends the wait at once: the program ends without waiting for the answer here.
    QWidget* const shownWindow = window()->isVisible() ? window() : nullptr;
    while (!wait->done.load()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (m_bWindowClosed || (shownWindow != nullptr && !shownWindow->isVisible())) return false;
    }
    // Cleared unless something else has been said since.
    if (!noticeShown.isEmpty() && m_lastStatusText == noticeShown) emit StatusText(QString());
    return wait->done.load();
}

void CTestZorView::PostToGui(std::function<void()> job) {
    {
        const std::lock_guard lock(m_guiJobsMutex);
        m_guiJobs.push_back(std::move(job));
    }
    // Dropped with the form if it is gone; the jobs go with it.
    QMetaObject::invokeMethod(this, "RunGuiJobs", Qt::QueuedConnection);
}

void CTestZorView::RunGuiJobs() {
    std::function<void()> job;
    {
        const std::lock_guard lock(m_guiJobsMutex);
        if (m_guiJobs.empty()) return;
        job = std::move(m_guiJobs.front());
        m_guiJobs.pop_front();
    }
    job();
}

// Closing the window ends the form's work at once: a handler waiting for a device ends there (nothing
// of its result is shown or used, no run starts), and the run takes no further tick, so the program ends
// once the event loop is back, within the bound of the exchanges still in flight. The run stays as it is
// for the program's end to close it in the journal.
void CTestZorView::WindowClosing() {
    m_bWindowClosed = true;
    if (m_pFormDevices) m_pFormDevices->gate.Refuse();
    m_timerAcquisition.stop();
    m_timerReadDeadline.stop();
    m_timerExchangeWatch.stop();
    m_nOpenTick = 0;
}

bool CTestZorView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window() && event->type() == QEvent::Close) WindowClosing();
    return QWidget::eventFilter(watched, event);
}

void CTestZorView::DrainDevices() {
    if (m_pDeviceLanes) m_pDeviceLanes->Drain();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

std::string CTestZorView::AskDevices(int channel, std::function<std::string(zor::FormDevices&)> query) {
    zor::FormDevices* devices = Devices();
    if (devices == nullptr) return {};
    auto answer = std::make_shared<std::string>();
    if (!AwaitDevices(channel, [devices, answer, query = std::move(query)] { *answer = query(*devices); })) return {};
    return *answer;
}

// An exchange held this long is named whether or not a tick is waiting for it (a reference reading, a
// channel's information).
void CTestZorView::WatchExchangeInFlight() {
    if (!m_bRunning || !m_pDeviceLanes) return;
    const zor::DeviceLanes::Exchange exchange = m_pDeviceLanes->Current();
    if (exchange.channel < 0) return;
    if (zor::DeviceLanes::Clock::now() - exchange.since >= kNotAnsweringAfter) SayOutputNotAnswering(exchange.channel);
}

// Once for each channel that stops answering; said again if another one follows.
void CTestZorView::SayOutputNotAnswering(int ch) {
    if (ch == m_nNotAnsweringSaid) return;
    m_nNotAnsweringSaid = ch;
    emit StatusText(OutputNotAnsweringText(ch + 1));
}

QString CTestZorView::WaitingForOutputText(int output) {
    return tr("Waiting for output %1 to answer ...").arg(output);
}

QString CTestZorView::OutputNotAnsweringText(int output) {
    return tr("Output %1 does not answer; the measurement goes on.").arg(output);
}
