/*
 * Keeps the reviewed record, a second one that may be laid over it, two cursors, and the picture
 * that the plot and the picture export draw from. Changes of view pass through ShowSpan, which
 * adjusts the wanted span to the records and outputs shown, and then Redraw, which hands the plot
 * a fresh copy of the picture. That picture only points into the records, so its pointers have to
 * follow whenever a record is exchanged. Loads finish before anything is replaced, so a failed one
 * leaves the window as it was. Cursors are kept as point numbers of the main record and become
 * times at each redraw.
 */
#include "ReviewWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QSplitter>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "AcquisitionCycle.h"
#include "ChannelColours.h"
#include "CsvWriter.h"
#include "CursorStats.h"
#include "GraphPainter.h"
#include "MonitorTexts.h"
#include "PlainMessageBox.h"
#include "RecordFile.h"
#include "SystemErrorText.h"
#include "WindowPlacement.h"
#include "ReviewPlot.h"
#include "WorkProgress.h"

namespace zor::review {
namespace {

constexpr char kPlacementGroup[] = "Review";
constexpr QRect kDefaultPlacement(40, 40, 1000, 700);
constexpr double kKeyZoom = 0.5;   // + and - halve and double the span shown
constexpr double kKeyPan = 0.25;   // the arrows move it by a quarter
constexpr int kPageCursorPoints = 10;

QString Number(double value) {
    // Points that a journal run lacks are not a number, and the tables and the readout show them
    // as a dash.
    if (std::isnan(value)) return QStringLiteral("–");
    return QString::number(value, 'g', 7);
}

QIcon SwatchOf(int ch) {
    QPixmap swatch(16, 4);
    swatch.fill(ChannelColour(kChannelColour[ch]));
    return QIcon(swatch);
}

}  // namespace

// The order matters: the legend, plot, labels and table have to exist before the Update calls at
// the end write to them. The handlers in the menus read the members only when they are triggered,
// so they may name actions that are made later.
ReviewWindow::ReviewWindow(std::function<std::unique_ptr<ReviewRecord>()> live, QWidget* parent)
    : QMainWindow(parent, Qt::Window), m_live(std::move(live)) {
    m_picture.cores = &m_cores;
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* strip = new QWidget(central);
    CreateLegend(strip);
    layout->addWidget(strip);
    auto* splitter = new QSplitter(Qt::Vertical, central);
    m_plot = new ReviewPlot(splitter);
    m_plot->setObjectName(QStringLiteral("plot"));
    auto* lower = new QWidget(splitter);
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    m_span = new QLabel(lower);
    m_span->setObjectName(QStringLiteral("cursorSpan"));
    m_span->setTextFormat(Qt::PlainText);
    lowerLayout->addWidget(m_span);
    m_statistics = new QTableWidget(lower);
    m_statistics->setObjectName(QStringLiteral("statistics"));
    m_statistics->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_statistics->verticalHeader()->setVisible(false);
    m_statistics->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    lowerLayout->addWidget(m_statistics);
    splitter->addWidget(m_plot);
    splitter->addWidget(lower);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);
    setCentralWidget(central);
    m_readout = new QLabel(this);
    m_readout->setObjectName(QStringLiteral("readout"));
    m_readout->setTextFormat(Qt::PlainText);
    statusBar()->addWidget(m_readout, 1);
    CreateMenus();
    connect(m_plot, &ReviewPlot::ZoomAt, this, [this](double time, double factor) {
        if (m_record) {
            ShowSpan(ZoomedAt(m_picture.span, time, factor, m_record->data.series.interval,
                              m_record->data.series.LastTime() - m_record->data.series.FirstTime()));
        }
    });
    connect(m_plot, &ReviewPlot::PanBy, this, [this](double fraction) {
        if (m_record) ShowSpan(Panned(m_picture.span, fraction));
    });
    connect(m_plot, &ReviewPlot::ShowTimes, this, [this](double from, double to) {
        if (m_record) ShowSpan(WithTimes(m_picture.span, from, to, m_record->data.series.interval));
    });
    connect(m_plot, &ReviewPlot::PointerMoved, this, &ReviewWindow::UpdateReadout);
    setAcceptDrops(true);
    // Matches the boxes that CreateLegend has already checked; those were set before their signal
    // was connected, so they did not write these flags themselves.
    std::fill(std::begin(m_picture.visible), std::end(m_picture.visible), true);
    UpdateTitle();
    UpdateLegend();
    UpdateStatistics();
    LoadPlacement();
    m_plot->setFocus();
}

// The widget part of the object is destroyed only after this body, so position, size and window
// state can still be read here.
ReviewWindow::~ReviewWindow() { SavePlacement(); }

QAction* ReviewWindow::AddAction(QMenu* menu, const QString& text, const QKeySequence& keys,
                                 const std::function<void()>& act) {
    QAction* action = menu->addAction(text);
    if (!keys.isEmpty()) action->setShortcut(keys);
    // The handlers take no argument, so the checked state that triggered carries is dropped, and
    // the checkable actions ask isChecked() instead. With this as context, the connection ends
    // with the window.
    connect(action, &QAction::triggered, this, act);
    return action;
}

void ReviewWindow::CreateMenus() {
    QMenu* file = menuBar()->addMenu(tr("File(&F)"));
    AddAction(file, tr("Open Record File(&O)..."), QKeySequence(Qt::CTRL | Qt::Key_O), [this] { AskFile(false); })
        ->setObjectName(QStringLiteral("openFile"));
    AddAction(file, tr("Open Journal Run(&R)..."), QKeySequence(Qt::CTRL | Qt::Key_R), [this] { AskRun(false); });
    // The entry is there only if the caller gave a source for the live record; this is settled
    // once, when the window is made.
    if (m_live) AddAction(file, tr("Review the Live Record(&L)"), QKeySequence(Qt::CTRL | Qt::Key_L), [this] { OpenLive(); });
    file->addSeparator();
    AddAction(file, tr("Lay a Record File Over(&V)..."), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O),
              [this] { AskFile(true); });
    AddAction(file, tr("Lay a Journal Run Over(&U)..."), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R),
              [this] { AskRun(true); });
    AddAction(file, tr("Time Offset of the Second Record(&T)..."), QKeySequence(Qt::CTRL | Qt::Key_T),
              [this] { AskOffset(); });
    // The plot's copy of the picture points at the freed series until Redraw replaces it. No paint
    // comes between the two, because paints wait for the event loop, so nothing that runs events
    // may be put before Redraw.
    AddAction(file, tr("Remove the Second Record(&M)"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M), [this] {
        m_overlay.reset();
        m_picture.overlay = nullptr;
        Redraw();
    });
    file->addSeparator();
    AddAction(file, tr("Export View as PNG(&P)..."), QKeySequence(Qt::CTRL | Qt::Key_E),
              [this] { AskExport(tr("PNG pictures (*.png)"), QStringLiteral(".png")); });
    AddAction(file, tr("Export View as SVG(&S)..."), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E),
              [this] { AskExport(tr("SVG pictures (*.svg)"), QStringLiteral(".svg")); });
    AddAction(file, tr("Export Points from A to B as CSV(&C)..."), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C),
              [this] { AskCsv(); });
    m_csvHeader = file->addAction(tr("CSV with a Header Line(&H)"));
    m_csvHeader->setCheckable(true);
    file->addSeparator();
    AddAction(file, tr("Close(&X)"), QKeySequence(Qt::CTRL | Qt::Key_W), [this] { close(); });

    QMenu* view = menuBar()->addMenu(tr("View(&V)"));
    const auto zoom = [this](double factor) {
        if (!m_record) return;
        const ViewSpan& span = m_picture.span;
        const std::optional<double> pointer = m_plot->PointerTime();
        // Keys zoom about the pointer when it is over the plot, otherwise about the middle: 15 s
        // for a span of 10 to 20 s. Zooming out uses 1 / 0.5 = 2, the inverse of zooming in.
        ShowSpan(ZoomedAt(span, pointer.value_or((span.timeFrom + span.timeTo) / 2), factor,
                          m_record->data.series.interval,
                          m_record->data.series.LastTime() - m_record->data.series.FirstTime()));
    };
    QAction* zoomIn = AddAction(view, tr("Zoom In(&I)"), QKeySequence(Qt::Key_Plus), [zoom] { zoom(kKeyZoom); });
    // setShortcuts replaces the key given to AddAction, so plus has to be in the list again. The
    // equals key is taken too, since on many keyboards it is plus without Shift.
    zoomIn->setShortcuts({QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal), QKeySequence(QKeySequence::ZoomIn)});
    QAction* zoomOut = AddAction(view, tr("Zoom Out(&O)"), QKeySequence(Qt::Key_Minus), [zoom] { zoom(1 / kKeyZoom); });
    zoomOut->setShortcuts({QKeySequence(Qt::Key_Minus), QKeySequence(QKeySequence::ZoomOut)});
    AddAction(view, tr("Fit All(&F)"), QKeySequence(Qt::Key_Home), [this] {
        if (m_record) ShowSpan(FitAll(m_picture.span, m_record->data, m_picture.overlay, m_picture.visible));
    });
    AddAction(view, tr("Pan Left(&L)"), QKeySequence(Qt::Key_Left), [this] {
        if (m_record) ShowSpan(Panned(m_picture.span, -kKeyPan));
    });
    AddAction(view, tr("Pan Right(&R)"), QKeySequence(Qt::Key_Right), [this] {
        if (m_record) ShowSpan(Panned(m_picture.span, kKeyPan));
    });
    AddAction(view, tr("Show Span(&G)..."), QKeySequence(Qt::CTRL | Qt::Key_G), [this] { AskSpan(); });
    view->addSeparator();
    m_logarithmic = AddAction(view, tr("Logarithmic Value Axis(&Y)"), QKeySequence(Qt::Key_L), [this] {
        ViewSpan span = m_picture.span;
        span.axis = m_logarithmic->isChecked() ? ValueAxis::Logarithmic : ValueAxis::Linear;
        // Fixed values may start at zero or below, which a logarithmic axis cannot show, so
        // changing the axis goes back to autoscale. setChecked does not emit triggered, so the
        // autoscale action's own handler does not run and the span is shown once.
        span.autoscale = true;
        m_autoscale->setChecked(true);
        if (m_record) ShowSpan(span);
    });
    m_logarithmic->setCheckable(true);
    m_autoscale = AddAction(view, tr("Autoscale Values(&A)"), QKeySequence(Qt::CTRL | Qt::Key_K), [this] {
        ViewSpan span = m_picture.span;
        span.autoscale = m_autoscale->isChecked();
        if (m_record) ShowSpan(span);
    });
    m_autoscale->setCheckable(true);
    m_autoscale->setChecked(true);
    AddAction(view, tr("Fixed Values(&X)..."), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V), [this] { AskValues(); });
    view->addSeparator();
    for (int ch = 0; ch < kChannelCount; ++ch) {
        AddAction(view, tr("Show or Hide Output %1").arg(ch + 1), QKeySequence(Qt::Key_1 + ch), [this, ch] {
            // Toggles the legend box rather than the flag in the picture, so that the box, the
            // flag and the statistics change together through the box's handler. The box of an
            // output the record lacks is disabled, and its key does nothing.
            if (m_legend[ch]->isEnabled()) m_legend[ch]->toggle();
        });
    }

    QMenu* cursors = menuBar()->addMenu(tr("Cursors(&C)"));
    AddAction(cursors, tr("Set A at the Pointer(&A)"), QKeySequence(Qt::Key_A), [this] { SetCursor(false); });
    AddAction(cursors, tr("Set B at the Pointer(&B)"), QKeySequence(Qt::Key_B), [this] { SetCursor(true); });
    AddAction(cursors, tr("Move the Last Cursor Left(&E)"), QKeySequence(Qt::SHIFT | Qt::Key_Left),
              [this] { MoveCursor(m_lastCursorB, -1); });
    AddAction(cursors, tr("Move the Last Cursor Right(&I)"), QKeySequence(Qt::SHIFT | Qt::Key_Right),
              [this] { MoveCursor(m_lastCursorB, 1); });
    AddAction(cursors, tr("Move the Last Cursor 10 Points Left"), QKeySequence(Qt::SHIFT | Qt::Key_PageUp),
              [this] { MoveCursor(m_lastCursorB, -kPageCursorPoints); });
    AddAction(cursors, tr("Move the Last Cursor 10 Points Right"), QKeySequence(Qt::SHIFT | Qt::Key_PageDown),
              [this] { MoveCursor(m_lastCursorB, kPageCursorPoints); });
    // The statistics need both cursors, so clearing them empties the table as well as taking the
    // marks off the plot.
    AddAction(cursors, tr("Clear Cursors(&C)"), QKeySequence(Qt::Key_Escape), [this] {
        m_cursor[0].reset();
        m_cursor[1].reset();
        UpdateStatistics();
        Redraw();
    });
}

void ReviewWindow::CreateLegend(QWidget* strip) {
    auto* layout = new QHBoxLayout(strip);
    layout->setContentsMargins(0, 0, 0, 0);
    for (int ch = 0; ch < kChannelCount; ++ch) {
        auto* entry = new QCheckBox(tr("Output %1").arg(ch + 1), strip);
        entry->setObjectName(QStringLiteral("legend%1").arg(ch + 1));
        entry->setIcon(SwatchOf(ch));
        // Checked before toggled is connected: the handler updates the statistics table, which the
        // constructor makes only after the legend.
        entry->setChecked(true);
        entry->setFocusPolicy(Qt::TabFocus);
        connect(entry, &QCheckBox::toggled, this, [this, ch](bool shown) {
            m_picture.visible[ch] = shown;
            UpdateStatistics();
            // The span is the same, but it goes through ShowSpan again because the adjustment
            // there is given the outputs shown, and these have just changed.
            if (m_record) ShowSpan(m_picture.span);
        });
        layout->addWidget(entry);
        m_legend[ch] = entry;
    }
    layout->addStretch(1);
}

// Returns false in every case, so a caller can report and fail in one statement. An empty problem
// means that the operator cancelled the load, and then no box appears.
bool ReviewWindow::Refused(const QString& problem) {
    if (!problem.isEmpty()) ExecMessageBox(QMessageBox::Warning, QStringLiteral("Zor"), problem, QMessageBox::Ok, this);
    return false;
}

// Makes record, which must not be null, the main one. The second record, the choice of outputs and
// the axis settings the fit starts from are not reset here.
void ReviewWindow::Take(std::unique_ptr<ReviewRecord> record) {
    // The old record is held until the end of the method: the plot's copy of the picture points
    // into it until Redraw has handed over the new pointers.
    std::unique_ptr<ReviewRecord> shown = std::exchange(m_record, std::move(record));
    m_picture.main = &m_record->data;
    m_picture.shaped = &m_record->shaped;
    // The cursors are point numbers of the old record and could lie past the end of the new one.
    // They are cleared before UpdateStatistics, which would read values at them.
    m_cursor[0].reset();
    m_cursor[1].reset();
    UpdateLegend();
    UpdateTitle();
    UpdateStatistics();
    m_picture.span = FitAll(m_picture.span, m_record->data, m_picture.overlay, m_picture.visible);
    Redraw();
    // Giving back a full record's memory takes the better part of a millisecond: the second core does it.
    ReviewRecord* const old = shown.release();
    // RunAside returns false when it does not take the job, and the record is then deleted here,
    // so exactly one of the two deletes runs.
    if (!m_cores.RunAside([old] { delete old; })) delete old;
}

bool ReviewWindow::OpenFile(const std::filesystem::path& path) {
    QString problem;
    WorkProgress progress(this, QStringLiteral("Zor"), tr("Opening %1").arg(RecordPathText(path)));
    // The load shapes its traces for the width and the span the plot has now. The second record's
    // series goes along because the fit to all times takes in both records, and other times would
    // make the shapes useless.
    FirstPicture first{m_picture.span, {}, PlotAreaOf(m_plot->size()).width()};
    if (m_picture.overlay != nullptr) first.overlay = m_picture.overlay->series;
    std::unique_ptr<ReviewRecord> record =
        LoadReviewFile(path, &problem, progress.Steps(), nullptr, nullptr, &m_cores, &first);
    if (!record) return Refused(problem);
    Take(std::move(record));
    return true;
}

bool ReviewWindow::OpenRun(std::int64_t id) {
    QString problem;
    WorkProgress progress(this, QStringLiteral("Zor"), tr("Reading run %1").arg(id));
    // Unlike a file, a run is read without the second core and without a first picture, so no
    // traces come ready shaped with it.
    std::unique_ptr<ReviewRecord> record = LoadReviewRun(id, &problem, progress.Steps());
    if (!record) return Refused(problem);
    Take(std::move(record));
    return true;
}

void ReviewWindow::OpenLive() {
    // The source has to return a record: Take reads it at once, without a test for null.
    if (m_live) Take(m_live());
}

// Expects a record whenever there is a main one. A null is passed only to get the refusal below,
// which returns before the record is touched.
bool ReviewWindow::TakeOverlay(std::unique_ptr<ReviewRecord> record) {
    if (!m_record) return Refused(tr("Open a record first; the second record is laid over it."));
    // A new second record takes over the offset of the one it replaces, so comparing several runs
    // at the same shift needs no new entry. After the second record has been removed, the offset
    // starts at 0 again.
    const double offset = m_overlay ? m_overlay->data.series.offset : 0.0;
    m_overlay = std::move(record);
    m_overlay->data.series.offset = offset;
    m_picture.overlay = &m_overlay->data;
    m_picture.overlayName = m_overlay->name;
    Redraw();
    return true;
}

bool ReviewWindow::OverlayFile(const std::filesystem::path& path) {
    // Refuses before the load, so the operator does not wait for a file that could not be shown.
    if (!m_record) return TakeOverlay(nullptr);
    QString problem;
    WorkProgress progress(this, QStringLiteral("Zor"), tr("Opening %1").arg(RecordPathText(path)));
    std::unique_ptr<ReviewRecord> record = LoadReviewFile(path, &problem, progress.Steps(), nullptr, nullptr, &m_cores);
    return record ? TakeOverlay(std::move(record)) : Refused(problem);
}

bool ReviewWindow::OverlayRun(std::int64_t id) {
    if (!m_record) return TakeOverlay(nullptr);
    QString problem;
    WorkProgress progress(this, QStringLiteral("Zor"), tr("Reading run %1").arg(id));
    std::unique_ptr<ReviewRecord> record = LoadReviewRun(id, &problem, progress.Steps());
    return record ? TakeOverlay(std::move(record)) : Refused(problem);
}

// Only the second record moves; the span shown and the cursors, which belong to the main record,
// stay where they are.
void ReviewWindow::SetOverlayOffset(double seconds) {
    if (!m_overlay) return;
    m_overlay->data.series.offset = seconds;
    Redraw();
}

// Needs a main record, which the callers test for. The values between which the plot is drawn can
// depend on the times, the records and the outputs shown, so a change of any of these comes
// through here and not straight to Redraw.
void ReviewWindow::ShowSpan(const ViewSpan& span) {
    m_picture.span = Showing(span, span.timeFrom, span.timeTo, m_record->data, m_picture.overlay, m_picture.visible);
    Redraw();
}

void ReviewWindow::Redraw() {
    for (int i = 0; i < 2; ++i) {
        Cursor& cursor = i == 0 ? m_picture.a : m_picture.b;
        cursor.set = m_record && m_cursor[i].has_value();
        // Worked out anew at each redraw, so that the point number stays the only place where a
        // cursor is kept. The time of a cursor that is not set keeps its last value and means
        // nothing.
        if (cursor.set) cursor.time = m_record->data.series.TimeOf(*m_cursor[i]);
    }
    m_plot->Show(m_picture);
    // A span that moves under a still pointer puts another point there, without any mouse event.
    // This has to follow Show, because PointerTime reads the span from the plot's own copy of the
    // picture.
    UpdateReadout(m_plot->PointerTime());
}

void ReviewWindow::UpdateTitle() {
    setWindowTitle(m_record ? tr("%1 - Zor Review").arg(m_record->name) : tr("Zor Review"));
}

void ReviewWindow::UpdateLegend() {
    for (int ch = 0; ch < kChannelCount; ++ch) {
        const bool present = m_record && m_record->data.series.Present(ch);
        m_legend[ch]->setEnabled(present);
        // Without a record the boxes are all shown but disabled; with one, the outputs it lacks
        // disappear. The check marks are not touched, so an output the operator hid stays hidden
        // when another record is opened.
        m_legend[ch]->setVisible(!m_record || present);
    }
}

std::optional<std::int64_t> ReviewWindow::CursorPoint(bool b) const { return m_cursor[b ? 1 : 0]; }

double ReviewWindow::CursorTimeHere() const {
    const ViewSpan& span = m_picture.span;
    // A cursor key works without the mouse as well: with the pointer off the plot, the cursor goes
    // to the middle of the span.
    return m_plot->PointerTime().value_or((span.timeFrom + span.timeTo) / 2);
}

void ReviewWindow::SetCursor(bool b) {
    // An empty record has no point to put a cursor on. MoveCursor and the statistics rely on this:
    // a cursor that is set means at least one point.
    if (!m_record || m_record->data.series.count == 0) return;
    m_cursor[b ? 1 : 0] = m_record->data.series.Nearest(CursorTimeHere());
    // The move keys ask for this when they are pressed, so they act on the cursor set last.
    m_lastCursorB = b;
    UpdateStatistics();
    Redraw();
}

void ReviewWindow::MoveCursor(bool b, int points) {
    std::optional<std::int64_t>& cursor = m_cursor[b ? 1 : 0];
    if (!m_record || !cursor) return;
    // Stops at the ends of the record: from point 995 of 1000, ten to the right gives 999 and not
    // 1005. The upper bound cannot fall below 0, since a cursor exists only on a record with
    // points.
    cursor = std::clamp<std::int64_t>(*cursor + points, 0, m_record->data.series.count - 1);
    UpdateStatistics();
    Redraw();
}

void ReviewWindow::UpdateStatistics() {
    const QStringList headers = {tr("Output"), tr("A [µA]"),  tr("B [µA]"),       tr("B - A [µA]"),   tr("Mean [µA]"),
                                 tr("Min [µA]"), tr("Max [µA]"), tr("Std dev [µA]"), tr("Charge [µC]"), tr("Points")};
    m_statistics->setColumnCount(static_cast<int>(headers.size()));
    m_statistics->setHorizontalHeaderLabels(headers);
    const bool both = m_record && m_cursor[0] && m_cursor[1];
    // One cursor alone bounds no range, so the table stays empty and the label tells what to do
    // next.
    if (!both) {
        m_statistics->setRowCount(0);
        m_span->setText(m_record ? tr("Set cursor A and B with the keys A and B at the pointer.") : QString());
        return;
    }
    const Series& series = m_record->data.series;
    const std::int64_t a = *m_cursor[0];
    const std::int64_t b = *m_cursor[1];
    m_span->setText(tr("A %1   B %2   Δt %3 s")
                        .arg(TimeText(series.TimeOf(a), 3), TimeText(series.TimeOf(b), 3),
                             QString::number(series.TimeOf(b) - series.TimeOf(a), 'g', 9)));
    // Hidden and missing outputs get no row, so a row number is not an output number; this list
    // leads from one to the other.
    std::vector<int> rows;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        if (series.Present(ch) && m_picture.visible[ch]) rows.push_back(ch);
    }
    m_statistics->setRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        const int ch = rows[static_cast<std::size_t>(row)];
        // StatsBetween is given the earlier point first, whichever cursor stands there.
        OutputStats stats = StatsBetween(series.values[ch], std::min(a, b), std::max(a, b), series.interval);
        if (a > b) {  // the statistics run from the earlier point; A and B stay where the operator put them
            // With A at point 80 (value 5) and B at point 20 (value 3), the statistics arrive as
            // 3, 5 and a difference of 2; the table then shows A 5, B 3 and B - A as -2. Mean,
            // charge and the others are those of the range and need no change.
            std::swap(stats.atA, stats.atB);
            stats.difference = -stats.difference;
        }
        // The cells stand in the order of the headers above; a column added to one list has to be
        // added to the other at the same place.
        const QString cells[] = {QString::number(ch + 1), Number(stats.atA),     Number(stats.atB),
                                 Number(stats.difference), Number(stats.mean),   Number(stats.minimum),
                                 Number(stats.maximum),    Number(stats.deviation), Number(stats.charge),
                                 QString::number(stats.points)};
        for (int column = 0; column < static_cast<int>(std::size(cells)); ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            if (column == 0) item->setIcon(SwatchOf(ch));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The table takes ownership of the item and deletes the one that stood in the cell
            // before.
            m_statistics->setItem(row, column, item);
        }
    }
}

void ReviewWindow::UpdateReadout(std::optional<double> time) {
    if (!m_record || !time || m_record->data.series.count == 0) {
        // clear() repaints even an empty label, and with it the status bar around it.
        if (!m_readout->text().isEmpty()) m_readout->clear();
        return;
    }
    const Series& series = m_record->data.series;
    // The readout gives the values of a stored point, not values interpolated at the pointer, and
    // the time shown is that point's too. Only the main record is read here.
    const std::int64_t k = series.Nearest(*time);
    QString text = tr("%1 (point %2)").arg(TimeText(series.TimeOf(k), 3)).arg(k);
    for (int ch = 0; ch < kChannelCount; ++ch) {
        if (!series.Present(ch) || !m_picture.visible[ch]) continue;
        text += QStringLiteral("   %1: %2 µA").arg(ch + 1).arg(Number(series.values[ch][k]));
    }
    m_readout->setText(text);
}

bool ReviewWindow::ExportPicture(const QString& path) {
    if (!m_record) return Refused(tr("There is no record to export."));
    QString problem;
    // Uses the same picture and size as the plot on screen, so the span, the cursors and the
    // hidden outputs carry over into the file.
    if (!WriteReviewPicture(path, m_plot->size(), m_picture, &problem)) {
        return Refused(QStringLiteral("%1\n%2").arg(QDir::toNativeSeparators(path), problem));
    }
    return true;
}

bool ReviewWindow::ExportCsv(const QString& path, bool header) {
    if (!m_record || !m_cursor[0] || !m_cursor[1]) return Refused(tr("Set cursors A and B first."));
    const Series& series = m_record->data.series;
    // Both ends are included and the cursors may stand in either order: A at 120 and B at 100 give
    // first 100, last 120 and 21 points.
    const std::int64_t first = std::min(*m_cursor[0], *m_cursor[1]);
    const std::int64_t last = std::max(*m_cursor[0], *m_cursor[1]);
    // The times are the export's, from the record's first point, as zor-cli export writes a record file.
    const std::vector<double> stamps = StampsAsStored(static_cast<int>(last + 1), series.interval);
    CsvPoints points;
    points.count = static_cast<int>(last - first + 1);
    for (int ch = 0; ch < kChannelCount; ++ch) {
        if (!series.Present(ch) || !m_picture.visible[ch]) continue;
        points.present[ch] = 1;
        // Values and times are not copied: both pointers start at the first exported point, so
        // stamps and the record have to outlive the write. For first 100 and last 120, stamps
        // holds 121 times, and the first one written is number 100.
        points.value[ch] = series.values[ch] + first;
        points.time[ch] = stamps.data() + first;
    }
    std::error_code reason;
    CsvLayout layout;
    layout.header = header;
    const CsvStatus status = WriteCsvFile(RecordPathFromQt(path), points, &reason, {}, layout);
    if (status != CsvStatus::Ok) {
        return Refused(WithSystemReason(QStringLiteral("%1\n%2").arg(QDir::toNativeSeparators(path), CsvProblemText(status)),
                                        reason));
    }
    return true;
}

void ReviewWindow::AskFile(bool overlay) {
    const QString path = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                      QStringLiteral("%1;;%2").arg(tr("Zor Files (*.kelzord)"), tr("All Files (*)")));
    if (path.isEmpty()) return;
    if (overlay) {
        // The result is not needed: a failure has already been told to the operator by Refused.
        OverlayFile(RecordPathFromQt(path));
    } else {
        OpenFile(RecordPathFromQt(path));
    }
}

void ReviewWindow::AskRun(bool overlay) {
    bool ok = false;
    // The dialog works with an int, so the numbers offered end at the largest int although the
    // journal's ids have 64 bits.
    const int id = QInputDialog::getInt(this, QStringLiteral("Zor"), tr("Run number (as zor-cli runs lists them):"), 1, 1,
                                        std::numeric_limits<int>::max(), 1, &ok);
    if (!ok) return;
    if (overlay) {
        OverlayRun(id);
    } else {
        OpenRun(id);
    }
}

void ReviewWindow::AskOffset() {
    if (!m_overlay) return;
    bool ok = false;
    // Starts from the present offset and takes three decimals, so an offset entered here is a
    // whole number of milliseconds.
    const double offset = QInputDialog::getDouble(this, QStringLiteral("Zor"),
                                                  tr("Time offset of the second record, seconds:"),
                                                  m_overlay->data.series.offset, -1e9, 1e9, 3, &ok);
    if (ok) SetOverlayOffset(offset);
}

void ReviewWindow::AskSpan() {
    if (!m_record) return;
    bool ok = false;
    const QString text = QInputDialog::getText(
        this, QStringLiteral("Zor"), tr("Span to show, from and to (seconds, m:ss or h:mm:ss), e.g. 0:10 0:20:"),
        QLineEdit::Normal,
        QStringLiteral("%1 %2").arg(TimeText(m_picture.span.timeFrom, 1), TimeText(m_picture.span.timeTo, 1)), &ok);
    if (!ok) return;
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    double from = 0.0;
    double to = 0.0;
    // The count is tested first, because parts[0] and parts[1] exist only if two were written.
    // Extra spaces do no harm, as empty parts are skipped.
    if (parts.size() != 2 || !TimeFromText(parts[0].toStdString(), &from) || !TimeFromText(parts[1].toStdString(), &to)) {
        Refused(tr("Write two times, such as 0:10 0:20."));
        return;
    }
    ShowSpan(WithTimes(m_picture.span, from, to, m_record->data.series.interval));
}

void ReviewWindow::AskValues() {
    if (!m_record) return;
    bool ok = false;
    const QString text = QInputDialog::getText(
        this, QStringLiteral("Zor"), tr("Values at the bottom and the top of the plot, µA:"), QLineEdit::Normal,
        QStringLiteral("%1 %2").arg(Number(m_picture.span.valueLow), Number(m_picture.span.valueHigh)), &ok);
    if (!ok) return;
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool lowOk = false;
    bool highOk = false;
    const double low = parts.size() == 2 ? parts[0].toDouble(&lowOk) : 0.0;
    const double high = parts.size() == 2 ? parts[1].toDouble(&highOk) : 0.0;
    const bool logarithmic = m_picture.span.axis == ValueAxis::Logarithmic;
    // Written as !(high > low) rather than high <= low, so that a value that is not a number is
    // refused too. On a logarithmic axis the lower value has to be above zero, and the upper one
    // then is as well.
    if (!lowOk || !highOk || !(high > low) || (logarithmic && !(low > 0.0))) {
        Refused(logarithmic ? tr("Write two positive values, the lower first.") : tr("Write two values, the lower first."));
        return;
    }
    ViewSpan span = m_picture.span;
    span.valueLow = low;
    span.valueHigh = high;
    span.autoscale = false;
    // The check mark and the flag in the span are kept apart, so both are set. setChecked does not
    // run the action's handler, which would show the span a second time without the new values.
    m_autoscale->setChecked(false);
    ShowSpan(span);
}

void ReviewWindow::AskExport(const QString& filter, const QString& extension) {
    if (!m_record) return;
    QString path = QFileDialog::getSaveFileName(this, QString(), QString(), filter);
    if (path.isEmpty()) return;
    // Case does not matter: "a.PNG" is kept, while "run.5" becomes "run.5.png".
    if (!path.endsWith(extension, Qt::CaseInsensitive)) path += extension;
    ExportPicture(path);
}

void ReviewWindow::AskCsv() {
    if (!m_record) return;
    QString path = QFileDialog::getSaveFileName(this, QString(), QString(), QString::fromLatin1(kCsvFilter));
    if (path.isEmpty()) return;
    if (!path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)) path += QLatin1String(".csv");
    ExportCsv(path, m_csvHeader->isChecked());
}

void ReviewWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Takes links of every kind at this stage; dropEvent looks for one that is a local file.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void ReviewWindow::dropEvent(QDropEvent* event) {
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            // Accepted before the load and whatever comes of it. When several files are dropped,
            // the first local one is opened and the rest are left.
            event->acceptProposedAction();
            OpenFile(RecordPathFromQt(url.toLocalFile()));
            return;
        }
    }
}

// Placed as the main window is; a rectangle too small to use (a profile edited by hand) is not taken either.
void ReviewWindow::LoadPlacement() {
    QRect placement = StoredPlacement(QLatin1String(kPlacementGroup), kDefaultPlacement);
    // One side too small discards the whole rectangle, position included: 100 by 700 at any place
    // becomes the default 1000 by 700 at 40, 40.
    if (placement.width() < 200 || placement.height() < 150) placement = kDefaultPlacement;
    move(placement.topLeft());
    resize(placement.size());
}

void ReviewWindow::SavePlacement() const {
    const bool normal = !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    // pos() and size() are what move() and resize() take back in LoadPlacement. For a maximized,
    // minimized or full-screen window they would store the wrong rectangle, so the one it returns
    // to is stored.
    StorePlacement(QLatin1String(kPlacementGroup), normal ? QRect(pos(), size()) : normalGeometry());
}

}  // namespace zor::review
