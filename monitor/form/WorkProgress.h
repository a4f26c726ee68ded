// Progress of long file work done on the GUI thread in steps (a CSV export of a full record): the window
// keeps painting from the first step, and once the work has taken half a second a window-modal dialog
// shows how far it is and offers Cancel.
#ifndef ZOR_MONITOR_WORKPROGRESS_H
#define ZOR_MONITOR_WORKPROGRESS_H

#include <QElapsedTimer>
#include <QProgressDialog>
#include <QString>

namespace zor {

class WorkProgress {
public:
    WorkProgress(QWidget* owner, const QString& title, const QString& label);
    // Between two steps; false once the operator has cancelled.
    bool Update(int done, int total);

private:
    QProgressDialog m_dialog;
    QElapsedTimer m_started;
};

}  // namespace zor

#endif  // ZOR_MONITOR_WORKPROGRESS_H
