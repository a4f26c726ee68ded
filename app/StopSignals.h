// SIGTERM, SIGHUP and SIGINT (a logout, a shutdown, a closed terminal, kill, Ctrl+C in the starting
// shell) taken on the GUI thread, where the program can end as its close box ends it. The handler only
// writes the signal's number to a socket pair, which is all a handler may safely do; a notifier on the
// other end reports it from the event loop.
#ifndef ZOR_APP_STOPSIGNALS_H
#define ZOR_APP_STOPSIGNALS_H

#include <QObject>

class QSocketNotifier;

namespace zor {

class StopSignals : public QObject {
    Q_OBJECT

public:
    // One at a time in a process. The handlers stay in place until it goes, so a repeated signal (timeout
    // sends one to the program and one to its group) never ends the program while it closes.
    explicit StopSignals(QObject* parent = nullptr);
    // Gives the signals their default actions back.
    ~StopSignals() override;
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // False when the socket pair could not be made; the signals then keep their default actions.
    bool IsCatching() const { return m_notifier != nullptr; }

signals:
    // Once per signal received, on the thread that made this object.
    void Received(int signal);

private:
    void Drain();

    QSocketNotifier* m_notifier = nullptr;
};

}  // namespace zor

#endif  // ZOR_APP_STOPSIGNALS_H
