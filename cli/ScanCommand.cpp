// zor-cli scan: every module and board port that detection finds, as the form's detection finds them,
// one line each (or one JSON object each with --json).
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <string>

#include "ChannelInfo.h"
#include "CliSupport.h"
#include "MonitorTexts.h"
#include "OutputControls.h"

namespace zor::cli {
namespace {

// CLI11 fills these fields during the parse and RunScan reads them afterwards, so they hold only
// defaults until then.
struct ScanOptions {
    bool json = false;
    SimulateOption simulate;
};

// Module texts arrive in the system's 8-bit encoding, as the form takes them; a board's serial is bytes.
QString ModuleText(std::string (*query)(ModuleAccess&, int), DeviceSession& session, int index) {
    return QString::fromLocal8Bit(query(session.devices.modules, index));
}

// JSON takes the key and the value as they are; a line of text may word the key and add a unit.
std::string Field(const char* key, const std::string& value, bool json, const char* word = nullptr,
                  const char* unit = "") {
    // The leading comma relies on the caller having opened the object with a first member, and the
    // value must come ready for JSON, quotes included. Field("led", "true", true, "LED") gives
    // ,"led":true while Field("led", "on", false, "LED") gives two spaces and then LED on; word
    // and unit never reach the JSON.
    if (json) return std::string(",\"") + key + "\":" + value;
    return std::string("  ") + (word != nullptr ? word : key) + ' ' + value + unit;
}

// The JSON words are bare literals, so Field can append them without quotes.
std::string Bool(bool on, bool json) {
    if (json) return on ? "true" : "false";
    return on ? "on" : "off";
}

// The four texts are queried here through the session's modules, with the channel number as module
// index; LED and voltage come from what detection stored in session.detected.
std::string ModuleLine(DeviceSession& session, int ch, bool json) {
    const DetectedChannel& shown = session.detected.channel[ch];
    std::string line = json ? "{\"output\":" + std::to_string(OutputNumber(ch)) + ",\"kind\":\"module\",\"index\":" +
                                  std::to_string(ch)
                            : "output " + std::to_string(OutputNumber(ch)) + "  module " + std::to_string(ch);
    line += Field("serial", Quoted(ModuleText(GetModuleSerialText, session, ch)), json);
    line += Field("name", Quoted(ModuleText(GetModuleNameText, session, ch)), json);
    line += Field("sensor", Quoted(ModuleText(GetModuleSensorText, session, ch)), json);
    line += Field("version", Quoted(ModuleText(GetModuleVersionText, session, ch)), json);
    line += Field("led", Bool(shown.ledChecked, json), json, "LED");
    // Leading padding is cut off so that JSON gets a bare number; the text must hold a character
    // other than a space.
    line += Field("control_volts", shown.voltText.substr(shown.voltText.find_first_not_of(' ')), json, "voltage", " V");
    return json ? line + '}' : line;
}

std::string BoardLine(DeviceSession& session, int ch, bool json) {
    // Boards follow the modules in the channel numbering, so channel kModuleChannels is port 0.
    const int port = ch - kModuleChannels;
    const DetectedChannel& shown = session.detected.channel[ch];
    std::string line = json ? "{\"output\":" + std::to_string(OutputNumber(ch)) + ",\"kind\":\"board\",\"index\":" +
                                  std::to_string(port)
                            : "output " + std::to_string(OutputNumber(ch)) + "  board " + std::to_string(port);
    const QString serial = QString::fromUtf8(GetBoardSerialText(session.devices.boards, port));
    unsigned int firmware = 0;
    // A failed query counts as version 0, so the board still gets its line with every field.
    if (session.devices.boards.GetFirmwareVersion(port, &firmware) != Status_Success) firmware = 0;
    // A negative selection means no range is chosen and must not index kRangeTexts.
    const int range = shown.rangeSelection;
    const std::string rangeText = range >= 0 ? kRangeTexts[range] : "none";
    line += Field("serial", Quoted(serial), json);
    // Only JSON puts quotes round this text and the range, whereas the serial goes through Quoted
    // in both forms.
    line += Field("firmware", json ? '"' + FirmwareVersionText(firmware) + '"' : FirmwareVersionText(firmware), json);
    line += Field("range", json ? '"' + rangeText + '"' : rangeText, json);
    line += Field("led", Bool(shown.ledChecked, json), json, "LED");
    return json ? line + '}' : line;
}

int RunScan(const ScanOptions& options) {
    int code = kExitDone;
    // Comes before the session is made, so detection runs with the option applied; a refusal ends
    // the command with the code it set.
    if (!ApplySimulateOption(options.simulate, &code)) return code;
    DeviceSession session;
    if (!session.Detect()) return Fail(kExitDevice, NothingFoundText());
    for (int ch = 0; ch < kChannelCount; ++ch) {
        if (!session.state.m_bPresent[ch]) continue;
        const std::string line =
            ch < kModuleChannels ? ModuleLine(session, ch, options.json) : BoardLine(session, ch, options.json);
        std::printf("%s\n", line.c_str());
    }
    // printf may leave lines in the buffer, so a full disk or closed pipe can show up only at this
    // flush.
    if (std::fflush(stdout) != 0) return Fail(kExitFile, ZorCli::tr("writing the standard output failed"));
    return kExitDone;
}

}  // namespace

Command AddScanCommand(CLI::App& parent) {
    // Shared with the returned lambda, because CLI11 keeps references to these fields and the
    // command runs after this function has returned.
    auto options = std::make_shared<ScanOptions>();
    CLI::App* app = parent.add_subcommand(
        "scan", Utf8(ZorCli::tr("List every module and board port found, with what the devices say about themselves.")));
    app->add_flag("--json", options->json, Utf8(ZorCli::tr("Write JSON Lines: one JSON object per device, one per line.")));
    AddSimulateOption(*app, options->simulate);
    return {app, [options] { return RunScan(*options); }};
}

}  // namespace zor::cli
