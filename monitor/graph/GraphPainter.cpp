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
#include <thread>
#include <vector>

#include "ClassicNumber.h"
#include "GraphGeometry.h"
#include "HugePageMemory.h"
#include "PixelColumns.h"
#include "TwoCores.h"

namespace zor {
namespace {

constexpr int kLabelPixelSize = 16;
constexpr int kAxisLabelIndent = 45;     // the axis numbers stand this far left of the plot
constexpr int kLowerLabelRise = 20;      // the lower number's cell starts this far above the plot bottom
constexpr int kElapsedLabelBack = 25;    // the elapsed time starts this far left of the trace end

struct PictureMemory {
    void* block;
    std::size_t bytes;
};

void FreePicture(void* info) {
    const auto* memory = static_cast<PictureMemory*>(info);
    UnmapHugePageMemory(memory->block, memory->bytes);
    delete memory;
}

// The picture's memory asks for huge pages: painting a new picture (the first one, the first after a
// resize) otherwise waits on a page fault for every 4 kB of it, which took longer than the painting.
QImage NewPicture(int width, int height) {
    const qsizetype bytesPerLine = qsizetype{width} * 4;
    const std::size_t bytes = static_cast<std::size_t>(bytesPerLine) * static_cast<std::size_t>(height);
    void* block = MapHugePageMemory(bytes);
    if (block != nullptr) {
        auto* memory = new PictureMemory{block, bytes};
        QImage picture(static_cast<uchar*>(block), width, height, bytesPerLine, QImage::Format_RGB32, FreePicture,
                       memory);
        if (!picture.isNull()) return picture;
        FreePicture(memory);  // a refused image does not call its clean-up
    }
    return QImage(width, height, QImage::Format_RGB32);
}

void PrepareImage(QImage& image, int width, int height) {
    if (image.width() != width || image.height() != height || image.format() != QImage::Format_RGB32) {
        image = NewPicture(width, height);
    }
    image.setDevicePixelRatio(1.0);  // painted in device pixels; the ratio is set when the picture is done
}

// A rectangle as the original drew it with the default pen and brush: an outline lying inside the
// rectangle, whose right and bottom edges are exclusive, around a white interior; the outline is one
// logical pixel, border device pixels. Two fills give exactly those pixels; a stroked QPainter::drawRect
// would need its own off-by-one reasoning.
void DrawBorderedRect(QPainter& painter, int left, int top, int right, int bottom, int border) {
    const QRect outer(std::min(left, right), std::min(top, bottom), std::abs(right - left),
                      std::abs(bottom - top));
    if (outer.isEmpty()) return;
    painter.fillRect(outer, Qt::black);
    const QRect inner = outer.adjusted(border, border, -border, -border);
    if (!inner.isEmpty()) painter.fillRect(inner, Qt::white);
}

// Labels are laid out in logical pixels and drawn at the pixel ratio, inside the frame's outline: the
// stand-in face has a taller cell than the original's 16 pixels, and the elapsed time under the plot would
// otherwise break the frame's bottom line.
class LabelPainter {
public:
    LabelPainter(QPainter& painter, const GraphLayout& layout) : m_painter(painter) {
        m_painter.save();
        const QRect frame(0, 0, layout.width, layout.height);
        m_painter.setClipRect(frame.adjusted(layout.border, layout.border, -layout.border, -layout.border));
        m_painter.scale(layout.ratio, layout.ratio);
        m_painter.setFont(GraphLabelFont());
    }
    ~LabelPainter() { m_painter.restore(); }
    LabelPainter(const LabelPainter&) = delete;
    LabelPainter& operator=(const LabelPainter&) = delete;

    // Text as the original wrote it: black on an opaque white background that fills the text cell
    // (advance by font height), the cell's top-left corner at origin.
    void Draw(QPoint origin, const std::string& text) {
        const QString label = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
        const QFontMetrics metrics = m_painter.fontMetrics();
        m_painter.fillRect(QRect(origin, QSize(metrics.horizontalAdvance(label), metrics.height())), Qt::white);
        m_painter.setPen(Qt::black);
        m_painter.drawText(origin.x(), origin.y() + metrics.ascent(), label);
    }

private:
    QPainter& m_painter;
};

void DrawAxisLabels(QPainter& painter, const GraphScene& scene, const GraphLayout& layout) {
    const PlotRect plot = PlotRectOf(scene.width, scene.height);
    const double topValue = scene.currentMode ? scene.upper : scene.magnification;
    const double bottomValue = scene.currentMode ? scene.lower : 1.0;
    const int x = plot.left - kAxisLabelIndent;
    LabelPainter labels(painter, layout);
    labels.Draw(QPoint(x, plot.top), FormatFixed(topValue, 2, 4));
    labels.Draw(QPoint(x, plot.bottom - kLowerLabelRise), FormatFixed(bottomValue, 2, 4));
}

// Square caps (Qt's default) put both end pixels of every segment on the picture whichever way it runs,
// so a vertical segment covers exactly the closed range of rows between its ends; the column drawing
// relies on that. One device pixel wide at every ratio.
QPen TracePen(std::uint32_t colour) {
    QPen pen(ChannelColour(colour));
    pen.setWidth(1);
    pen.setCapStyle(Qt::SquareCap);
    return pen;
}

void DrawEverySegment(QPainter& painter, const double* values, int count, const PlotRect& plot,
                      const ColumnMap& map, const RowScale& scale) {
    QPoint previous(plot.left + ColumnOf(0, map), RowOf(values[0], scale));
    for (int k = 1; k < count; ++k) {
        const QPoint next(plot.left + ColumnOf(k, map), RowOf(values[k], scale));
        painter.drawLine(previous, next);
        previous = next;
    }
}

// A channel's points reduced to pixel columns, ready to draw.
struct ChannelColumns {
    int ch = 0;
    RowScale scale;
    PointBlocks* blocks = nullptr;
    std::vector<ColumnRows> columns;
};

// Whether the segment from column's last point to next's first lies wholly in the two columns' runs of
// rows: along one row into the neighbouring column it covers only its two end pixels (as a vertical one
// covers its closed range of rows), and each lies in its column's run when the run is filled here. Qt's
// line drawing costs far more per segment than the check; a full record's columns are joined along one
// row often.
bool CoveredByRuns(const ColumnRows& column, const ColumnRows& next) {
    const bool filled = column.several && column.minRow < column.maxRow && next.several && next.minRow < next.maxRow;
    return filled && next.offset == column.offset + 1 && next.first == column.last;
}

// The segments between points of one column are vertical and together cover exactly the rows from the
// column's lowest to its highest point, so one vertical line draws the same pixels. The segment from a
// column's last point to the next column's first point is the very segment EverySegment draws, across
// the empty columns between them if there are any. A column holding a single point has no segment of its
// own.
void DrawColumns(QPainter& painter, const PixelColumns& pixels, QRgb colour, const std::vector<ColumnRows>& columns,
                 const PlotRect& plot, std::vector<QLine>& lines) {
    lines.clear();
    const std::size_t occupied = columns.size();
    for (std::size_t c = 0; c < occupied; ++c) {
        const ColumnRows& column = columns[c];
        const int x = plot.left + column.offset;
        if (column.several && column.minRow < column.maxRow) {
            pixels.Fill(x, column.minRow, column.maxRow, colour);
        } else if (column.several) {
            lines.emplace_back(x, column.minRow, x, column.maxRow);  // one pixel: Qt decides whether
        }
        if (c + 1 < occupied) {
            const ColumnRows& next = columns[c + 1];
            if (!CoveredByRuns(column, next)) lines.emplace_back(x, column.last, plot.left + next.offset, next.first);
        }
    }
    painter.drawLines(lines.data(), static_cast<int>(lines.size()));
}

// Below this many points a channel's reduction costs less than handing it to the helper.
constexpr int kPointsWorthTwoCores = 1 << 17;

// Whether the reductions read the points of at least two channels: the first drawing since the summaries
// were made anew (a full redraw) or one without summaries. A drawing of a run reads a few points per
// column and stays on one core.
bool WorthTwoCores(const std::vector<ChannelColumns>& channels, int count) {
    if (count < kPointsWorthTwoCores || std::thread::hardware_concurrency() < 2) return false;
    const auto readsAll = [](const ChannelColumns& channel) {
        return channel.blocks == nullptr || !channel.blocks->HasColumns();
    };
    return std::count_if(channels.begin(), channels.end(), readsAll) >= 2;
}

// The channels' columns are reduced, on two cores where that pays, and drawn in the channels' order after
// what lies under them (drawn meanwhile, while the helper starts reading).
template <typename Under>
void DrawPerColumn(QPainter& painter, const PixelColumns& pixels, const GraphScene& scene, const PlotRect& plot,
                   const ColumnMap& map, std::vector<ChannelColumns>& channels, TwoCores* cores, Under&& under) {
    std::vector<QLine> lines;
    const auto reduce = [&](int i) {
        ChannelColumns& channel = channels[static_cast<std::size_t>(i)];
        ReduceToColumns(scene.values[channel.ch], scene.count, map, channel.scale, channel.blocks, channel.columns);
    };
    const auto draw = [&](int i) {
        const ChannelColumns& channel = channels[static_cast<std::size_t>(i)];
        painter.setPen(TracePen(scene.colour[channel.ch]));
        DrawColumns(painter, pixels, ChannelColour(scene.colour[channel.ch]).rgb(), channel.columns, plot, lines);
    };
    const int count = static_cast<int>(channels.size());
    if (WorthTwoCores(channels, scene.count)) {
        if (cores != nullptr) {
            cores->MakeAndUseInOrder(count, reduce, draw, under);
        } else {
            TwoCores own;
            own.MakeAndUseInOrder(count, reduce, draw, under);
        }
        return;
    }
    under();
    for (int i = 0; i < count; ++i) {
        reduce(i);
        draw(i);
    }
}

// Higher channels are drawn over lower ones, and all of them over what under() draws. Returns whether any
// channel was drawn.
template <typename Under>
bool DrawTraces(QPainter& painter, const PixelColumns& pixels, const GraphScene& scene, const GraphLayout& layout,
                TraceMethod method, SceneBlocks* blocks, Under&& under) {
    bool anyChannel = false;
    const PlotRect& plot = layout.plot;
    const ColumnMap map = ColumnMapOf(scene.count, plot.Width(), layout.logicalPlotWidth);
    // Without a plot width there is nothing to share between a column's points.
    const bool perColumn = method == TraceMethod::PerColumn && map.columns > 0;
    std::vector<ChannelColumns> channels;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        if (!scene.present[ch] || scene.values[ch] == nullptr) continue;
        anyChannel = true;
        if (scene.count < 2) continue;
        const RowScale scale = RowScaleOf(scene, ch, plot);
        channels.push_back({ch, scale, blocks != nullptr ? blocks->Of(scene, ch) : nullptr, {}});
    }
    if (perColumn) {
        DrawPerColumn(painter, pixels, scene, plot, map, channels, blocks != nullptr ? &blocks->Cores() : nullptr,
                      under);
        return anyChannel;
    }
    under();
    for (const ChannelColumns& channel : channels) {
        painter.setPen(TracePen(scene.colour[channel.ch]));
        DrawEverySegment(painter, scene.values[channel.ch], scene.count, plot, map, channel.scale);
    }
    return anyChannel;
}

// Drawn once, after every trace: the original drew it after every line, and only the copy under the last
// point of the last channel stayed readable.
void DrawElapsedLabel(QPainter& painter, const GraphScene& scene, const GraphLayout& layout) {
    const PlotRect plot = PlotRectOf(scene.width, scene.height);
    const int traceEnd = scene.count < plot.Width() ? plot.left + scene.count - 1 : plot.right;
    LabelPainter labels(painter, layout);
    labels.Draw(QPoint(traceEnd - kElapsedLabelBack, plot.bottom), FormatFixed(scene.elapsed, 0) + " ");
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

void RenderGraph(QImage& image, const GraphScene& scene, TraceMethod method, SceneBlocks* blocks) {
    const GraphLayout layout = LayoutOf(scene.width, scene.height, scene.pixelRatio);
    if (scene.width <= 0 || scene.height <= 0 || layout.width <= 0 || layout.height <= 0) {
        image = QImage();
        return;
    }
    PrepareImage(image, layout.width, layout.height);
    const PixelColumns pixels(image);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        const PlotRect& plot = layout.plot;
        const auto frameAndAxis = [&] {
            DrawBorderedRect(painter, 0, 0, layout.width, layout.height, layout.border);
            DrawBorderedRect(painter, plot.left, plot.top, plot.right, plot.bottom, layout.border);
            DrawAxisLabels(painter, scene, layout);
        };
        const bool anyChannel = DrawTraces(painter, pixels, scene, layout, method, blocks, frameAndAxis);
        if (scene.currentMode && scene.count >= 2 && anyChannel) DrawElapsedLabel(painter, scene, layout);
    }
    image.setDevicePixelRatio(layout.ratio);
}

}  // namespace zor
