// The graph's geometry as it shows on the rendered image. The default scene is 580 x 440: plot 50..570
// by 20..420, W = 520, current mode between 0 and 1.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QPainter>
#include <cmath>
#include <limits>
#include <random>

#include "GraphPainter.h"
#include "GraphTestSupport.h"

namespace zor {
namespace {

using test::OwnedScene;
using test::PixelsOf;

const QRgb kRed = qRgb(255, 0, 0);  // ch 1

// The image goes in null, so its size comes from RenderGraph; the first test pins that to 580 x
// 440, and the pixel coordinates in the other tests rest on it.
QImage Render(const OwnedScene& owned) {
    QImage image;
    RenderGraph(image, owned.scene);
    return image;
}

// The text cell of a label as an independent drawing: black text on white, top-left at (0, 0).
QImage TextCell(const QString& text) {
    // The font is the painter's own, so the expected pixels follow whatever font the platform
    // supplies and no glyph image has to be stored.
    const QFont font = GraphLabelFont();
    const QFontMetrics metrics(font);
    QImage cell(metrics.horizontalAdvance(text), metrics.height(), QImage::Format_RGB32);
    cell.fill(Qt::white);
    QPainter painter(&cell);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // drawText takes the baseline, not the top, so the ascent as y puts the top of the cell at row
    // 0.
    painter.drawText(0, metrics.ascent(), text);
    return cell;
}

// The label's cell inside the frame (the frame's outline stays) must show exactly that text.
void ExpectLabel(const QImage& image, QPoint origin, const QString& text) {
    const QImage cell = TextCell(text);
    const QRect inside = image.rect().adjusted(1, 1, -1, -1);
    // A label may run over the frame's outline, so only the part inside it is compared. At y 420,
    // a cell 25 high would be checked on rows 420 to 438 alone.
    const QRect area = QRect(origin, cell.size()) & inside;
    // Without this, a label wholly outside the frame would compare two empty images. A failed
    // ASSERT leaves only this helper; the calling test runs on.
    ASSERT_FALSE(area.isEmpty()) << text.toStdString();
    // Moving the area back by the origin turns image coordinates into cell coordinates, so both
    // sides are clipped alike.
    const QImage expected = cell.copy(area.translated(-origin));
    const test::ImageDifference difference = test::Compare(image.copy(area), expected);
    EXPECT_EQ(difference.pixels, 0) << '"' << text.toStdString() << "\" at " << origin.x() << "," << origin.y()
                                    << ", first difference at " << difference.firstX << "," << difference.firstY;
}

// QRect's bottom() and right() are the last row and column inside, hence the <= in the loops. An
// empty or negative-sized area counts as blank, which the time label test relies on.
bool IsBlank(const QImage& image, QRect area) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixel(x, y) != qRgb(255, 255, 255)) return false;
        }
    }
    return true;
}

// The band between the plot's bottom edge and the frame's bottom line, where only the time label goes.
const QRect kBelowPlot(1, 421, 578, 18);

TEST(GraphRender, FrameAndPlotOutlinesLieInsideTheirRectangles) {
    const QImage image = Render(OwnedScene());
    ASSERT_EQ(image.size(), QSize(580, 440));
    const struct {
        int x, y;
        QRgb colour;
    } probes[] = {
        {0, 0, qRgb(0, 0, 0)},       {579, 439, qRgb(0, 0, 0)},   {1, 1, qRgb(255, 255, 255)},
        {578, 438, qRgb(255, 255, 255)}, {50, 20, qRgb(0, 0, 0)},  {569, 419, qRgb(0, 0, 0)},
        {569, 200, qRgb(0, 0, 0)},   {570, 200, qRgb(255, 255, 255)}, {300, 419, qRgb(0, 0, 0)},
        {300, 420, qRgb(255, 255, 255)}, {51, 21, qRgb(255, 255, 255)}, {568, 418, qRgb(255, 255, 255)},
    };
    for (const auto& p : probes) EXPECT_EQ(image.pixel(p.x, p.y), p.colour) << p.x << "," << p.y;
}

// Row = 420 - 400 * value in the default scene, so 0.5 gives 220. For 0.2501 the result is 319.96,
// which must become 319; rounding would give 320. Values beyond the limits stop at rows 20 and
// 420, the latter one row below the plot outline's own bottom line at 419.
TEST(GraphRender, ValuesLandOnTheirRowsAndClampToThePlotEdges) {
    const struct {
        const char* what;
        std::vector<double> values;
        std::vector<QPoint> pixels;
    } cases[] = {
        {"halfway", {0.5, 0.5, 0.5}, {{50, 220}, {51, 220}, {52, 220}}},
        {"above the upper limit", {1.5, 1.5}, {{50, 20}, {51, 20}}},
        {"below the lower limit", {-0.2, -0.2}, {{50, 420}, {51, 420}}},
        {"truncated, not rounded", {0.2501, 0.2501}, {{50, 319}, {51, 319}}},
    };
    for (const auto& c : cases) {
        OwnedScene owned;
        owned.SetChannel(1, c.values);
        std::vector<QPoint> red = PixelsOf(Render(owned), kRed);
        std::vector<QPoint> expected = c.pixels;
        // QPoint has no operator<, so both lists are sorted by row, then column. The full lists
        // are compared, so a stray red pixel anywhere fails the test too.
        auto order = [](QPoint a, QPoint b) { return std::pair(a.y(), a.x()) < std::pair(b.y(), b.x()); };
        std::sort(red.begin(), red.end(), order);
        std::sort(expected.begin(), expected.end(), order);
        EXPECT_EQ(red, expected) << c.what;
    }
}

// The range -2 to 3 overshoots 0 to 1 on both sides, so values below, within and above the limits
// all occur. The fixed seed makes a run repeatable; count must not be negative.
std::vector<double> RandomValues(int count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> spread(-2.0, 3.0);
    std::vector<double> values(static_cast<std::size_t>(count));
    for (double& v : values) v = spread(random);
    return values;
}

// Every pixel of every channel colour, wherever it is.
std::vector<QPoint> TracePixels(const QImage& image) {
    std::vector<QPoint> all;
    for (std::uint32_t colour : test::kChannelColours) {
        const std::vector<QPoint> some = PixelsOf(image, ChannelColour(colour).rgb());
        all.insert(all.end(), some.begin(), some.end());
    }
    return all;
}

// Each case makes the span to divide by zero: upper - lower, the reference itself, or
// magnification - 1. The values must then neither scatter nor vanish, whatever their sign.
TEST(GraphRender, DegenerateScalesPutEveryTraceOnTheTopEdge) {
    const struct {
        const char* what;
        bool currentMode;
        double lower, upper, magnification, reference;
    } cases[] = {
        {"equal limits", true, 0.5, 0.5, 2.0, 1.0},
        {"relative mode before any reference", false, 0.0, 1.0, 2.0, 0.0},
        {"relative mode with magnification 1", false, 0.0, 1.0, 1.0, 1.0},
    };
    for (const auto& c : cases) {
        OwnedScene owned;
        owned.scene.currentMode = c.currentMode;
        owned.scene.lower = c.lower;
        owned.scene.upper = c.upper;
        owned.scene.magnification = c.magnification;
        for (int ch = 0; ch < kChannelCount; ++ch) {
            owned.scene.reference[ch] = c.reference;
            // 2000 points are more than the 520 columns, so each trace is compressed across the
            // full width; the count of 520 below depends on that.
            owned.SetChannel(ch, RandomValues(2000, static_cast<unsigned>(ch)));
        }
        const std::vector<QPoint> pixels = TracePixels(Render(owned));
        EXPECT_EQ(pixels.size(), 520u) << c.what;  // the whole top edge, in the colour of ch 7
        for (QPoint p : pixels) ASSERT_EQ(p.y(), 20) << c.what << " at x " << p.x();
    }
}

// Values are divided by the channel's reference: 0.25 / 0.25 = 1 lies on the bottom edge and 0.5 /
// 0.25 = 2, the magnification, on the top edge.
TEST(GraphRender, RelativeModeRunsFromTheReferenceToTheMagnification) {
    OwnedScene owned;
    owned.scene.currentMode = false;
    owned.scene.magnification = 2.0;
    owned.scene.reference[1] = 0.25;
    owned.SetChannel(1, {0.25, 0.25, 0.5, 0.5});
    const QImage image = Render(owned);
    for (QPoint p : {QPoint(50, 420), QPoint(51, 420), QPoint(52, 20), QPoint(53, 20)}) {
        EXPECT_EQ(image.pixel(p), kRed) << p.x() << "," << p.y();
    }
    ExpectLabel(image, {5, 20}, "2.00");
    ExpectLabel(image, {5, 400}, "1.00");
    EXPECT_TRUE(IsBlank(image, kBelowPlot)) << "relative mode has no time label";
}

TEST(GraphRender, AxisLabelsShowTheLimitsWithTwoDecimals) {
    OwnedScene owned;
    owned.scene.upper = 12.5;
    owned.scene.lower = -0.125;  // "%4.2f" rounds to even on an exact tie, like printf
    const QImage image = Render(owned);
    ExpectLabel(image, {5, 20}, "12.50");
    ExpectLabel(image, {5, 400}, "-0.12");
}

TEST(GraphRender, CompressionStartsWhenThePointsFillThePlot) {
    const struct {
        int count;
        int lastColumn;
    } cases[] = {{519, 568}, {520, 569}, {521, 569}, {1560, 569}};
    // Point n, counted from 0, stands at column 50 + n while there is room: 519 points end at 568
    // and 520 at 569. The 521st would fall on 570, outside the outline, so from there on the trace
    // has to stay at 569.
    for (const auto& c : cases) {
        OwnedScene owned;
        owned.SetChannel(1, std::vector<double>(static_cast<std::size_t>(c.count), 0.5));
        const std::vector<QPoint> red = PixelsOf(Render(owned), kRed);
        ASSERT_FALSE(red.empty());
        int rightmost = 0;
        for (QPoint p : red) rightmost = std::max(rightmost, p.x());
        EXPECT_EQ(rightmost, c.lastColumn) << c.count << " points";
    }
}

TEST(GraphRender, BelowTwoPointsNeitherTraceNorTimeLabel) {
    for (int count : {0, 1}) {
        OwnedScene owned;
        // A non-zero time gives the label something to show, so a blank band proves that it was
        // left out. The axis labels must still appear without a trace.
        owned.scene.elapsed = 5.0;
        owned.SetChannel(1, std::vector<double>(static_cast<std::size_t>(count), 0.5));
        const QImage image = Render(owned);
        EXPECT_TRUE(PixelsOf(image, kRed).empty()) << count;
        EXPECT_TRUE(IsBlank(image, kBelowPlot)) << count;
        ExpectLabel(image, {5, 20}, "1.00");
        ExpectLabel(image, {5, 400}, "0.00");
    }
}

// The label stands under the last point (x - 25) while each point has its own column, and 25 left of the
// plot's right edge once compressed; its opaque cell hides the trace beneath it.
TEST(GraphRender, TimeLabelStandsOnceUnderTheTraceEnd) {
    // With 30 points the last one is at 50 + 29 = 79, so the label starts at 54; with 5000 it
    // starts at 570 - 25 = 545. The time is rounded to whole seconds with ties to even, so 1234.5
    // gives 1234 but 9.5 gives 10. The trailing space belongs to the text and widens the cell.
    const struct {
        int count;
        double elapsed;
        const char* text;
        int left;
    } cases[] = {{30, 30.0, "30 ", 54}, {2, 0.4, "0 ", 26}, {519, 1234.5, "1234 ", 543}, {5000, 9.5, "10 ", 545}};
    for (const auto& c : cases) {
        OwnedScene owned;
        owned.scene.elapsed = c.elapsed;
        // The trace is clamped to row 420, which is also the label's top row, so the comparison
        // fails if the trace shows through the cell.
        owned.SetChannel(1, std::vector<double>(static_cast<std::size_t>(c.count), -1.0));  // on the bottom edge
        const QImage image = Render(owned);
        ExpectLabel(image, {c.left, 420}, c.text);
        const int width = QFontMetrics(GraphLabelFont()).horizontalAdvance(c.text);
        // Both blank checks start at row 421 because the trace itself remains visible on row 420
        // beside the label.
        EXPECT_TRUE(IsBlank(image, QRect(1, 421, c.left - 1, 18))) << "left of the label: " << c.text;
        // The rectangle ends at column 578, just inside the frame. If the label reaches that far,
        // its width is zero or less and the check passes.
        EXPECT_TRUE(IsBlank(image, QRect(c.left + width, 421, 579 - c.left - width, 18))) << c.text;
    }
}

TEST(GraphRender, ChannelsUseTheirColoursAndHigherChannelsCoverLowerOnes) {
    OwnedScene owned;
    owned.SetChannel(3, {0.5, 0.5});
    const QImage violet = Render(owned);
    EXPECT_EQ(violet.pixel(50, 220), qRgb(128, 0, 255));

    // Channels 0 and 7 share row 420 - 100 = 320, so only the drawing order decides which colour
    // shows. Channel 3 keeps its values from above and must still be on row 220.
    owned.SetChannel(0, {0.25, 0.25});
    owned.SetChannel(7, {0.25, 0.25});
    const QImage image = Render(owned);
    EXPECT_EQ(image.pixel(50, 320), qRgb(141, 57, 57));
    EXPECT_TRUE(PixelsOf(image, qRgb(0, 0, 255)).empty()) << "ch 0 lies under ch 7";
    EXPECT_EQ(image.pixel(51, 220), qRgb(128, 0, 255));
}

TEST(GraphRender, ChannelsNotPresentAreNotDrawn) {
    OwnedScene owned;
    owned.SetChannel(1, {0.5, 0.5, 0.5});
    // The flag is cleared after SetChannel, so the channel still holds three points and only its
    // absence can keep it off the image.
    owned.scene.present[1] = false;
    const QImage image = Render(owned);
    EXPECT_TRUE(PixelsOf(image, kRed).empty());
    EXPECT_TRUE(IsBlank(image, kBelowPlot)) << "no trace, no time label";
}

}  // namespace
}  // namespace zor
