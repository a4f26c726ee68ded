/*
 * Runs database delivery beside the program and turns what its worker reports into status-bar
 * texts. The constructor reads the profile once and creates a worker only if that gives a usable
 * target; otherwise the timer stays stopped and the object idle. With a worker, a one-second timer
 * collects its notices and emits them as Notice. Finish ends this with one last bounded delivery.
 */
#include "BackgroundDelivery.h"

#include <QCoreApplication>

#include <chrono>

#include "DeliveryProfile.h"
#include "DeliveryWorker.h"

namespace {

// The status bar hears of delivery this often; the worker itself delivers every few seconds.
constexpr std::chrono::milliseconds kPollPeriod{1000};
// Closing the program waits this long at most for the last run to reach a database that answers.
constexpr std::chrono::seconds kLastDeliveryWait{5};

}  // namespace

BackgroundDelivery::BackgroundDelivery(const std::filesystem::path& journal, QObject* parent) : QObject(parent) {
    const zor::delivery::DeliverySetting setting = zor::delivery::DeliverySettingFromProfile();
    if (!setting.refusal.empty()) {
        // After the window's first paint, like any other status-bar text.
        QTimer::singleShot(0, this, [this, refusal = QString::fromStdString(setting.refusal)] {
            emit Notice(QCoreApplication::translate("Delivery", "Delivery to the database is off: %1.").arg(refusal));
        });
    }
    // An empty connection string with no refusal ends here silently: delivery is simply not set
    // up.
    if (setting.conninfo.empty()) return;
    zor::delivery::DeliveryTarget target;
    std::string error;
    if (!zor::delivery::MakeDeliveryTarget(setting.conninfo, setting.label, journal, &target, &error)) {
        // Deferred to the event loop because a signal emitted inside the constructor would come
        // before the creator can connect to Notice.
        QTimer::singleShot(0, this, [this, reason = QString::fromStdString(error)] {
            emit Notice(QCoreApplication::translate("Delivery", "Delivery to the database is off: the bench's id cannot be kept (%1).")
                            .arg(reason));
        });
        return;
    }
    m_worker = std::make_unique<zor::delivery::DeliveryWorker>(journal, std::move(target));
    m_poll.setInterval(kPollPeriod);
    connect(&m_poll, &QTimer::timeout, this, &BackgroundDelivery::Poll);
    m_poll.start();
}

// Defined here because unique_ptr needs the complete DeliveryWorker type to destroy it.
BackgroundDelivery::~BackgroundDelivery() = default;

void BackgroundDelivery::Finish() {
    // The timer stops before the worker goes, since Poll uses m_worker without a null check. A
    // second call finds no worker and does nothing.
    m_poll.stop();
    if (m_worker) m_worker->DeliverNow(kLastDeliveryWait);
    m_worker.reset();
}

QString BackgroundDelivery::BehindText(const QString& why, int retrySeconds) {
    return QCoreApplication::translate("Delivery",
                                       "Delivery to the database is behind: %1; trying again in %2 s. The run journal "
                                       "keeps every point meanwhile.")
        .arg(why)
        .arg(retrySeconds);
}

QString BackgroundDelivery::CaughtUpText() {
    return QCoreApplication::translate("Delivery", "Delivery to the database caught up.");
}

void BackgroundDelivery::Poll() {
    // Takes notices until None, so Behind followed by CaughtUp within one period emits both texts,
    // in that order, in a single tick.
    for (zor::delivery::DeliveryNotice notice = m_worker->TakeNotice();
         notice.kind != zor::delivery::DeliveryNotice::Kind::None; notice = m_worker->TakeNotice()) {
        emit Notice(notice.kind == zor::delivery::DeliveryNotice::Kind::Behind
                        ? BehindText(QString::fromStdString(notice.why), notice.retrySeconds)
                        : CaughtUpText());
    }
}
