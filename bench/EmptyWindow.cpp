// The start-up benchmark's baseline: an empty Qt main window of Zor's default size, shown, painted once,
// and closed, as a program of its own.
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>

namespace {

class QuitWhenPainted final : public QObject {
public:
    explicit QuitWhenPainted(QWidget* window) : QObject(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(700, 600);
    new QuitWhenPainted(&window);
    window.show();
    return QApplication::exec();
}
