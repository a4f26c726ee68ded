#include "GraphPainter.h"

#include <QFontMetrics>
#include <QLine>
#include <QPainter>
#include <QPen>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "ClassicNumber.h"
#include "GraphGeometry.h"

namespace zor {
namespace {

constexpr int kLabelPixelSize = 16;
constexpr int kAxisLabelIndent = 45;     // the axis numbers stand this far left of the plot
constexpr int kLowerLabelRise = 20;      // the lower number's cell starts this far above the plot bottom
constexpr int kElapsedLabelBack = 25;    // the elapsed time starts this far left of the trace end

void PrepareImage(QImage& image, int width, int height) {
    if (image.width() != width || image.height() != height || image.format() != QImage::Format_RGB32) {
        image = QImage(width, height, QImage::Format_RGB32);
    }
}

// A rectangle as the original drew it with the default pen and brush: a 1 px black outline lying inside
// the rectangle, whose right and bottom edges are exclusive, around a white interior. Two fills give
// exactly those pixels; a stroked QPainter::drawRect would need its own off-by-one reasoning.
void DrawBorderedRect(QPainter& painter, int left, int top, int right, int bottom) {
    const QRect outer(std::min(left, right), std::min(top, bottom), std::abs(right - left),
                      std::abs(bottom - top));
    if (outer.isEmpty()) return;
    painter.fillRect(outer, Qt::black);
    const QRect inner = outer.adjusted(1, 1, -1, -1);
    if (!inner.isEmpty()) painter.fillRect(inner, Qt::white);
}

// Text as the original wrote it: black on an opaque white background that fills the text cell (advance
// by font height), the cell's top-left corner at origin.
// The stand-in face has a taller cell than the original's 16 pixels, so a label is kept inside the frame:
// the elapsed time under the plot would otherwise break the frame's bottom line.
void DrawLabel(QPainter& painter, QPoint origin, const std::string& text) {
    const QString label = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    const QFontMetrics metrics = painter.fontMetrics();
    painter.save();
    const QRect frame(0, 0, painter.device()->width(), painter.device()->height());
    painter.setClipRect(frame.adjusted(1, 1, -1, -1));
    painter.fillRect(QRect(origin, QSize(metrics.horizontalAdvance(label), metrics.height())), Qt::white);
    painter.setPen(Qt::black);
    painter.drawText(origin.x(), origin.y() + metrics.ascent(), label);
    painter.restore();
}

void DrawAxisLabels(QPainter& painter, const GraphScene& scene, const PlotRect& plot) {
    const double topValue = scene.currentMode ? scene.upper : scene.magnification;
    const double bottomValue = scene.currentMode ? scene.lower : 1.0;
    const int x = plot.left - kAxisLabelIndent;
    DrawLabel(painter, QPoint(x, plot.top), FormatFixed(topValue, 2, 4));
    DrawLabel(painter, QPoint(x, plot.bottom - kLowerLabelRise), FormatFixed(bottomValue, 2, 4));
}

// Square caps (Qt's default) put both end pixels of every segment on the picture whichever way it runs,
// so a vertical segment covers exactly the closed range of rows between its ends; the column drawing
// relies on that.
QPen TracePen(std::uint32_t colour) {
    QPen pen(ChannelColour(colour));
    pen.setWidth(1);
    pen.setCapStyle(Qt::SquareCap);
    return pen;
}

void DrawEverySegment(QPainter& painter, const double* values, int count, const PlotRect& plot,
                      const RowScale& scale) {
    const int width = plot.Width();
    QPoint previous(plot.left, RowOf(values[0], scale));
    for (int k = 1; k < count; ++k) {
        const QPoint next(plot.left + ColumnOffset(k, count, width), RowOf(values[k], scale));
        painter.drawLine(previous, next);
        previous = next;
    }
}

// The segments between points of one column are vertical and together cover exactly the rows from the
// column's lowest to its highest point, so one vertical line draws the same pixels. The segment from a
// column's last point to the next column's first point is the very segment EverySegment draws. A column
// holding a single point has no segment of its own.
struct ColumnScratch {
    std::vector<ColumnRows> columns;
    std::vector<QLine> lines;
};

void DrawPerColumn(QPainter& painter, const double* values, int count, const PlotRect& plot,
                   const RowScale& scale, ColumnScratch& scratch) {
    const int width = plot.Width();
    if (OccupiedColumns(count, width) == 0) {
        DrawEverySegment(painter, values, count, plot, scale);  // no plot width: nothing to share
        return;
    }
    ReduceToColumns(values, count, width, scale, scratch.columns);
    scratch.lines.clear();
    const std::size_t occupied = scratch.columns.size();
    for (std::size_t c = 0; c < occupied; ++c) {
        const ColumnRows& column = scratch.columns[c];
        const int x = plot.left + static_cast<int>(c);
        if (column.several) scratch.lines.emplace_back(x, column.minRow, x, column.maxRow);
        if (c + 1 < occupied) scratch.lines.emplace_back(x, column.last, x + 1, scratch.columns[c + 1].first);
    }
    painter.drawLines(scratch.lines.data(), static_cast<int>(scratch.lines.size()));
}

// Higher channels are drawn over lower ones. Returns whether any channel was drawn.
bool DrawTraces(QPainter& painter, const GraphScene& scene, const PlotRect& plot, TraceMethod method) {
    ColumnScratch scratch;
    bool anyChannel = false;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        if (!scene.present[ch] || scene.values[ch] == nullptr) continue;
        anyChannel = true;
        if (scene.count < 2) continue;
        painter.setPen(TracePen(scene.colour[ch]));
        const RowScale scale = RowScaleOf(scene, ch, plot);
        if (method == TraceMethod::EverySegment) {
            DrawEverySegment(painter, scene.values[ch], scene.count, plot, scale);
        } else {
            DrawPerColumn(painter, scene.values[ch], scene.count, plot, scale, scratch);
        }
    }
    return anyChannel;
}

// Drawn once, after every trace: the original drew it after every line, and only the copy under the last
// point of the last channel stayed readable.
void DrawElapsedLabel(QPainter& painter, const GraphScene& scene, const PlotRect& plot) {
    const int traceEnd = scene.count < plot.Width() ? plot.left + scene.count - 1 : plot.right;
    DrawLabel(painter, QPoint(traceEnd - kElapsedLabelBack, plot.bottom), FormatFixed(scene.elapsed, 0) + " ");
}

}  // namespace

QFont GraphLabelFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans CJK")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(kLabelPixelSize);
    return font;
}

QColor ChannelColour(std::uint32_t colour) {
    return QColor(static_cast<int>(colour & 0xFFu), static_cast<int>((colour >> 8) & 0xFFu),
                  static_cast<int>((colour >> 16) & 0xFFu));
}

void RenderGraph(QImage& image, const GraphScene& scene, TraceMethod method) {
    if (scene.width <= 0 || scene.height <= 0) {
        image = QImage();
        return;
    }
    PrepareImage(image, scene.width, scene.height);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const PlotRect plot = PlotRectOf(scene.width, scene.height);
    DrawBorderedRect(painter, 0, 0, scene.width, scene.height);
    DrawBorderedRect(painter, plot.left, plot.top, plot.right, plot.bottom);
    painter.setFont(GraphLabelFont());
    DrawAxisLabels(painter, scene, plot);
    const bool anyChannel = DrawTraces(painter, scene, plot, method);
    if (scene.currentMode && scene.count >= 2 && anyChannel) DrawElapsedLabel(painter, scene, plot);
}

}  // namespace zor
