// Zor [-h|--help] [-V|--version] [--simulate[=<bench file>]] [Qt's own options] [--] [<record file>]
#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>

#include "CommandLine.h"
#include "MainFrame.h"
#include "PlainMessageBox.h"
#include "QuitWhenPainted.h"
#include "ProgramIcon.h"
#include "StopSignals.h"
#include "TestZorApp.h"
#include "TestZorView.h"
#include "TextTranslators.h"
#include "Translations.h"

namespace {

// On Windows QCoreApplication::arguments() reads the wide command line, which argv cannot stand in for, so
// there the application object is always made.
bool NothingToSay(const zor::CommandLine& commandLine) {
#ifdef Q_OS_WIN
    Q_UNUSED(commandLine);
    return false;
#else
    return commandLine.error.isEmpty() && commandLine.warnings.isEmpty() &&
           commandLine.action == zor::CommandLine::Action::Run;
#endif
}

// The command line is read before the window system is reached, so that help, the version and a
// refusal reach a terminal that has no display; Qt's own options pass and are taken by QApplication
// afterwards. Returns -1 to go on with commandLine.
int AnswerCommandLine(int& argc, char** argv, zor::CommandLine* commandLine) {
    // Arguments as QCoreApplication::arguments() decodes them on Unix.
    QByteArrayList raw;
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        raw.append(QByteArray(argv[i]));
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    *commandLine = zor::ParseCommandLine(arguments, raw);
    // Most starts have nothing to say. An application object and the translations are made only for the
    // texts, which saves a start a few milliseconds; the second reading gives the same result, translated.
    if (NothingToSay(*commandLine)) return -1;
    QCoreApplication core(argc, argv);
    zor::InstallTextTranslators(QLocale::system());
    *commandLine = zor::ParseCommandLine(QCoreApplication::arguments(), raw);
    if (!commandLine->error.isEmpty()) {
        std::fprintf(stderr, "Zor: %s\n%s\n", qPrintable(commandLine->error), qPrintable(zor::UsageText()));
        return 2;
    }
    switch (commandLine->action) {
    case zor::CommandLine::Action::ShowHelp:
        std::fputs(qPrintable(zor::HelpText()), stdout);
        return 0;
    case zor::CommandLine::Action::ShowVersion:
        std::printf("%s\n", qPrintable(zor::VersionText()));
        return 0;
    case zor::CommandLine::Action::Run:
        break;
    }
    for (const QString& warning : commandLine->warnings) std::fprintf(stderr, "Zor: %s\n", qPrintable(warning));
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    zor::CommandLine commandLine;
    if (const int answered = AnswerCommandLine(argc, argv, &commandLine); answered >= 0) return answered;

    QApplication qapp(argc, argv);
    QApplication::setWindowIcon(zor::ProgramIcon());  // the start-up refusal's box carries it too
    zor::InstallTranslators(qapp, QLocale::system());
    QString problem;
    if (!zor::PrepareDeviceBackend(commandLine, &problem)) {
        std::fprintf(stderr, "Zor: %s\n", qPrintable(problem));
        zor::ExecMessageBox(QMessageBox::Critical, QStringLiteral("ZORT"), problem, QMessageBox::Ok, nullptr);
        return 1;
    }

    CTestZorApp app;
    if (!app.InitInstance(commandLine)) return app.ExitInstance(1);
    // Caught once start-up is through: a signal during the restore question ends the program as before,
    // and the run it asks about stays unanswered for the next start. From here to the end of ExitInstance a
    // signal closes the window, and a repeated one cannot cut the closing short.
    zor::StopSignals stopSignals;
    QObject::connect(&stopSignals, &zor::StopSignals::Received, &app, &CTestZorApp::OnStopSignal);
    // For the tests that kill a measuring program: detect and start as an operator would click.
    if (qEnvironmentVariableIsSet("ZOR_TEST_AUTOSTART")) {
        QTimer::singleShot(0, app.GetView(), [view = app.GetView()] {
            view->OnBnClickedDetect();
            view->OnBnClickedStart();
        });
    }
    if (qEnvironmentVariableIsSet("ZOR_QUIT_WHEN_PAINTED")) new zor::QuitWhenPainted(app.GetMainWnd());
    return app.ExitInstance(QApplication::exec());
}
