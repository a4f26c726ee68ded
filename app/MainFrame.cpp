#include "MainFrame.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QScrollArea>
#include <QSettings>
#include <QStatusBar>

#include "Profile.h"
#include "ProgramIcon.h"
#include "RecordFile.h"

namespace {

constexpr char kPlacementGroup[] = "Settings";

// Keys the accelerator table takes without a command behind them: they must not reach the edits.
const QKeySequence kTakenKeys[] = {
    QKeySequence(Qt::CTRL | Qt::Key_Z),      QKeySequence(Qt::ALT | Qt::Key_Backspace),
    QKeySequence(Qt::CTRL | Qt::Key_X),      QKeySequence(Qt::SHIFT | Qt::Key_Delete),
    QKeySequence(Qt::CTRL | Qt::Key_C),      QKeySequence(Qt::CTRL | Qt::Key_Insert),
    QKeySequence(Qt::CTRL | Qt::Key_V),      QKeySequence(Qt::SHIFT | Qt::Key_Insert),
    QKeySequence(Qt::Key_F6),                QKeySequence(Qt::SHIFT | Qt::Key_F6),
};

struct Command {
    QKeySequence keys;
    void (CMainFrame::*signal)();
};

QString DroppedRecordFile(const QMimeData* data) {
    for (const QUrl& url : data->urls()) {
        const QString path = url.toLocalFile();
        if (path.endsWith(QLatin1String(zor::kRecordFileExtension), Qt::CaseInsensitive)) return path;
    }
    return {};
}

}  // namespace

CMainFrame::CMainFrame(QWidget* view) : m_pView(view) {
    setWindowTitle(QStringLiteral("Zor"));
    setWindowIcon(zor::ProgramIcon());
    auto* scroller = new QScrollArea(this);
    scroller->setWidget(view);
    setCentralWidget(scroller);
    CreateMenu();
    CreateAccelerators();
    CreateStatusBar();
    LoadPlacement();
}

CMainFrame::~CMainFrame() {
    qApp->removeEventFilter(this);
    SavePlacement();
}

void CMainFrame::CreateMenu() {
    QMenu* file = menuBar()->addMenu(tr("File(&F)"));
    connect(file->addAction(tr("Exit(&X)")), &QAction::triggered, this, &QWidget::close);
    QMenu* help = menuBar()->addMenu(tr("Help(&H)"));
    connect(help->addAction(tr("Version Information Zor(&A)...")), &QAction::triggered, this, &CMainFrame::AppAbout);
}

// New, Open and Save act; the other keys of the table are taken and do nothing. The event filter keeps
// the edits from claiming any of them first (an edit would otherwise copy or paste on Ctrl+C, Ctrl+V).
void CMainFrame::CreateAccelerators() {
    const Command commands[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_N), &CMainFrame::FileNew},
        {QKeySequence(Qt::CTRL | Qt::Key_O), &CMainFrame::FileOpen},
        {QKeySequence(Qt::CTRL | Qt::Key_S), &CMainFrame::FileSave},
    };
    for (const Command& command : commands) {
        auto* action = new QAction(this);
        action->setShortcut(command.keys);
        connect(action, &QAction::triggered, this, command.signal);
        addAction(action);
    }
    for (const QKeySequence& keys : kTakenKeys) {
        auto* action = new QAction(this);
        action->setShortcut(keys);
        addAction(action);
    }
    qApp->installEventFilter(this);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != this) return false;
    const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
    for (const QAction* action : actions()) {
        if (action->shortcut() == pressed) {
            event->ignore();  // not overridden: the accelerator gets the key
            return true;
        }
    }
    return false;
}

void CMainFrame::CreateStatusBar() {
    m_stIdle = new QLabel(tr("Ready"), this);
    statusBar()->addWidget(m_stIdle, 1);
    // The lock-key states are not portably readable, so the indicator panes show their names greyed.
    for (const char* indicator : {"CAP", "NUM", "SCRL"}) {
        auto* pane = new QLabel(QString::fromLatin1(indicator), this);
        pane->setObjectName(QString::fromLatin1(indicator));
        pane->setFrameShape(QFrame::Panel);
        pane->setFrameShadow(QFrame::Sunken);
        pane->setEnabled(false);
        statusBar()->addPermanentWidget(pane);
    }
}

// The stored left and top place the window's outer corner (decorations included), as moving a window
// does; width and height are those of the window. Applied as stored, even off every screen or with no size.
void CMainFrame::LoadPlacement() {
    QSettings profile(zor::kProfileOrganization, zor::kProfileApplication);
    profile.beginGroup(QLatin1String(kPlacementGroup));
    const int left = profile.value("left", kDefaultLeft).toInt();
    const int right = profile.value("right", kDefaultRight).toInt();
    const int top = profile.value("top", kDefaultTop).toInt();
    const int bottom = profile.value("bottom", kDefaultBottom).toInt();
    move(left, top);
    resize(right - left, bottom - top);
}

void CMainFrame::SavePlacement() {
    QRect normal(pos(), size());
    if (isMaximized() || isMinimized() || isFullScreen()) {
        const QPoint decorations = geometry().topLeft() - frameGeometry().topLeft();
        normal = QRect(normalGeometry().topLeft() - decorations, normalGeometry().size());
    }
    QSettings profile(zor::kProfileOrganization, zor::kProfileApplication);
    profile.beginGroup(QLatin1String(kPlacementGroup));
    profile.setValue("left", normal.left());
    profile.setValue("right", normal.left() + normal.width());
    profile.setValue("top", normal.top());
    profile.setValue("bottom", normal.top() + normal.height());
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedRecordFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
    const QString path = DroppedRecordFile(event->mimeData());
    if (path.isEmpty()) return;
    event->acceptProposedAction();
    emit FileDropped(path);
}
