/*
 * Turns failures into one line on standard error plus an exit code, makes device texts and numbers
 * printable, and opens the run journal for reading. The file helpers compose a message and hand it
 * to Fail, which gives back the code it was passed. The simulate option is stored while the
 * command line is parsed and takes effect only when ApplySimulateOption runs afterwards. In
 * DeviceSession, one flag in the state ties detection to release.
 */
#include "CliSupport.h"

#include <algorithm>
#include <iterator>

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>

#include "DeviceBackend.h"
#include "MonitorTexts.h"
#include "RecordFile.h"
#include "RunJournal.h"
#include "SystemErrorText.h"

namespace zor::cli {

int Fail(int code, const QString& what) {
    QString line = what;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    std::fprintf(stderr, "zor-cli: %s\n", line.toUtf8().constData());
    return code;
}

std::string Utf8(const QString& text) { return text.toStdString(); }

std::string Quoted(const QString& text) {
    std::string out = "\"";
    // Whole code points are walked, so a character beyond 16 bits is not cut into two surrogates.
    for (const char32_t c : text.toUcs4()) {
        if (c == U'"' || c == U'\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out += QString::fromUcs4(&c, 1).toStdString();
        }
    }
    out += '"';
    return out;
}

std::string ShortestNumber(double value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    // to_chars writes no terminator, so the end has to come from result.ptr.
    return std::string(text, result.ptr);
}

std::string JsonNumber(double value) { return std::isfinite(value) ? ShortestNumber(value) : "null"; }

// The callback holds a reference to simulate, which must therefore outlive the parsing of app.
void AddSimulateOption(CLI::App& app, SimulateOption& simulate) {
    app.add_option_function<std::string>(
           "--simulate",
           [&simulate](const std::string& bench) {
               simulate.given = true;
               simulate.benchFile = bench;
           },
           Utf8(ZorCli::tr("Use the simulated bench: the built-in one, or the one the bench file describes.")))
        ->expected(0, 1)
        ->type_name("BENCH");
}

// Writes *code only when it returns false.
bool ApplySimulateOption(const SimulateOption& simulate, int* code) {
    if (!simulate.given) return true;
    std::string problem;
    if (SelectSimulatedBench(simulate.benchFile, &problem)) return true;
    *code = Fail(kExitFile, QString::fromStdString(problem));
    return false;
}

DeviceSession::DeviceSession() = default;

// The body runs before the members are destroyed, so state and devices are still usable here.
DeviceSession::~DeviceSession() { Release(); }

bool DeviceSession::Detect() {
    detected = DetectChannels(state, devices.modules, devices.boards);
    return state.m_bDetected != 0;
}

void DeviceSession::Release() {
    // Without the flag check, the destructor would release channels again after ReleasedElsewhere.
    if (state.m_bDetected) ReleaseChannels(state, devices.modules, devices.boards);
}

void DeviceSession::ReleasedElsewhere() {
    std::fill(std::begin(state.m_bPresent), std::end(state.m_bPresent), 0);
    state.m_bDetected = 0;
}

int FailFile(int code, const std::filesystem::path& path, const QString& problem, const std::error_code& reason) {
    return Fail(code, RecordPathText(path) + QStringLiteral(": ") + WithSystemReason(problem, reason));
}

int FailRecordFile(int status, const std::filesystem::path& path, bool loading, const std::error_code& reason) {
    return FailFile(kExitFile, path, RecordFileProblemText(static_cast<RecordFileStatus>(status), loading), reason);
}

int FailCsvFile(CsvStatus status, const std::filesystem::path& path, const std::error_code& reason) {
    return FailFile(kExitFile, path, CsvProblemText(status), reason);
}

std::unique_ptr<RunJournal> OpenJournalToRead(bool* missing) {
    const std::filesystem::path path = RunJournal::DefaultPath();
    const QString shown = QString::fromStdString(path.string());
    std::string error;
    bool absent = false;
    bool damaged = false;
    std::unique_ptr<RunJournal> journal = RunJournal::OpenForReading(path, &error, &absent, &damaged);
    // Warned before the result is looked at, so the notice appears even if no journal could be
    // opened.
    if (damaged) Warn(ZorCli::tr("the run journal %1 is damaged; what can still be read of it is shown").arg(shown));
    if (journal) return journal;
    // *missing is only ever set to true, so the caller must start it as false.
    if (absent && missing != nullptr) {
        *missing = true;
    } else if (absent) {
        Fail(kExitFile, ZorCli::tr("%1: there is no run journal yet").arg(shown));
    } else {
        Fail(kExitFile, shown + QStringLiteral(": ") + QString::fromStdString(error));
    }
    return nullptr;
}

}  // namespace zor::cli
