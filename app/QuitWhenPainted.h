// Ends the program once a window has been painted for the first time: the start-up benchmark measures the
// time from starting a program to its window on the screen, for Zor and for its empty-window baseline.
#ifndef ZOR_APP_QUITWHENPAINTED_H
#define ZOR_APP_QUITWHENPAINTED_H

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

namespace zor {

class QuitWhenPainted final : public QObject {
public:
    explicit QuitWhenPainted(QWidget* window) : QObject(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        return false;
    }
};

}  // namespace zor

#endif  // ZOR_APP_QUITWHENPAINTED_H
