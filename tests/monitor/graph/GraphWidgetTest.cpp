#include <gtest/gtest.h>

#include <QPixmap>

#include "GraphPainter.h"
#include "GraphTestSupport.h"
#include "GraphWidget.h"

namespace zor {
namespace {

QImage Shown(GraphWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(GraphWidget, ShowsABlankBorderedAreaBeforeTheFirstDrawing) {
    GraphWidget widget;
    widget.resize(200, 120);
    EXPECT_TRUE(widget.image().isNull());
    const QImage shown = Shown(widget);
    EXPECT_EQ(shown.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(shown.pixel(199, 119), qRgb(0, 0, 0));
    EXPECT_EQ(shown.pixel(100, 0), qRgb(0, 0, 0));
    int nonWhiteInside = 0;
    for (int y = 1; y < 119; ++y) {
        for (int x = 1; x < 199; ++x) nonWhiteInside += shown.pixel(x, y) != qRgb(255, 255, 255);
    }
    EXPECT_EQ(nonWhiteInside, 0);
}

// The drawing is kept: every later repaint shows the same picture, at the widget's own size.
TEST(GraphWidget, KeepsItsDrawingAcrossRepaints) {
    test::OwnedScene owned(10, 10);  // the widget's size, not the scene's, decides the picture
    owned.SetChannel(2, {0.1, 0.9, 0.4, 0.6});
    owned.scene.elapsed = 3.0;
    GraphWidget widget;
    widget.resize(580, 440);
    widget.Draw(owned.scene);

    GraphScene atWidgetSize = owned.scene;
    atWidgetSize.width = 580;
    atWidgetSize.height = 440;
    QImage expected;
    RenderGraph(expected, atWidgetSize);

    ASSERT_EQ(widget.image().size(), QSize(580, 440));
    EXPECT_EQ(test::Compare(widget.image(), expected).pixels, 0);
    EXPECT_EQ(test::Compare(Shown(widget), expected).pixels, 0);
    widget.show();
    widget.hide();
    EXPECT_EQ(test::Compare(Shown(widget), expected).pixels, 0) << "after being shown and hidden";
}

// On a high-density screen (ctest runs this again with QT_SCALE_FACTOR=2) the drawing has the screen's
// pixels: not a 1x picture that the window system enlarges.
TEST(GraphWidget, DrawsAtTheScreensPixelRatio) {
    test::OwnedScene owned;
    owned.SetChannel(1, {0.1, 0.9, 0.4, 0.6, 0.55});
    GraphWidget widget;
    widget.resize(580, 440);
    widget.show();
    widget.Draw(owned.scene);
    const double ratio = widget.devicePixelRatioF();
    if (!qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR")) {
        EXPECT_EQ(ratio, qEnvironmentVariable("QT_SCALE_FACTOR").toDouble());
    }

    GraphScene atScreen = owned.scene;
    atScreen.pixelRatio = ratio;
    QImage expected;
    RenderGraph(expected, atScreen);
    ASSERT_EQ(widget.image().size(), QSize(qRound(580 * ratio), qRound(440 * ratio)));
    EXPECT_EQ(widget.image().devicePixelRatio(), ratio);
    EXPECT_EQ(test::Compare(widget.image(), expected).pixels, 0);
    const QImage shown = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.devicePixelRatio(), ratio);
    expected.setDevicePixelRatio(shown.devicePixelRatio());
    EXPECT_EQ(test::Compare(shown, expected).pixels, 0) << "as the screen shows it";
}

}  // namespace
}  // namespace zor
