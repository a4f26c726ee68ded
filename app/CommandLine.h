// Zor [-h|--help] [-V|--version] [--simulate[=<bench file>]] [--review <record file>] [Qt's own options] [--]
//     [<record file>]
#ifndef ZOR_APP_COMMANDLINE_H
#define ZOR_APP_COMMANDLINE_H

#include <QByteArrayList>
#include <QString>
#include <QStringList>

#include <filesystem>

namespace zor {

struct CommandLine {
    enum class Action {
        Run,          // start the program
        ShowHelp,     // print HelpText() on standard output and end with 0
        ShowVersion,  // print VersionText() on standard output and end with 0
    };
    Action action = Action::Run;
    bool simulate = false;
    QString benchFile;                   // empty: the built-in bench
    std::filesystem::path recordFile;    // empty: a new record; the name's bytes as the system gave them
    std::filesystem::path reviewFile;    // a record file to show in the review window; empty: none
    QString error;                       // why the arguments were not understood; empty when they were
    QStringList warnings;                // what was ignored, for standard error
};

// arguments as QCoreApplication::arguments() gives them, the program's name first. rawArguments, when
// given, are the same arguments' bytes (argv): a record file name that the locale's encoding cannot
// carry is taken from them, so the file named is the file opened. Qt's own options (-platform, -style,
// -display, -reverse, ...) are accepted and left to QApplication.
CommandLine ParseCommandLine(const QStringList& arguments, const QByteArrayList& rawArguments = {});

QString UsageText();
QString HelpText();
QString VersionText();

// Chooses the device backend before any device call: --simulate selects the simulated bench, after its
// file (when one is named) has been read and found well-formed. False with a message naming the file
// and line when it is not.
bool PrepareDeviceBackend(const CommandLine& commandLine, QString* problem);

}  // namespace zor

#endif  // ZOR_APP_COMMANDLINE_H
