// Progress of long file work done on the GUI thread in steps (a CSV export, a record file saved or opened,
// a run restored): the window keeps painting from the first step, and once the work has taken half a
// second a window-modal dialog shows how far it is and offers Cancel.
#ifndef ZOR_MONITOR_WORKPROGRESS_H
#define ZOR_MONITOR_WORKPROGRESS_H

#include <QElapsedTimer>
#include <QProgressDialog>
#include <QString>

#include <cstdint>

#include "StepProgress.h"

namespace zor {

class WorkProgress {
public:
    WorkProgress(QWidget* owner, const QString& title, const QString& label);
    // Between two steps; false once the operator has cancelled.
    bool Update(std::int64_t done, std::int64_t total);
    // Update, for work that tells its progress through a StepProgress; it lives as long as this.
    StepProgress Steps() {
        return [this](std::int64_t done, std::int64_t total) { return Update(done, total); };
    }

private:
    QProgressDialog m_dialog;
    QElapsedTimer m_started;
};

}  // namespace zor

#endif  // ZOR_MONITOR_WORKPROGRESS_H
