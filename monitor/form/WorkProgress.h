// Progress of long file work done on the GUI thread in steps (a CSV export, a record file saved or opened,
// a run restored): the window keeps painting, once a frame at most, and once the work has taken half a
// second a window-modal dialog shows how far it is and offers Cancel.
#ifndef ZOR_MONITOR_WORKPROGRESS_H
#define ZOR_MONITOR_WORKPROGRESS_H

#include <QElapsedTimer>
#include <QProgressDialog>
#include <QString>

#include <cstdint>
#include <memory>

#include "StepProgress.h"

namespace zor {

class WorkProgress {
public:
    WorkProgress(QWidget* owner, const QString& title, const QString& label);
    ~WorkProgress();
    // Between two steps; false once the operator has cancelled.
    bool Update(std::int64_t done, std::int64_t total);
    // Update, for work that tells its progress through a StepProgress; it lives as long as this.
    StepProgress Steps() {
        return [this](std::int64_t done, std::int64_t total) { return Update(done, total); };
    }

private:
    QWidget* m_owner;
    QString m_title;
    QString m_label;
    // Made when it shows: most work ends well before, and making and dropping the dialog cost a full
    // record's opening in the review window a twentieth of its time.
    std::unique_ptr<QProgressDialog> m_dialog;
    QElapsedTimer m_started;
    qint64 m_eventsAt = 0;  // milliseconds from the start when the window last handled its events
};

}  // namespace zor

#endif  // ZOR_MONITOR_WORKPROGRESS_H
