#include "CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>

#include "DeviceBackend.h"

namespace zor {
namespace {

constexpr char kSimulateOption[] = "--simulate";
constexpr char kBuiltInBench[] = "--simulate=";

struct Options {
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QCoreApplication::translate("CommandLine", "Show this help and exit.")};
    QCommandLineOption version{{QStringLiteral("V"), QStringLiteral("version")},
                               QCoreApplication::translate("CommandLine", "Show the version and exit.")};
    QCommandLineOption simulate{
        QStringLiteral("simulate"),
        QCoreApplication::translate("CommandLine",
                                    "Use the simulated bench: the built-in one with --simulate alone, the one the file describes with --simulate=<bench file>."),
        QStringLiteral("bench file")};
};

void Describe(QCommandLineParser& parser, const Options& options) {
    parser.setApplicationDescription(
        QCoreApplication::translate("CommandLine", "Bench monitor for USB photomultiplier modules and acquisition boards."));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(options.help);
    parser.addOption(options.version);
    parser.addOption(options.simulate);
    parser.addPositionalArgument(QStringLiteral("record file"),
                                 QCoreApplication::translate("CommandLine", "A record file (*.kelzord) to open."),
                                 QStringLiteral("[<record file>]"));
}

// The parser knows no option with an optional value: a bare --simulate (before "--") becomes the
// built-in bench's empty value. "--simulate=" written out names no file and stays refused.
QStringList WithBareSimulateValued(const QStringList& arguments, bool* emptyBench) {
    QStringList rewritten;
    bool options = true;
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--")) options = false;
        if (options && argument == QLatin1String(kBuiltInBench)) *emptyBench = true;
        rewritten.append(options && argument == QLatin1String(kSimulateOption) ? QString::fromLatin1(kBuiltInBench)
                                                                                 : argument);
    }
    return rewritten;
}

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
    CommandLine result;
    QCommandLineParser parser;
    const Options options;
    Describe(parser, options);
    bool emptyBench = false;
    if (!parser.parse(WithBareSimulateValued(arguments, &emptyBench))) {
        result.error = parser.errorText();
        return result;
    }
    if (parser.isSet(options.help)) {
        result.action = CommandLine::Action::ShowHelp;
        return result;
    }
    if (parser.isSet(options.version)) {
        result.action = CommandLine::Action::ShowVersion;
        return result;
    }
    if (emptyBench) {
        result.error = QCoreApplication::translate("CommandLine", "--simulate= needs a bench file");
        return result;
    }
    result.simulate = parser.isSet(options.simulate);
    result.benchFile = parser.value(options.simulate);
    const QStringList files = parser.positionalArguments();
    if (!files.isEmpty()) result.recordFile = files.front();
    // One record is open at a time; the framework opened the first file named and ignored the rest.
    for (qsizetype i = 1; i < files.size(); ++i) {
        result.warnings.append(QCoreApplication::translate("CommandLine", "%1 ignored: only one record file is opened")
                                   .arg(files[i]));
    }
    return result;
}

QString UsageText() {
    return QCoreApplication::translate("CommandLine",
                                       "usage: Zor [-h] [-V] [--simulate[=<bench file>]] [--] [<record file>]");
}

QString HelpText() {
    QCommandLineParser parser;
    const Options options;
    Describe(parser, options);
    return parser.helpText();
}

QString VersionText() { return QStringLiteral("Zor %1").arg(QStringLiteral(ZOR_VERSION_TEXT)); }

bool PrepareDeviceBackend(const CommandLine& commandLine, QString* problem) {
    if (!commandLine.simulate) return true;
    std::string why;
    if (!SelectSimulatedBench(commandLine.benchFile.toStdString(), &why)) {
        *problem = QString::fromStdString(why);
        return false;
    }
    return true;
}

}  // namespace zor
