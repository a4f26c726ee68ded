#include "WorkProgress.h"

#include <QCoreApplication>

#include <algorithm>

namespace zor {
namespace {

constexpr qint64 kShowAfterMilliseconds = 500;

}  // namespace

WorkProgress::WorkProgress(QWidget* owner, const QString& title, const QString& label)
    : m_dialog(label, QCoreApplication::translate("WorkProgress", "Cancel"), 0, 1, owner) {
    m_dialog.setWindowModality(Qt::WindowModal);
    m_dialog.setMinimumDuration(0);  // the delay is kept here, where the input is held back until it shows
    m_dialog.setAutoReset(false);
    m_dialog.setAutoClose(false);
    m_dialog.setWindowTitle(title);
    m_dialog.reset();
    m_dialog.hide();
    m_started.start();
}

// Until the dialog shows, the window repaints but takes no input, so no second command can start in the
// middle of this one; once it shows, its modality keeps the window's controls out of reach.
bool WorkProgress::Update(std::int64_t done, std::int64_t total) {
    if (m_dialog.wasCanceled()) return false;
    if (!m_dialog.isVisible() && m_started.elapsed() < kShowAfterMilliseconds) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return true;
    }
    if (!m_dialog.isVisible()) m_dialog.show();
    // The dialog counts in int: thousandths of the work.
    constexpr std::int64_t kSteps = 1000;
    m_dialog.setMaximum(static_cast<int>(kSteps));
    m_dialog.setValue(total > 0 ? static_cast<int>(std::min(done, total) * kSteps / total) : static_cast<int>(kSteps));
    QCoreApplication::processEvents();
    return !m_dialog.wasCanceled();
}

}  // namespace zor
