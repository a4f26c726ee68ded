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

}  // namespace
}  // namespace zor
