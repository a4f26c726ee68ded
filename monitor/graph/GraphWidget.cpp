#include "GraphWidget.h"

#include <QPainter>

#include "GraphPainter.h"

namespace zor {

GraphWidget::GraphWidget(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);  // every pixel is painted, so Qt need not erase first
}

void GraphWidget::Draw(const GraphScene& scene) {
    m_blocks.Rebuild(scene);
    Render(scene);
}

void GraphWidget::DrawAppended(const GraphScene& scene) {
    m_blocks.Extend(scene);
    Render(scene);
}

void GraphWidget::Render(const GraphScene& scene) {
    GraphScene sized = scene;
    sized.width = width();
    sized.height = height();
    sized.pixelRatio = devicePixelRatioF();
    RenderGraph(m_image, sized, TraceMethod::PerColumn, &m_blocks);
    update();
}

// Until the first drawing, and wherever a resized widget reaches past the last drawing, the area looks as
// the bordered static did before anything was drawn into it: white inside a 1 px black border.
void GraphWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_image.deviceIndependentSize() != QSizeF(size())) {
        painter.fillRect(rect(), Qt::black);
        painter.fillRect(rect().adjusted(1, 1, -1, -1), Qt::white);
    }
    if (!m_image.isNull()) painter.drawImage(0, 0, m_image);
}

}  // namespace zor
