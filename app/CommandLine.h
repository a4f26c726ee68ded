// Zor [-h|--help] [-V|--version] [--simulate[=<bench file>]] [--] [<record file>]
#ifndef ZOR_APP_COMMANDLINE_H
#define ZOR_APP_COMMANDLINE_H

#include <QString>
#include <QStringList>

namespace zor {

struct CommandLine {
    enum class Action {
        Run,          // start the program
        ShowHelp,     // print HelpText() on standard output and end with 0
        ShowVersion,  // print VersionText() on standard output and end with 0
    };
    Action action = Action::Run;
    bool simulate = false;
    QString benchFile;    // empty: the built-in bench
    QString recordFile;   // empty: a new record
    QString error;        // why the arguments were not understood; empty when they were
    QStringList warnings; // what was ignored, for standard error
};

// arguments as QCoreApplication::arguments() gives them, the program's name first.
CommandLine ParseCommandLine(const QStringList& arguments);

QString UsageText();
QString HelpText();
QString VersionText();

// Chooses the device backend before any device call: --simulate selects the simulated bench, after its
// file (when one is named) has been read and found well-formed. False with a message naming the file
// and line when it is not.
bool PrepareDeviceBackend(const CommandLine& commandLine, QString* problem);

}  // namespace zor

#endif  // ZOR_APP_COMMANDLINE_H
