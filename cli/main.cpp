// zor-cli: the bench monitor's measurements and records without a window, for scripts and long runs.
#include <CLI/CLI.hpp>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocale>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

#include "CliSupport.h"
#include "RunControl.h"
#include "TextTranslators.h"

namespace {

// A command line that was not understood: what, then where to look.
int UsageError(const QString& what) {
    zor::cli::Fail(zor::cli::kExitUsage, what);
    std::fprintf(stderr, "%s\n", zor::cli::Utf8(ZorCli::tr("Run zor-cli --help for the commands and their options.")).c_str());
    return zor::cli::kExitUsage;
}

// The commands that end cleanly on Ctrl+C, SIGTERM and SIGHUP. Their handlers go in before any other work:
// the start (the libraries, the texts, reading a large record) takes a noticeable time on a loaded machine,
// and a signal in it would otherwise end the program with no word and no cleanup.
constexpr const char* kStoppableCommands[] = {"measure", "export", "recover"};

bool NamesStoppableCommand(int argc, char** argv) {
    return argc > 1 && std::any_of(std::begin(kStoppableCommands), std::end(kStoppableCommands),
                                   [argv](const char* command) { return std::strcmp(argv[1], command) == 0; });
}

// plot draws text, which needs Qt's fonts and so a QGuiApplication; it draws on no display, so the same
// picture comes out on a desktop, over SSH and in CI. Every other command stays with Qt Core.
std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == "plot") {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // The platform's start-up remarks (no XDG_RUNTIME_DIR over SSH, say) are not the command's to
        // make: its standard error holds its own one-line errors only.
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        auto application = std::make_unique<QGuiApplication>(argc, argv);
        qInstallMessageHandler(previous);
        return application;
    }
    return std::make_unique<QCoreApplication>(argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
    if (NamesStoppableCommand(argc, argv)) zor::cli::CatchStopSignals();
    const std::unique_ptr<QCoreApplication> qapp = MakeApplication(argc, argv);
    zor::InstallTextTranslators(QLocale::system());

    using namespace zor::cli;
    CLI::App app(Utf8(ZorCli::tr("Measurements and record files of the Zor bench monitor, without a window.")),
                 "zor-cli");
    TranslateCliWords(app);
    app.set_version_flag("-V,--version", "zor-cli " ZOR_VERSION_TEXT,
                         Utf8(ZorCli::tr("Display program version information and exit")));
    app.require_subcommand(1);
    const std::vector<Command> commands = {AddScanCommand(app),    AddMeasureCommand(app), AddExportCommand(app),
                                           AddInfoCommand(app),    AddRunsCommand(app),    AddRecoverCommand(app),
                                           AddSyncCommand(app),    AddPlotCommand(app),
                                           AddCompletionCommand(app)};
    // A command makes its help flag before it takes the option defaults over: its group follows here.
    for (const Command& command : commands) command.app->get_help_ptr()->group(app.get_help_ptr()->get_group());
    // Only -h and -V come before the command, so the first other word is the command; CLI11 would call a
    // misspelt one an unexpected argument or say that a command is missing.
    if (argc > 1 && argv[1][0] != '-' &&
        std::none_of(commands.begin(), commands.end(), [&](const Command& c) { return c.app->check_name(argv[1]); })) {
        return UsageError(ZorCli::tr("unknown command '%1'").arg(QString::fromLocal8Bit(argv[1])));
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help);
    } catch (const CLI::CallForAllHelp& help) {
        return app.exit(help);
    } catch (const CLI::CallForVersion& version) {
        return app.exit(version);
    } catch (const CLI::ParseError& error) {
        return UsageError(QString::fromUtf8(error.what()));
    }
    for (const Command& command : commands) {
        if (command.app->parsed()) return command.run();
    }
    return kExitUsage;
}
