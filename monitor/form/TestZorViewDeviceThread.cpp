// The form and its device thread: every library call of the form is made there, in the order the
// handlers ask for them, so that the window never waits for a device. A handler that needs the answer
// waits for it with the window still answering; the tick only posts its reading and keeps what comes back.
#include <QCoreApplication>
#include <QEventLoop>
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
        // The thread's jobs use the old adapters until they are done.
        m_pDeviceThread.reset();
        m_pFormDevices = std::make_unique<zor::FormDevices>(m_devices, *this, m_doc);
        m_pDeviceThread = std::make_unique<zor::DeviceThread>();
        m_timerExchangeWatch.setInterval(kExchangeWatchMs);
        connect(&m_timerExchangeWatch, &QTimer::timeout, this, &CTestZorView::WatchExchangeInFlight,
                Qt::UniqueConnection);
    }
    // A run keeps the journal it started with.
    if (!m_bRunning && m_pFormDevices->cycle.GetRunLog() != m_devices.m_pRunLog) {
        m_pFormDevices->cycle.SetRunLog(m_devices.m_pRunLog);
    }
    return m_pFormDevices.get();
}

bool CTestZorView::AwaitDevices(int channel, std::function<void()> job) {
    struct Wait {
        std::atomic<bool> done{false};
    };
    auto wait = std::make_shared<Wait>();
    m_pDeviceThread->Post(channel, [this, wait, job = std::move(job)] {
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
        const int busy = m_pDeviceThread->Current().channel;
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
        if (shownWindow != nullptr && !shownWindow->isVisible()) break;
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

void CTestZorView::DrainDevices() {
    if (m_pDeviceThread) m_pDeviceThread->Drain();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

std::string CTestZorView::AskDevices(int channel, std::function<std::string(zor::FormDevices&)> query) {
    zor::FormDevices* devices = Devices();
    if (devices == nullptr) return {};
    auto answer = std::make_shared<std::string>();
    if (!AwaitDevices(channel, [devices, answer, query = std::move(query)] { *answer = query(*devices); })) return {};
    return *answer;
}

// A tick whose reading hangs brings no outcome for as long as it hangs; the exchange itself says so.
void CTestZorView::WatchExchangeInFlight() {
    if (!m_bRunning || !m_pDeviceThread) return;
    const zor::DeviceThread::Exchange exchange = m_pDeviceThread->Current();
    if (exchange.channel < 0) return;
    if (zor::DeviceThread::Clock::now() - exchange.since >= kNotAnsweringAfter) SayOutputNotAnswering(exchange.channel);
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
