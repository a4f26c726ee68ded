#include "WorkProgress.h"

#include <QCoreApplication>

#include <algorithm>

namespace zor {
namespace {

constexpr qint64 kShowAfterMilliseconds = 500;
// The window paints at most this often while the work goes on: a frame of a display. Handling its events
// at every step cost work of a few milliseconds (a review's open of a full record: 16 steps in 7 ms) a
// tenth of its time.
constexpr qint64 kFrameMilliseconds = 16;

}  // namespace

WorkProgress::WorkProgress(QWidget* owner, const QString& title, const QString& label)
    : m_owner(owner), m_title(title), m_label(label) {
    m_started.start();
}

WorkProgress::~WorkProgress() = default;

// Until the dialog shows, the window repaints but takes no input, so no second command can start in the
// middle of this one; once it shows, its modality keeps the window's controls out of reach.
bool WorkProgress::Update(std::int64_t done, std::int64_t total) {
    if (m_dialog && m_dialog->wasCanceled()) return false;
    const qint64 elapsed = m_started.elapsed();
    if (!m_dialog && elapsed < kShowAfterMilliseconds) {
        if (elapsed - m_eventsAt >= kFrameMilliseconds) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            m_eventsAt = elapsed;
        }
        return true;
    }
    if (!m_dialog) {
        m_dialog = std::make_unique<QProgressDialog>(m_label, QCoreApplication::translate("WorkProgress", "Cancel"),
                                                     0, 1, m_owner);
        m_dialog->setWindowModality(Qt::WindowModal);
        m_dialog->setMinimumDuration(0);  // the delay is kept here, where the input is held back until it shows
        m_dialog->setAutoReset(false);
        m_dialog->setAutoClose(false);
        m_dialog->setWindowTitle(m_title);
        m_dialog->show();
    }
    // The dialog counts in int: thousandths of the work.
    constexpr std::int64_t kSteps = 1000;
    m_dialog->setMaximum(static_cast<int>(kSteps));
    m_dialog->setValue(total > 0 ? static_cast<int>(std::min(done, total) * kSteps / total) : static_cast<int>(kSteps));
    QCoreApplication::processEvents();
    m_eventsAt = elapsed;
    return !m_dialog->wasCanceled();
}

}  // namespace zor
