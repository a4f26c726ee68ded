#include "ReviewPainter.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHash>
#include <QLineF>
#include <QPaintEngine>
#include <QPainter>
#include <QPen>
#include <QRegion>
#include <QStaticText>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "ChannelColours.h"
#include "GraphPainter.h"
#include "PixelColumns.h"
#include "RecordFile.h"
#include "SafeFile.h"
#include "SystemErrorText.h"
#include "TraceShape.h"
#include "VectorState.h"

namespace zor::review {
namespace {

constexpr int kTextPixels = 12;
constexpr int kLegendHeight = 22;
constexpr int kLeftMargin = 64;
constexpr int kRightMargin = 16;
constexpr int kTopMargin = kLegendHeight + 10;
constexpr int kBottomMargin = 34;
constexpr int kTickLength = 4;
constexpr int kMarkerColumns = 4;  // points get a mark of their own once they lie this far apart
// A row far outside the plot draws the same as one just outside it; QPainter takes coordinates in a
// limited range, so rows are kept within this many plot heights of it.
constexpr double kRowReach = 4.0;

const QColor kGridColour(0xE4, 0xE4, 0xE4);
const QColor kAxisColour(0x40, 0x40, 0x40);
const QColor kSpanShade(0xEE, 0xF2, 0xFA);

QString Tr(const char* text) { return QCoreApplication::translate("ReviewPainter", text); }

QFont TextFont() {
    QFont font = GraphLabelFont();
    font.setPixelSize(kTextPixels);
    return font;
}

// A label's text laid out once: shaping a text (finding its glyphs and their places) was most of drawing
// it, and the axes' and the legend's labels come back from picture to picture; drawing the axes and the
// legend took half as long as drawing eight traces over a full record. Kept per drawing thread, for the
// font the picture is drawn in.
struct Label {
    QStaticText text;
    int advance = 0;  // as QFontMetrics::horizontalAdvance gives it
};

const Label& LabelOf(const QString& text, const QFont& font) {
    constexpr qsizetype kKeptLabels = 512;
    thread_local QFont laidOutIn;
    thread_local QHash<QString, Label> labels;
    if (font != laidOutIn || labels.size() >= kKeptLabels) {
        labels.clear();
        laidOutIn = font;
    }
    auto kept = labels.find(text);
    if (kept == labels.end()) {
        Label label{QStaticText(text), QFontMetrics(font).horizontalAdvance(text)};
        label.text.setTextFormat(Qt::PlainText);
        label.text.prepare(QTransform(), font);
        kept = labels.insert(text, label);
    }
    return *kept;
}

// Draws text with its baseline's left end at baseline, as QPainter::drawText(QPointF, QString) does.
void DrawLabel(QPainter& painter, const QPointF& baseline, const Label& label) {
    const QFontMetricsF metrics(painter.font());
    painter.drawStaticText(QPointF(baseline.x(), baseline.y() - metrics.ascent()), label.text);
}

// Steps of the time axis, seconds: the ones a clock reads well.
constexpr double kTimeSteps[] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30,
                                 60, 120, 300, 600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400};

double TimeStep(double duration, int width) {
    const double wanted = duration / std::max(1, width / 110);
    for (double step : kTimeSteps) {
        if (step >= wanted) return step;
    }
    return std::ceil(wanted / 86400.0) * 86400.0;
}

// 1, 2 or 5 times a power of ten, about one step per minimum pixels.
double ValueStep(double span, int pixels, int minimum) {
    const double wanted = span / std::max(1, pixels / minimum);
    const double power = std::pow(10.0, std::floor(std::log10(wanted)));
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (factor * power >= wanted) return factor * power;
    }
    return 10.0 * power;
}

int DecimalsOf(double step) { return std::max(0, static_cast<int>(std::ceil(-std::log10(step) - 1e-9))); }

class Plot {
public:
    Plot(QPainter& painter, const QRect& area, const ViewSpan& span) : m_painter(painter), m_area(area), m_span(span) {}

    double X(double time) const {
        return m_area.left() + (time - m_span.timeFrom) / m_span.Duration() * m_area.width();
    }
    double ColumnX(double column) const { return m_area.left() + column; }
    double Y(double value) const {
        double fraction = AxisFraction(m_span, value);
        fraction = std::clamp(fraction, -kRowReach, 1.0 + kRowReach);  // also takes minus infinity
        return m_area.top() + (1.0 - fraction) * m_area.height();
    }
    const QRect& Area() const { return m_area; }
    QPainter& Painter() { return m_painter; }
    const ViewSpan& Span() const { return m_span; }

private:
    QPainter& m_painter;
    QRect m_area;
    ViewSpan m_span;
};

// An axis's grid lines, ticks and labels, each kind drawn at once: a pen change and a call per line cost
// more than the lines. No mark of one kind lies over a mark of another.
struct AxisMarks {
    std::vector<QLineF> grid;
    std::vector<QLineF> ticks;
    std::vector<std::pair<QPointF, Label>> labels;  // at their baselines' left ends

    void Draw(QPainter& painter) const {
        painter.setPen(kGridColour);
        painter.drawLines(grid.data(), static_cast<int>(grid.size()));
        painter.setPen(kAxisColour);
        painter.drawLines(ticks.data(), static_cast<int>(ticks.size()));
        for (const auto& [baseline, label] : labels) DrawLabel(painter, baseline, label);
    }
};

void DrawTimeAxis(Plot& plot) {
    QPainter& painter = plot.Painter();
    const QRect& area = plot.Area();
    const ViewSpan& span = plot.Span();
    const double step = TimeStep(span.Duration(), area.width());
    const int decimals = step < 1.0 ? DecimalsOf(step) : 0;
    const QFontMetrics metrics(painter.font());
    AxisMarks marks;
    for (double t = std::ceil(span.timeFrom / step) * step; t <= span.timeTo + step * 1e-9; t += step) {
        const double x = std::round(plot.X(t)) + 0.5;
        marks.grid.emplace_back(x, area.top(), x, area.bottom());
        marks.ticks.emplace_back(x, area.bottom(), x, area.bottom() + kTickLength);
        const Label& label = LabelOf(TimeText(std::fabs(t) < step * 1e-6 ? 0.0 : t, decimals), painter.font());
        marks.labels.emplace_back(QPointF(x - label.advance / 2.0, area.bottom() + kTickLength + metrics.ascent() + 2),
                                  label);
    }
    marks.Draw(painter);
}

void AddValueMark(Plot& plot, double value, const QString& text, AxisMarks& marks) {
    const QRect& area = plot.Area();
    const double y = std::round(plot.Y(value)) + 0.5;
    marks.grid.emplace_back(area.left(), y, area.right(), y);
    marks.ticks.emplace_back(area.left() - kTickLength, y, area.left(), y);
    const QFontMetrics metrics(plot.Painter().font());
    const Label& label = LabelOf(text, plot.Painter().font());
    marks.labels.emplace_back(QPointF(area.left() - kTickLength - 3 - label.advance, y + metrics.ascent() / 2.0 - 1),
                              label);
}

void DrawValueAxis(Plot& plot) {
    const ViewSpan& span = plot.Span();
    const QRect& area = plot.Area();
    AxisMarks marks;
    if (span.axis == ValueAxis::Logarithmic) {
        const int first = static_cast<int>(std::ceil(std::log10(span.valueLow) - 1e-9));
        const int last = static_cast<int>(std::floor(std::log10(span.valueHigh) + 1e-9));
        const int every = std::max(1, (last - first + 1) / std::max(1, area.height() / 30));
        for (int decade = first; decade <= last; decade += every) {
            const double value = std::pow(10.0, decade);
            AddValueMark(plot, value, QString::number(value, 'g', 6), marks);
        }
    } else {
        const double step = ValueStep(span.valueHigh - span.valueLow, area.height(), 40);
        const int decimals = DecimalsOf(step);
        for (double v = std::ceil(span.valueLow / step) * step; v <= span.valueHigh + step * 1e-9; v += step) {
            AddValueMark(plot, v, QString::number(std::fabs(v) < step * 1e-6 ? 0.0 : v, 'f', decimals), marks);
        }
    }
    marks.Draw(plot.Painter());
}

bool Finite(double value) { return std::isfinite(value); }

// A far-out trace's vertical runs are written straight into an RGB32 image, as the form's graph does: a
// picture's own image, or the window's memory a widget paints into. Only where the painter draws without
// a transform other than a widget's place, and only within what it may change; a picture drawn elsewhere
// (an SVG, a screen of another scale) keeps its lines.
std::optional<PixelColumns> ImagePixels(QPainter& painter, const QRect& clip) {
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine != nullptr ? engine->paintDevice() : nullptr;
    if (device == nullptr || device->devType() != QInternal::Image || !painter.transform().isIdentity()) return {};
    auto* image = static_cast<QImage*>(device);
    if (image->format() != QImage::Format_RGB32 || image->devicePixelRatio() != 1.0) return {};
    const QTransform& toDevice = painter.deviceTransform();
    const QPoint origin(static_cast<int>(toDevice.dx()), static_cast<int>(toDevice.dy()));
    if (toDevice.type() > QTransform::TxTranslate || origin.x() != toDevice.dx() || origin.y() != toDevice.dy()) {
        return {};
    }
    QRect allowed = clip.translated(origin);
    const QRegion system = engine->systemClip();
    if (!system.isEmpty()) {
        if (system.rectCount() != 1) return {};
        allowed &= system.boundingRect();
    }
    return PixelColumns(*image, allowed, origin);
}

int RowOf(double y) { return static_cast<int>(std::floor(y)); }

// The columns of a far-out trace into an image: each column's run of rows filled directly, and of the
// lines joining one column's last point to the next one's first only those that leave the two runs.
void FillColumns(Plot& plot, const PixelColumns& pixels, const TraceShape& shape, std::vector<QLineF>& lines) {
    ClearUpperVectorState();  // after the painter's own drawing
    const QRgb colour = plot.Painter().pen().color().rgb();
    double previousX = shape.hasBefore ? plot.ColumnX(shape.before.x) : 0.0;
    double previous = shape.hasBefore ? shape.before.value : std::nan("");
    int previousTop = 1;  // the previous column's run, empty until there is one
    int previousBottom = 0;
    for (const TraceColumn& column : shape.columns) {
        const int x = static_cast<int>(plot.ColumnX(column.column));
        int top = 1;
        int bottom = 0;
        if (column.range.HasFinite()) {
            top = RowOf(plot.Y(column.range.high));
            bottom = RowOf(plot.Y(column.range.low));
            pixels.Fill(x, std::min(top, bottom), std::max(top, bottom), colour);
        }
        if (Finite(previous) && Finite(column.first)) {
            const double fromY = plot.Y(previous);
            const double toY = plot.Y(column.first);
            const int low = std::min(RowOf(fromY), RowOf(toY));
            const int high = std::max(RowOf(fromY), RowOf(toY));
            const bool inRuns = static_cast<int>(previousX) == x - 1 && previousTop <= low && high <= previousBottom &&
                                top <= low && high <= bottom;
            if (!inRuns) lines.emplace_back(previousX, fromY, x + 0.5, toY);
        }
        previousX = x + 0.5;
        previous = column.last;
        previousTop = top;
        previousBottom = bottom;
    }
    if (shape.hasAfter && Finite(previous) && Finite(shape.after.value)) {
        lines.emplace_back(previousX, plot.Y(previous), plot.ColumnX(shape.after.x), plot.Y(shape.after.value));
    }
    plot.Painter().drawLines(lines.data(), static_cast<int>(lines.size()));
}

void DrawShape(Plot& plot, const TraceShape& shape, std::vector<QLineF>& lines) {
    lines.clear();
    if (shape.byPoint) {
        const std::vector<TracePoint>& points = shape.points;
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
            if (Finite(points[i].value) && Finite(points[i + 1].value)) {
                lines.emplace_back(plot.ColumnX(points[i].x), plot.Y(points[i].value), plot.ColumnX(points[i + 1].x),
                                   plot.Y(points[i + 1].value));
            }
        }
        plot.Painter().drawLines(lines.data(), static_cast<int>(lines.size()));
        const bool marked = points.size() >= 2 && points[1].x - points[0].x >= kMarkerColumns;
        if (points.size() == 1 || marked) {
            // A lone point has no line to show it; points far apart are marked so they can be told apart
            // from the lines between them.
            for (const TracePoint& point : points) {
                if (!Finite(point.value)) continue;
                plot.Painter().drawRect(QRectF(plot.ColumnX(point.x) - 1.5, plot.Y(point.value) - 1.5, 3, 3));
            }
        }
        return;
    }
    const std::vector<TraceColumn>& columns = shape.columns;
    if (columns.empty()) return;
    const std::optional<PixelColumns> pixels = ImagePixels(plot.Painter(), plot.Area());
    if (pixels && plot.Painter().pen().style() == Qt::SolidLine) {
        FillColumns(plot, *pixels, shape, lines);
        return;
    }
    double previousX = shape.hasBefore ? plot.ColumnX(shape.before.x) : 0.0;
    double previous = shape.hasBefore ? shape.before.value : std::nan("");
    for (const TraceColumn& column : columns) {
        const double x = plot.ColumnX(column.column) + 0.5;
        if (Finite(previous) && Finite(column.first)) {
            lines.emplace_back(previousX, plot.Y(previous), x, plot.Y(column.first));
        }
        if (column.range.HasFinite()) {
            lines.emplace_back(x, plot.Y(column.range.low), x, plot.Y(column.range.high));
        }
        previousX = x;
        previous = column.last;
    }
    if (shape.hasAfter && Finite(previous) && Finite(shape.after.value)) {
        lines.emplace_back(previousX, plot.Y(previous), plot.ColumnX(shape.after.x), plot.Y(shape.after.value));
    }
    plot.Painter().drawLines(lines.data(), static_cast<int>(lines.size()));
}

// The traces are shaped apart, each from its own output's points and summaries, and drawn in the outputs'
// order; a full record's first picture reads some ten thousand columns' ends from memory, unless its load
// shaped them ahead (ready).
void DrawTraces(Plot& plot, SummarisedSeries& record, const bool (&visible)[kChannelCount], Qt::PenStyle style,
                TwoCores* cores, const ShapedTraces* ready = nullptr) {
    QPainter& painter = plot.Painter();
    const double from = plot.Span().timeFrom;
    const double to = plot.Span().timeTo;
    const int width = plot.Area().width();
    // Kept from picture to picture by the thread that draws: shaped on the second core and dropped here,
    // a picture's half megabyte of columns went back to the system at each frame, which costs a flush of
    // both cores' address translations.
    // (A lambda that names a thread_local reads the instance of the thread that runs it: the helper is
    // handed the drawing thread's own.)
    thread_local TraceShape keptShapes[kChannelCount];
    thread_local std::vector<QLineF> lines;
    TraceShape* const kept = keptShapes;
    int drawn[kChannelCount];
    const TraceShape* shapes[kChannelCount];
    int count = 0;
    int toShape = 0;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        if (!visible[ch] || !record.series.Present(ch)) continue;
        drawn[count] = ch;
        shapes[count] = ready != nullptr ? ready->For(ch, from, to, width) : nullptr;
        if (shapes[count] == nullptr) {
            shapes[count] = &kept[count];
            ++toShape;
        }
        ++count;
    }
    const auto shape = [&](int i) {
        if (shapes[i] == &kept[i]) ShapeTrace(record, drawn[i], from, to, width, kept[i]);
    };
    const auto draw = [&](int i) {
        const QColor colour = ChannelColour(kChannelColour[drawn[i]]);
        QPen pen(colour, 1, style);
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.setBrush(colour);
        DrawShape(plot, *shapes[i], lines);
    };
    if (cores != nullptr && toShape > 0) {
        cores->MakeAndUseInOrder(count, shape, draw);
    } else {
        for (int i = 0; i < count; ++i) {
            shape(i);
            draw(i);
        }
    }
    painter.setBrush(Qt::NoBrush);
}

void DrawCursorBand(Plot& plot, const ReviewPicture& picture) {
    if (!picture.a.set || !picture.b.set) return;
    const QRect& area = plot.Area();
    const double left = std::max<double>(area.left(), std::min(plot.X(picture.a.time), plot.X(picture.b.time)));
    const double right = std::min<double>(area.right() + 1, std::max(plot.X(picture.a.time), plot.X(picture.b.time)));
    if (right > left) plot.Painter().fillRect(QRectF(left, area.top(), right - left, area.height()), kSpanShade);
}

void DrawCursor(Plot& plot, const Cursor& cursor, const QString& name) {
    if (!cursor.set) return;
    const QRect& area = plot.Area();
    const double x = std::round(plot.X(cursor.time)) + 0.5;
    if (x < area.left() || x > area.right() + 1) return;
    QPainter& painter = plot.Painter();
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    painter.drawLine(QLineF(x, area.top(), x, area.bottom()));
    const QFontMetrics metrics(painter.font());
    const QRectF box(x - 7, area.top() + 1, 14, metrics.height() + 2);  // inside the plot, clear of the legend
    painter.fillRect(box, Qt::black);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, name);
}

void DrawLegend(QPainter& painter, const ReviewPicture& picture) {
    const QFontMetrics metrics(painter.font());
    double x = kLeftMargin;
    const double y = 4 + metrics.ascent();
    const double lineY = 4 + metrics.height() / 2.0;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        if (!picture.visible[ch] || !picture.main->series.Present(ch)) continue;
        painter.setPen(QPen(ChannelColour(kChannelColour[ch]), 2));
        painter.drawLine(QLineF(x, lineY, x + 16, lineY));
        painter.setPen(Qt::black);
        const Label& name = LabelOf(Tr("Output %1").arg(ch + 1), painter.font());
        DrawLabel(painter, QPointF(x + 20, y), name);
        x += 20 + name.advance + 14;
    }
    if (picture.overlay != nullptr) {
        painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
        painter.drawLine(QLineF(x, lineY, x + 16, lineY));
        painter.setPen(Qt::black);
        painter.drawText(QPointF(x + 20, y), picture.overlayName);
    }
}

}  // namespace

QString TimeText(double seconds, int decimals) {
    const bool negative = seconds < 0;
    const double scale = std::pow(10.0, decimals);
    const double units = std::round(std::fabs(seconds) * scale);
    const double whole = std::floor(units / scale);
    const auto total = static_cast<long long>(whole);
    QString text = QStringLiteral("%1%2:%3:%4")
                       .arg(negative && units > 0 ? QStringLiteral("-") : QString())
                       .arg(total / 3600)
                       .arg(total / 60 % 60, 2, 10, QLatin1Char('0'))
                       .arg(total % 60, 2, 10, QLatin1Char('0'));
    if (decimals > 0) {
        const auto fraction = static_cast<long long>(units - whole * scale);
        text += QLatin1Char('.') + QStringLiteral("%1").arg(fraction, decimals, 10, QLatin1Char('0'));
    }
    return text;
}

QRect PlotAreaOf(QSize size) {
    return QRect(QPoint(kLeftMargin, kTopMargin),
                 QSize(std::max(1, size.width() - kLeftMargin - kRightMargin),
                       std::max(1, size.height() - kTopMargin - kBottomMargin)));
}

void PaintReview(QPainter& painter, QSize size, const ReviewPicture& picture) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setFont(TextFont());
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    Plot plot(painter, PlotAreaOf(size), picture.span);
    const QRect& area = plot.Area();
    DrawCursorBand(plot, picture);
    DrawValueAxis(plot);
    DrawTimeAxis(plot);
    painter.setPen(kAxisColour);
    DrawLabel(painter, QPointF(6, kTopMargin - 4), LabelOf(Tr("µA"), painter.font()));
    painter.save();
    painter.setClipRect(area);
    DrawTraces(plot, *picture.main, picture.visible, Qt::SolidLine, picture.cores, picture.shaped);
    if (picture.overlay != nullptr) DrawTraces(plot, *picture.overlay, picture.visible, Qt::DashLine, picture.cores);
    painter.restore();
    painter.setPen(kAxisColour);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(area.left() - 0.5, area.top() - 0.5, area.width() + 1, area.height() + 1));
    DrawCursor(plot, picture.a, QStringLiteral("A"));
    DrawCursor(plot, picture.b, QStringLiteral("B"));
    DrawLegend(painter, picture);
    painter.restore();
}

void DrawReviewImage(QImage& image, QSize size, const ReviewPicture& picture) {
    if (image.size() != size || image.format() != QImage::Format_RGB32) image = QImage(size, QImage::Format_RGB32);
    if (image.isNull()) return;
    QPainter painter(&image);
    PaintReview(painter, size, picture);
}

QImage ReviewImage(QSize size, const ReviewPicture& picture) {
    QImage image;
    DrawReviewImage(image, size, picture);
    return image;
}

bool WriteReviewPicture(const QString& path, QSize size, const ReviewPicture& picture, QString* problem) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(QStringLiteral("Zor"));
        QPainter painter(&svg);
        PaintReview(painter, size, picture);
    } else if (!ReviewImage(size, picture).save(&buffer, "PNG")) {
        *problem = Tr("The picture could not be made at this size.");
        return false;
    }
    SafeFile file(RecordPathFromQt(path));
    if (!file.Open() || !file.Write(bytes.constData(), static_cast<std::size_t>(bytes.size())) || !file.Commit()) {
        *problem = WithSystemReason(Tr("The picture could not be written."), file.Error());
        return false;
    }
    return true;
}

}  // namespace zor::review
