#include "CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <iterator>

#include "DeviceBackend.h"

namespace zor {
namespace {

constexpr char kSimulateOption[] = "--simulate";
constexpr char kBuiltInBench[] = "--simulate=";

// The options QApplication takes out of the command line itself (its own, the X11 ones, style and
// debugging), so that they pass the parser that runs before it. Hidden: they are Qt's, not ours.
constexpr const char* kQtValueOptions[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon",
    "qwindowtitle", "session", "display", "geometry", "title", "icon", "name", "visual", "style",
    "stylesheet", "qmljsdebugger", "dialogs", "fontengine"};
constexpr const char* kQtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};

bool TakesQtValue(const QString& name) {
    return std::any_of(std::begin(kQtValueOptions), std::end(kQtValueOptions),
                       [&name](const char* option) { return name == QLatin1String(option); });
}

QList<QCommandLineOption> QtOptions() {
    QList<QCommandLineOption> options;
    for (const char* name : kQtValueOptions) {
        options.append(QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("value")));
    }
    for (const char* name : kQtFlagOptions) options.append(QCommandLineOption(QString::fromLatin1(name)));
    for (QCommandLineOption& option : options) option.setFlags(QCommandLineOption::HiddenFromHelp);
    return options;
}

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
    QCommandLineOption review{
        QStringLiteral("review"),
        QCoreApplication::translate("CommandLine", "Show a record file (*.kelzord) in the review window as well."),
        QStringLiteral("record file")};
};

void Describe(QCommandLineParser& parser, const Options& options) {
    parser.setApplicationDescription(
        QCoreApplication::translate("CommandLine", "Bench monitor for USB photomultiplier modules and acquisition boards."));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(options.help);
    parser.addOption(options.version);
    parser.addOption(options.simulate);
    parser.addOption(options.review);
    parser.addOptions(QtOptions());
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

// Where the parser found its first positional argument: past the options, the values of Qt's options
// written apart ("-platform offscreen", "--review FILE"), and a "--".
qsizetype FirstPositionalIndex(const QStringList& arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--")) return i + 1 < arguments.size() ? i + 1 : -1;
        if (!argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) return i;
        QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
        if (!name.contains(QLatin1Char('=')) && (TakesQtValue(name) || name == QLatin1String("review"))) ++i;
    }
    return -1;
}

// QString cannot carry a name that is not valid in the locale's encoding (a byte 0xFF in a UTF-8
// locale); the bytes the system gave are the name then, so that the file named is the one opened.
std::filesystem::path RecordPath(const QStringList& arguments, const QByteArrayList& raw, const QString& decoded) {
    const qsizetype index = raw.size() == arguments.size() ? FirstPositionalIndex(arguments) : -1;
    if (index >= 0 && QFile::decodeName(raw[index]) == decoded) return raw[index].toStdString();
    return QFile::encodeName(decoded).toStdString();
}

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments, const QByteArrayList& rawArguments) {
    CommandLine result;
    QCommandLineParser parser;
    const Options options;
    Describe(parser, options);
    bool emptyBench = false;
    const QStringList rewritten = WithBareSimulateValued(arguments, &emptyBench);
    if (!parser.parse(rewritten)) {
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
    if (parser.isSet(options.review)) result.reviewFile = QFile::encodeName(parser.value(options.review)).toStdString();
    const QStringList files = parser.positionalArguments();
    if (!files.isEmpty()) result.recordFile = RecordPath(rewritten, rawArguments, files.front());
    // One record is open at a time; the framework opened the first file named and ignored the rest.
    for (qsizetype i = 1; i < files.size(); ++i) {
        result.warnings.append(QCoreApplication::translate("CommandLine", "%1 ignored: only one record file is opened")
                                   .arg(files[i]));
    }
    return result;
}

QString UsageText() {
    return QCoreApplication::translate("CommandLine",
                                       "usage: Zor [-h] [-V] [--simulate[=<bench file>]] [--review <record file>] [--] [<record file>]");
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
