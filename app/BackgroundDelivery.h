// Zor's delivery to the central database while it measures: the delivery thread, and what it says in the
// status bar (behind and why, caught up again). Nothing of it touches the form or the measurement.
#ifndef ZOR_APP_BACKGROUNDDELIVERY_H
#define ZOR_APP_BACKGROUNDDELIVERY_H

#include <QObject>
#include <QString>
#include <QTimer>

#include <filesystem>
#include <memory>

namespace zor::delivery {
class DeliveryWorker;
}

class BackgroundDelivery : public QObject {
    Q_OBJECT

public:
    // Starts delivering when the profile names a database; says in the status bar (Notice) why not when
    // the profile's connection string cannot be used.
    explicit BackgroundDelivery(const std::filesystem::path& journal, QObject* parent = nullptr);
    ~BackgroundDelivery() override;

    // Called once the journal has committed the last run: delivers it, waiting at most a few seconds.
    void Finish();

    static QString BehindText(const QString& why, int retrySeconds);
    static QString CaughtUpText();

signals:
    void Notice(const QString& text);

private:
    void Poll();

    std::unique_ptr<zor::delivery::DeliveryWorker> m_worker;
    QTimer m_poll;
};

#endif  // ZOR_APP_BACKGROUNDDELIVERY_H
