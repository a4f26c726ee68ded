// The review window: a record file, a journal run or a snapshot of the live record, with zoom and pan that
// never hide a spike, a readout under the pointer, cursors A and B with each output's statistics between
// them, a second record laid over the first, and exports of the view (PNG, SVG) and of the points between
// the cursors (CSV). A window of its own beside the form, which it never changes.
#ifndef ZOR_MONITOR_REVIEW_REVIEWWINDOW_H
#define ZOR_MONITOR_REVIEW_REVIEWWINDOW_H

#include <QMainWindow>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "ReviewPainter.h"
#include "ReviewSources.h"

class QAction;
class QCheckBox;
class QLabel;
class QTableWidget;

namespace zor::review {

class ReviewPlot;

class ReviewWindow : public QMainWindow {
    Q_OBJECT

public:
    // live, when given, makes a snapshot of the program's record for "Review the Live Record".
    explicit ReviewWindow(std::function<std::unique_ptr<ReviewRecord>()> live = {}, QWidget* parent = nullptr);
    // Stores the window's place and size.
    ~ReviewWindow() override;

    // Each shows the file's (or the journal's) message and leaves the window as it was when it fails.
    bool OpenFile(const std::filesystem::path& path);
    bool OpenRun(std::int64_t id);
    void OpenLive();
    bool OverlayFile(const std::filesystem::path& path);
    bool OverlayRun(std::int64_t id);
    void SetOverlayOffset(double seconds);
    // The view as a picture of the plot's size (.svg: SVG, else PNG) and the points from A to B as CSV.
    bool ExportPicture(const QString& path);
    bool ExportCsv(const QString& path, bool header);

    const ReviewPicture& Picture() const { return m_picture; }
    ReviewPlot* Plot() const { return m_plot; }
    // The point a cursor stands on, when it is set.
    std::optional<std::int64_t> CursorPoint(bool b) const;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateMenus();
    QAction* AddAction(QMenu* menu, const QString& text, const QKeySequence& keys, const std::function<void()>& act);
    void CreateLegend(QWidget* strip);
    void Take(std::unique_ptr<ReviewRecord> record);
    bool TakeOverlay(std::unique_ptr<ReviewRecord> record);
    bool Refused(const QString& problem);
    void ShowSpan(const ViewSpan& span);
    void Redraw();
    void UpdateTitle();
    void UpdateLegend();
    // The table follows the record, the cursors and the outputs shown, never the span: a zoom or a pan
    // leaves it as it is (its pass over the points between A and B would cost more than the frame).
    void UpdateStatistics();
    void UpdateReadout(std::optional<double> time);
    void SetCursor(bool b);
    void MoveCursor(bool b, int points);
    double CursorTimeHere() const;
    void AskFile(bool overlay);
    void AskRun(bool overlay);
    void AskOffset();
    void AskSpan();
    void AskValues();
    void AskExport(const QString& filter, const QString& extension);
    void AskCsv();
    void LoadPlacement();
    void SavePlacement() const;

    std::function<std::unique_ptr<ReviewRecord>()> m_live;
    TwoCores m_cores;  // summarises a record a step behind its load
    std::unique_ptr<ReviewRecord> m_record;
    std::unique_ptr<ReviewRecord> m_overlay;
    ReviewPicture m_picture;
    std::optional<std::int64_t> m_cursor[2];  // the points A and B stand on
    bool m_lastCursorB = false;
    ReviewPlot* m_plot = nullptr;
    QCheckBox* m_legend[kChannelCount] = {};
    QTableWidget* m_statistics = nullptr;
    QLabel* m_span = nullptr;
    QLabel* m_readout = nullptr;
    QAction* m_logarithmic = nullptr;
    QAction* m_autoscale = nullptr;
    QAction* m_csvHeader = nullptr;
};

}  // namespace zor::review

#endif  // ZOR_MONITOR_REVIEW_REVIEWWINDOW_H
