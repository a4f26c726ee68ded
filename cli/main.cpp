// zor-cli: the bench monitor's measurements and records without a window, for scripts and long runs.
#include <CLI/CLI.hpp>

#include <QCoreApplication>
#include <QLocale>

#include <cstdio>
#include <vector>

#include "CliSupport.h"
#include "TextTranslators.h"

int main(int argc, char** argv) {
    QCoreApplication qapp(argc, argv);
    zor::InstallTextTranslators(QLocale::system());

    using namespace zor::cli;
    CLI::App app(Utf8(ZorCli::tr("Measurements and record files of the Zor bench monitor, without a window.")),
                 "zor-cli");
    app.set_version_flag("-V,--version", "zor-cli " ZOR_VERSION_TEXT);
    app.require_subcommand(1);
    const std::vector<Command> commands = {AddScanCommand(app),  AddMeasureCommand(app), AddExportCommand(app),
                                           AddInfoCommand(app),  AddRunsCommand(app),    AddRecoverCommand(app)};
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help);
    } catch (const CLI::CallForAllHelp& help) {
        return app.exit(help);
    } catch (const CLI::CallForVersion& version) {
        return app.exit(version);
    } catch (const CLI::ParseError& error) {
        std::fprintf(stderr, "zor-cli: %s\n", error.what());
        std::fprintf(stderr, "%s\n", Utf8(ZorCli::tr("Run zor-cli --help for the commands and their options.")).c_str());
        return kExitUsage;
    }
    for (const Command& command : commands) {
        if (command.app->parsed()) return command.run();
    }
    return kExitUsage;
}
