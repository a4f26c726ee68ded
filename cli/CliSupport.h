// What the commands of zor-cli share: exit codes, one-line errors on standard error, texts in the
// operator's language, device texts made safe to print, and the device objects of one session.
#ifndef ZOR_CLI_CLISUPPORT_H
#define ZOR_CLI_CLISUPPORT_H

#include <QCoreApplication>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include <KelDeviceCtrl.h>

#include "CsvWriter.h"
#include "DeviceObjects.h"
#include "MeasuringDevices.h"
#include "MonitorState.h"
#include "PdaCtrlEx.h"
#include "TestZorDoc.h"

namespace CLI {
class App;
}
namespace zor {
class RunJournal;
}

// The translation context of zor-cli's own texts.
class ZorCli {
    Q_DECLARE_TR_FUNCTIONS(ZorCli)
};

namespace zor::cli {

enum ExitCode : int {
    kExitDone = 0,
    kExitDevice = 1,  // no device found, or a device failed
    kExitUsage = 2,   // the command line or a setting was refused
    kExitFile = 3,    // a file could not be read or written
    kExitIncomplete = 4,  // written, but the run journal lacked points of the run (said which) or is damaged
    kExitDatabase = 5,    // the central database could not be reached or refused the delivery (said why)
};

// A subcommand and what runs it once the command line has been parsed.
struct Command {
    CLI::App* app = nullptr;
    std::function<int()> run;
};

Command AddScanCommand(CLI::App& parent);
Command AddMeasureCommand(CLI::App& parent);
Command AddExportCommand(CLI::App& parent);
Command AddInfoCommand(CLI::App& parent);
// Over the run journal, when the build has it.
Command AddRunsCommand(CLI::App& parent);
Command AddRecoverCommand(CLI::App& parent);
// A record's picture as the review window draws it; needs a QGuiApplication (main makes one for it).
Command AddPlotCommand(CLI::App& parent);
// Delivery to the central database.
Command AddSyncCommand(CLI::App& parent);
// The bash completion made from parent's own commands and options (hidden from --help).
Command AddCompletionCommand(CLI::App& parent);

// The run journal, opened only to read it (nothing is created or changed, a journal on a read-only file
// system is read too). A journal the check finds damaged is said on standard error and read as far as it
// goes. Null after the error line; with missing given, a missing journal sets it instead of the line.
std::unique_ptr<RunJournal> OpenJournalToRead(bool* missing = nullptr);

// "zor-cli: what" on standard error, line breaks in it turned into blanks; returns code.
int Fail(int code, const QString& what);
// The same line for a notice that does not end the command.
inline void Warn(const QString& what) { Fail(0, what); }

// CLI11's own words in its help ("Usage:", "Options:", the help flag's line) in the user's language;
// before any command or option is added, which take them over.
void TranslateCliWords(CLI::App& app);

// The UTF-8 of a text for the descriptions that CLI11 shows in its help.
std::string Utf8(const QString& text);

// A text between double quotes with JSON escapes for quotes, backslashes and control characters, so a
// device text can neither break a line nor send the terminal a control sequence.
std::string Quoted(const QString& text);

// The shortest text that reads back as the same double ("0.1", "1", "1e+300"); JSON takes it as it is.
std::string ShortestNumber(double value);
// The same for JSON, where a number that is not finite is null.
std::string JsonNumber(double value);

// The --simulate option of the commands that reach devices: absent, bare (the built-in bench) or with a
// bench file. Selects the backend; false after the error line, with the exit code in *code.
struct SimulateOption {
    bool given = false;
    std::string benchFile;
};
void AddSimulateOption(CLI::App& app, SimulateOption& simulate);
bool ApplySimulateOption(const SimulateOption& simulate, int* code);

// The device objects, adapters, reader, cycle, form state and record of one command, as the form has
// them. Closes the channels it found when it goes.
class DeviceSession {
public:
    DeviceSession();
    ~DeviceSession();
    DeviceSession(const DeviceSession&) = delete;
    DeviceSession& operator=(const DeviceSession&) = delete;

    // Detection as the form's Detection button runs it; false when nothing was found.
    bool Detect();
    void Release();
    // The devices were released channel by channel (each on its own lane): only the flags are cleared.
    void ReleasedElsewhere();

    MonitorState state;
    CTestZorDoc doc{CTestZorDoc::IntervalProfile::Untouched};
    DetectionResult detected;
    KelDeviceCtrl::CZorCtrl zor;
    CPdaCtrlEx pda;
    DeviceObjects objects{&zor, &pda};
    MeasuringDevices devices{objects, state, doc};
};

// Every file problem is one line of the same shape: "zor-cli: PATH: What went wrong. System's reason",
// the path as given (its bytes shown as the file system decodes them), the reason when there is one.
int FailFile(int code, const std::filesystem::path& path, const QString& problem, const std::error_code& reason = {});
// A record file that could not be opened or saved.
int FailRecordFile(int status, const std::filesystem::path& path, bool loading, const std::error_code& reason = {});
// A CSV file that could not be written.
int FailCsvFile(CsvStatus status, const std::filesystem::path& path, const std::error_code& reason);

// "1,2,5": outputs as the operator numbers them, into present[ch] (set to 1); false for anything else.
bool OutputsFromText(const std::string& text, int (&present)[kChannelCount]);

// Outputs as the operator numbers them: 1 to 8 for ch 0 to 7.
inline int OutputNumber(int ch) { return ch + 1; }

}  // namespace zor::cli

#endif  // ZOR_CLI_CLISUPPORT_H
