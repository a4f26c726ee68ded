#include "CommandLine.h"

#include <QCoreApplication>

#include "sim/BenchFile.h"

namespace zor {
namespace {

constexpr char kSimulateOption[] = "--simulate";

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
    CommandLine result;
    const QString simulate = QString::fromLatin1(kSimulateOption);
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == simulate) {
            result.simulate = true;
        } else if (argument.startsWith(simulate + QLatin1Char('='))) {
            result.simulate = true;
            result.benchFile = argument.mid(simulate.size() + 1);
            if (result.benchFile.isEmpty()) result.error = QStringLiteral("--simulate= needs a bench file");
        } else if (argument.startsWith(QLatin1String("--"))) {
            result.error = QStringLiteral("unknown option %1").arg(argument);
        } else if (result.recordFile.isEmpty()) {
            result.recordFile = argument;
        } else {
            result.error = QStringLiteral("only one record file can be opened");
        }
    }
    return result;
}

QString UsageText() { return QStringLiteral("usage: Zor [--simulate[=<bench file>]] [<record file>]"); }

bool PrepareDeviceBackend(const CommandLine& commandLine, QString* problem) {
    if (!commandLine.simulate) return true;
    if (!commandLine.benchFile.isEmpty()) {
        kel::sim::Bench bench;
        kel::sim::BenchError error;
        if (!kel::sim::LoadBenchFile(commandLine.benchFile.toStdString(), bench, error)) {
            *problem = QString::fromStdString(error.Describe());
            return false;
        }
    }
    qputenv("KEL_DEVICE_BACKEND", "sim");
    if (commandLine.benchFile.isEmpty()) {
        qunsetenv("KEL_SIM_BENCH");
    } else {
        qputenv("KEL_SIM_BENCH", commandLine.benchFile.toLocal8Bit());
    }
    return true;
}

}  // namespace zor
