// A reference for the start-up benchmark: Zor's window as Qt alone builds it, with none of Zor's own work
// (no record, profile, journal or devices). A main window of Zor's default size with its two menus and its
// status bar, the form's widgets from its layout, and the graph's axis labels drawn in their face; shown,
// painted once, and closed, as a program of its own. What Zor takes beyond it is what Zor itself does.
#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QScrollArea>
#include <QStatusBar>

#include "GraphPainter.h"
#include "QuitWhenPainted.h"
#include "ui_TestZorView.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(700, 600);
    window.menuBar()->addMenu(QStringLiteral("File(&F)"))->addAction(QStringLiteral("Exit(&X)"));
    window.menuBar()->addMenu(QStringLiteral("Help(&H)"))->addAction(QStringLiteral("Version Information Zor(&A)..."));
    window.statusBar()->showMessage(QStringLiteral("Ready"));
    auto* scroller = new QScrollArea(&window);
    auto* form = new QWidget;
    Ui_TestZorViewForm layout;
    layout.setupUi(form);
    scroller->setWidget(form);
    window.setCentralWidget(scroller);
    // The first text in the labels' face loads it, as the form's first drawing of the graph does.
    QImage labels(100, 40, QImage::Format_RGB32);
    labels.fill(Qt::white);
    QPainter painter(&labels);
    painter.setFont(zor::GraphLabelFont());
    painter.drawText(2, 16, QStringLiteral("1.00"));
    painter.drawText(2, 36, QStringLiteral("-1.00"));
    painter.end();
    new zor::QuitWhenPainted(&window);
    window.show();
    return QApplication::exec();
}
