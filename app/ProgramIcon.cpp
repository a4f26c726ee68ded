/*
 * Renders the embedded SVG afresh for each paint or pixmap request, at the size asked for and
 * alike in every mode and state.
 */
#include "ProgramIcon.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace zor {
namespace {

class SvgIconEngine final : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        QSvgRenderer(QString::fromLatin1(kProgramIconPath)).render(painter, rect);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // QImage starts with uninitialised pixels, which would show wherever the picture leaves
        // gaps.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paint(&painter, image.rect(), mode, state);
        // Painting has to finish before the image is converted.
        painter.end();
        return QPixmap::fromImage(image);
    }

    QIconEngine* clone() const override { return new SvgIconEngine; }
    QString key() const override { return QStringLiteral("ZorSvgIcon"); }
};

}  // namespace

// QIcon takes ownership of the engine.
QIcon ProgramIcon() { return QIcon(new SvgIconEngine); }

}  // namespace zor
