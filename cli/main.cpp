// zor-cli: the bench monitor's measurements and records without a window, for scripts and long runs.
#include <CLI/CLI.hpp>

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "CliSupport.h"
#include "TextTranslators.h"

namespace {

// A command line that was not understood: what, then where to look.
int UsageError(const QString& what) {
    zor::cli::Fail(zor::cli::kExitUsage, what);
    std::fprintf(stderr, "%s\n", zor::cli::Utf8(ZorCli::tr("Run zor-cli --help for the commands and their options.")).c_str());
    return zor::cli::kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication qapp(argc, argv);
    zor::InstallTextTranslators(QLocale::system());

    using namespace zor::cli;
    CLI::App app(Utf8(ZorCli::tr("Measurements and record files of the Zor bench monitor, without a window.")),
                 "zor-cli");
    app.set_version_flag("-V,--version", "zor-cli " ZOR_VERSION_TEXT);
    app.require_subcommand(1);
    const std::vector<Command> commands = {AddScanCommand(app),    AddMeasureCommand(app), AddExportCommand(app),
                                           AddInfoCommand(app),    AddRunsCommand(app),    AddRecoverCommand(app),
                                           AddSyncCommand(app),    AddCompletionCommand(app)};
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
