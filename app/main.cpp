// Zor [-h|--help] [-V|--version] [--simulate[=<bench file>]] [--] [<record file>]
#include <QApplication>
#include <QTimer>

#include <cstdio>

#include "CommandLine.h"
#include "PlainMessageBox.h"
#include "ProgramIcon.h"
#include "TestZorApp.h"
#include "TestZorView.h"
#include "Translations.h"

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QApplication::setWindowIcon(zor::ProgramIcon());
    zor::InstallTranslators(qapp, QLocale::system());

    const zor::CommandLine commandLine = zor::ParseCommandLine(QApplication::arguments());
    if (!commandLine.error.isEmpty()) {
        std::fprintf(stderr, "Zor: %s\n%s\n", qPrintable(commandLine.error), qPrintable(zor::UsageText()));
        return 2;
    }
    if (commandLine.action == zor::CommandLine::Action::ShowHelp) {
        std::fputs(qPrintable(zor::HelpText()), stdout);
        return 0;
    }
    if (commandLine.action == zor::CommandLine::Action::ShowVersion) {
        std::printf("%s\n", qPrintable(zor::VersionText()));
        return 0;
    }
    for (const QString& warning : commandLine.warnings) std::fprintf(stderr, "Zor: %s\n", qPrintable(warning));
    QString problem;
    if (!zor::PrepareDeviceBackend(commandLine, &problem)) {
        std::fprintf(stderr, "Zor: %s\n", qPrintable(problem));
        zor::ExecMessageBox(QMessageBox::Critical, QStringLiteral("ZORT"), problem, QMessageBox::Ok, nullptr);
        return 1;
    }

    CTestZorApp app;
    if (!app.InitInstance(commandLine)) return app.ExitInstance(1);
    // For the tests that kill a measuring program: detect and start as an operator would click.
    if (qEnvironmentVariableIsSet("ZOR_TEST_AUTOSTART")) {
        QTimer::singleShot(0, app.GetView(), [view = app.GetView()] {
            view->OnBnClickedDetect();
            view->OnBnClickedStart();
        });
    }
    return app.ExitInstance(QApplication::exec());
}
