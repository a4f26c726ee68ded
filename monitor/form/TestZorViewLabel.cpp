#include "TestZorViewLabel.h"

#include <QMouseEvent>

namespace zor {

OutputLabel::OutputLabel(QWidget* parent) : QLabel(parent) {}

void OutputLabel::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

// A click is a press and a release on the label, as a button counts it; a drag that leaves the label is not.
void OutputLabel::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    QLabel::mouseReleaseEvent(event);
    if (click) emit clicked();
}

}  // namespace zor
