#include "PlainMessageBox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>

namespace zor {
namespace {

// Room a title bar takes beside the title (the window's icon, minimise, maximise and close, and
// margins), in lines of the title font, so that it grows with the font and the screen scale.
constexpr int kTitleBarButtonLines = 8;

int TitleBarWidth(const QString& title) {
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);  // window managers draw titles bold more often than not
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(title) + kTitleBarButtonLines * metrics.height();
}

}  // namespace

void MakePlain(QMessageBox& box) {
    box.setTextFormat(Qt::PlainText);
    // The box takes the minimum width of its layout; a row of that width makes room for the title.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr) return;
    grid->addItem(new QSpacerItem(TitleBarWidth(box.windowTitle()), 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

int ExecMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                   QMessageBox::StandardButtons buttons, QWidget* parent) {
    QMessageBox box(icon, title, text, buttons, parent);
    MakePlain(box);
    return box.exec();
}

}  // namespace zor
