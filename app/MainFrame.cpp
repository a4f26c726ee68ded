#include "MainFrame.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QScrollArea>
#include <QStatusBar>

#include "ProgramIcon.h"
#include "WindowPlacement.h"

namespace {

constexpr char kPlacementGroup[] = "Settings";

// Keys of the accelerator table without a command. A focused edit claims its editing keys (copy, cut,
// paste, undo) before the table sees them; elsewhere the table takes them and nothing happens.
const QKeySequence kTakenKeys[] = {
    QKeySequence(Qt::CTRL | Qt::Key_Z),      QKeySequence(Qt::CTRL | Qt::Key_X),
    QKeySequence(Qt::SHIFT | Qt::Key_Delete), QKeySequence(Qt::CTRL | Qt::Key_C),
    QKeySequence(Qt::CTRL | Qt::Key_Insert),  QKeySequence(Qt::CTRL | Qt::Key_V),
    QKeySequence(Qt::SHIFT | Qt::Key_Insert), QKeySequence(Qt::Key_F6),
    QKeySequence(Qt::SHIFT | Qt::Key_F6),
};
// Undo in an edit, as the original platform's edit controls have it; Qt's edits take it so only on Windows.
const QKeySequence kAltUndo(Qt::ALT | Qt::Key_Backspace);

struct Command {
    QKeySequence keys;
    void (CMainFrame::*signal)();
};

// The first local file of a drop; whatever its name, it is offered to the record as a record file.
QString DroppedFile(const QMimeData* data) {
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) return url.toLocalFile();
    }
    return {};
}

bool IsDragEvent(QEvent::Type type) {
    return type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop;
}

}  // namespace

CMainFrame::CMainFrame(QWidget* view) : m_pView(view) {
    setWindowTitle(QStringLiteral("Zor"));
    setWindowIcon(zor::ProgramIcon());
    auto* scroller = new QScrollArea(this);
    // Not a Tab stop of its own (it would show no focus): Tab goes round the form's controls, and the
    // area scrolls to each one as it gets the focus.
    scroller->setFocusPolicy(Qt::NoFocus);
    scroller->setWidget(view);
    setCentralWidget(scroller);
    CreateMenu();
    CreateAccelerators();
    CreateStatusBar();
    LoadPlacement();
    qApp->installEventFilter(this);
}

CMainFrame::~CMainFrame() {
    qApp->removeEventFilter(this);
    SavePlacement();
}

void CMainFrame::CreateMenu() {
    QMenu* file = menuBar()->addMenu(tr("File(&F)"));
    // The review window looks at records beside the form; the form itself stays as it is.
    connect(file->addAction(tr("Review a Record File(&R)...")), &QAction::triggered, this, &CMainFrame::ReviewFile);
    connect(file->addAction(tr("Review the Live Record(&L)")), &QAction::triggered, this, &CMainFrame::ReviewLive);
    file->addSeparator();
    connect(file->addAction(tr("Exit(&X)")), &QAction::triggered, this, &QWidget::close);
    QMenu* help = menuBar()->addMenu(tr("Help(&H)"));
    connect(help->addAction(tr("Version Information Zor(&A)...")), &QAction::triggered, this, &CMainFrame::AppAbout);
}

// New, Open and Save act, also from an edit (edits claim none of them); the other keys of the table
// are taken and do nothing unless a focused edit claims them first (Qt asks the focus widget with a
// ShortcutOverride event before it looks at the shortcuts).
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
    auto* undo = new QAction(this);
    undo->setShortcut(kAltUndo);
    connect(undo, &QAction::triggered, this, [] {
        if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget()); edit && !edit->isReadOnly()) {
            edit->undo();
        }
    });
    addAction(undo);
}

void CMainFrame::CreateStatusBar() {
    // Status-bar messages are drawn as plain text; the panes are told so, as every label of the program is.
    m_stIdle = new QLabel(tr("Ready"), this);
    m_stIdle->setTextFormat(Qt::PlainText);
    statusBar()->addWidget(m_stIdle, 1);
    // The lock-key states are not portably readable, so the indicator panes show their names greyed.
    for (const char* indicator : {"CAP", "NUM", "SCRL"}) {
        auto* pane = new QLabel(QString::fromLatin1(indicator), this);
        pane->setObjectName(QString::fromLatin1(indicator));
        pane->setTextFormat(Qt::PlainText);
        pane->setFrameShape(QFrame::Panel);
        pane->setFrameShadow(QFrame::Sunken);
        pane->setEnabled(false);
        statusBar()->addPermanentWidget(pane);
    }
}

// The stored left and top place the window's outer corner (decorations included), as moving a window
// does; width and height are those of the window. Applied as stored, also when only part of it is on a
// screen; a rectangle on no screen at all (its monitor unplugged since, or no size) would open a window
// nobody can see or reach, so the first run's placement is taken instead.
void CMainFrame::LoadPlacement() {
    const QRect placement = zor::StoredPlacement(
        QLatin1String(kPlacementGroup),
        QRect(QPoint(kDefaultLeft, kDefaultTop), QSize(kDefaultRight - kDefaultLeft, kDefaultBottom - kDefaultTop)));
    move(placement.topLeft());
    resize(placement.size());
}

bool CMainFrame::IsNormal() const {
    return !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
}

// Window managers draw a maximised window with other decorations (often without borders), so the offset
// of the client area in the frame is only kept while the window is normal.
void CMainFrame::NoteNormalDecorations() {
    if (IsNormal() && isVisible()) m_normalDecorations = geometry().topLeft() - frameGeometry().topLeft();
}

// Platforms learn the decorations at different moments (with the window manager's move of the client
// area, or only when the window is first painted), so each of these events is a chance to take them.
bool CMainFrame::event(QEvent* event) {
    const bool handled = QMainWindow::event(event);
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Paint:
    case QEvent::WindowActivate: NoteNormalDecorations(); break;
    default: break;
    }
    return handled;
}

// Qt keeps the normal geometry of the client area; the frame's corner is that less the decorations the
// normal window had. Taking the maximised window's decorations instead moved the window by their
// difference at every close (one pixel right and down under openbox).
void CMainFrame::SavePlacement() {
    QRect normal(pos(), size());
    if (!IsNormal()) normal = QRect(normalGeometry().topLeft() - m_normalDecorations, normalGeometry().size());
    zor::StorePlacement(QLatin1String(kPlacementGroup), normal);
}

// A dropped file opens a record wherever on the window it lands: the edits would otherwise take the drop
// and type the file's path. Drops that carry no file (text dragged into an edit) go on as usual.
bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    if (!IsDragEvent(event->type()) || !acceptDrops()) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != this) return false;
    auto* drag = static_cast<QDropEvent*>(event);
    const QString path = DroppedFile(drag->mimeData());
    if (path.isEmpty()) return false;
    drag->acceptProposedAction();
    if (event->type() == QEvent::Drop) emit FileDropped(path);
    return true;
}
