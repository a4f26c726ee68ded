// The start-up benchmark's baseline: an empty Qt main window of Zor's default size, shown, painted once,
// and closed, as a program of its own.
#include <QApplication>
#include <QMainWindow>

#include "QuitWhenPainted.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(700, 600);
    new zor::QuitWhenPainted(&window);
    window.show();
    return QApplication::exec();
}
