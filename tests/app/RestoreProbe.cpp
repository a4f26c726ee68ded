// Zor's start-up as an operator meets it when a run did not end: the application object is made, and the
// restore question is answered with Return (restore) as soon as it shows; "answered" then goes to standard
// output. A test kills this process while it restores and sees what the next start offers. Its profile and
// journal are the ones the environment names (XDG_CONFIG_HOME, XDG_STATE_HOME).
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include <cstdio>

#include "CommandLine.h"
#include "TestZorApp.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            QTest::keyClick(box, Qt::Key_Return);
            std::printf("answered\n");
            std::fflush(stdout);
        }
    });
    poll.start(10);
    CTestZorApp app;
    zor::CommandLine commandLine;
    commandLine.simulate = true;
    if (!app.InitInstance(commandLine)) return app.ExitInstance(1);
    std::printf("started\n");
    std::fflush(stdout);
    return app.ExitInstance(0);
}
