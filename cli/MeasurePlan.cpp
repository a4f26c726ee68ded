/*
 * Turns the typed settings of a measuring run into one checked plan. MakeMeasurePlan takes the
 * interval, voltages, ranges, LEDs, duration and outputs in that order; each helper writes its
 * part straight into the shared plan. The first refused setting prints its error, puts the exit
 * code in *code and ends the work, so a plan is complete only when true comes back. Outputs are
 * typed from 1 and stored from 0. OutputKindOf and DurationTicks also stand on their own for other
 * commands.
 */
#include "MeasurePlan.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <iterator>
#include <cmath>
#include <string_view>

#include "AcquisitionCycle.h"
#include "CliSupport.h"
#include "MonitorTexts.h"
#include "OutputControls.h"
#include "RecordFile.h"

namespace zor::cli {
namespace {

// The longest run worth accepting: a full record at the longest interval is under 32 years.
constexpr double kMaxDurationSeconds = 1.0e9;

// Both values go into one arg call, so a "%1" inside the typed value is shown as it is and not
// replaced.
QString Setting(const char* option, const std::string& value) {
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(option), QString::fromStdString(value));
}

int Refuse(const char* option, const std::string& value, const QString& why) {
    return Fail(kExitUsage, Setting(option, value) + QStringLiteral(": ") + why);
}

// The form's refusal: the input-error title and the range.
QString InputError(const QString& range) { return InputErrorTitleText() + QStringLiteral(": ") + range; }

// "CH=value" with CH an output number from first to last; false when it is not.
bool SplitChannelSetting(const std::string& text, int first, int last, int* ch, std::string* value) {
    // The first '=' splits the text; later ones stay in the value. An empty value, as in "1=",
    // passes here and is left to the caller to judge.
    const auto equals = text.find('=');
    if (equals == std::string::npos) return false;
    int number = 0;
    const char* begin = text.data();
    const auto [end, error] = std::from_chars(begin, begin + equals, number);
    // The number must fill everything before the '='. from_chars takes no blanks and no plus sign,
    // so "1a=2", "+1=2" and "=2" all fail here. *ch and *value are written only after this test;
    // "5=x10" gives ch 4 and "x10".
    if (error != std::errc() || end != begin + equals || number < first || number > last) return false;
    *ch = number - 1;
    *value = text.substr(equals + 1);
    return true;
}

// Settings are applied in the order typed, so an output named twice keeps its last voltage.
bool PlanVoltages(const MeasureOptions& options, MeasurePlan* plan, int* code) {
    for (const std::string& text : options.voltages) {
        int ch = 0;
        std::string value;
        if (!SplitChannelSetting(text, 1, kModuleChannels, &ch, &value)) {
            *code = Refuse("--voltage", text, ZorCli::tr("expected CH=V with CH an output from 1 to 4 (a module)"));
            return false;
        }
        // The number serves only the check and is then dropped; the plan carries the text as
        // typed.
        double volts = 0.0;
        if (!ControlVoltageFromText(value, &volts)) {
            *code = Refuse("--voltage", text, InputError(VoltRangeText()));
            return false;
        }
        plan->hasVoltage[ch] = true;
        plan->voltageText[ch] = value;
    }
    return true;
}

bool PlanRanges(const MeasureOptions& options, MeasurePlan* plan, int* code) {
    for (const std::string& text : options.ranges) {
        int ch = 0;
        std::string value;
        // Stays negative when the split fails, so a bad output number and an unknown range name
        // share the one refusal below.
        int selection = -1;
        // Ranges belong to the outputs after the modules; "2=x10" is refused although 2 is a valid
        // output elsewhere.
        if (SplitChannelSetting(text, kModuleChannels + 1, kChannelCount, &ch, &value)) {
            selection = RangeSelectionFromText(value);
        }
        if (selection < 0) {
            *code = Refuse("--range", text,
                           ZorCli::tr("expected CH=x1, x10, x100, x1000 or x10000 with CH an output from 5 to 8 (a board port)"));
            return false;
        }
        plan->rangeSelection[ch] = selection;
    }
    return true;
}

bool PlanLeds(const MeasureOptions& options, MeasurePlan* plan, int* code) {
    for (const std::string& text : options.leds) {
        int ch = 0;
        std::string value;
        const bool split = SplitChannelSetting(text, 1, kChannelCount, &ch, &value);
        // The words are compared exactly, so "ON" is refused.
        if (!split || (value != "on" && value != "off")) {
            *code = Refuse("--led", text, ZorCli::tr("expected CH=on or CH=off with CH an output from 1 to 8"));
            return false;
        }
        // Only outputs named in a setting are written; the others keep what the plan held before.
        plan->led[ch] = value == "on" ? 1 : 0;
    }
    return true;
}

bool HasSuffix(const std::string& path, std::string_view suffix) {
    return QString::fromStdString(path).endsWith(QLatin1String(suffix.data(), suffix.size()), Qt::CaseInsensitive);
}

// The run's data would be lost at its end if the file could not be created then; look now. The folder
// is the one the name's bytes give. A file that is there and writable (a device such as /dev/stdout, or
// a file in a folder of someone else's) is written in place.
bool FolderTakesFile(const std::string& path, int* code) {
    std::error_code ignored;
    const std::filesystem::path named(path);
    // The error_code overloads report a failed lookup as false instead of throwing, so an
    // unreadable path simply goes on to the folder test.
    if (std::filesystem::exists(named, ignored) && !std::filesystem::is_directory(named, ignored) &&
        ::access(named.c_str(), W_OK) == 0) {
        return true;
    }
    // A bare name such as "run.csv" has no parent path, and an empty folder path would fail the
    // test below, so "." stands for the current folder.
    const std::filesystem::path folder = named.has_parent_path() ? named.parent_path() : std::filesystem::path(".");
    const bool isFolder = std::filesystem::is_directory(folder, ignored);
    // A new file needs a writable folder. An existing file that is not writable itself also passes
    // here when its folder is writable.
    if (isFolder && ::access(folder.c_str(), W_OK) == 0) return true;
    const QString why = isFolder ? ZorCli::tr("the folder is not writable") : ZorCli::tr("no such folder");
    *code = Fail(kExitFile, RecordPathText(named) + QStringLiteral(": ") + why);
    return false;
}

// Handles the outputs in the order given and keeps that order in the plan. --json can be judged
// only after the loop, once it is known whether one of them is the stream.
bool PlanOutputs(const MeasureOptions& options, MeasurePlan* plan, int* code) {
    if (options.outputs.empty()) {
        *code = Fail(kExitUsage, ZorCli::tr("-o FILE is needed: a .csv or .kelzord file, or - for standard output"));
        return false;
    }
    bool stream = false;
    for (const std::string& path : options.outputs) {
        OutputKind kind = OutputKind::Csv;
        // The kind is settled before the folder is looked at, so a name with an unknown ending is
        // a usage error even when its folder is missing too.
        if (!OutputKindOf(path, options.format, &kind, code)) return false;
        if (kind == OutputKind::Stream) {
            if (stream) {
                *code = Refuse("-o", path, ZorCli::tr("standard output can be named only once"));
                return false;
            }
            stream = true;
            // The stream has no path and skips the folder test, which would otherwise look for a
            // file named "-".
            plan->outputs.push_back({OutputKind::Stream, {}});
            continue;
        }
        if (!FolderTakesFile(path, code)) return false;
        plan->outputs.push_back({kind, path});
    }
    if (options.json && !stream) {
        *code = Fail(kExitUsage, ZorCli::tr("--json applies to the points streamed to standard output (-o -)"));
        return false;
    }
    plan->jsonStream = options.json;
    plan->csv = options.csv;
    return true;
}

}  // namespace

// The format is checked first, so a misspelt one is refused for "-" as well. A given format wins
// over the name's ending: "run.csv" with kelzord becomes a record. *kind is written only on
// success.
bool OutputKindOf(const std::string& path, const std::string& format, OutputKind* kind, int* code) {
    if (!format.empty() && format != "csv" && format != "kelzord") {
        *code = Refuse("--format", format, ZorCli::tr("expected csv or kelzord"));
        return false;
    }
    if (path == "-") {
        if (format == "csv" || format.empty()) {
            *kind = OutputKind::Stream;
            return true;
        }
        *code = Refuse("-o", path, ZorCli::tr("standard output takes CSV; name a file for a record (e.g. -o /dev/stdout)"));
        return false;
    }
    if (!format.empty()) {
        *kind = format == "csv" ? OutputKind::Csv : OutputKind::Record;
    } else if (HasSuffix(path, kRecordFileExtension)) {
        *kind = OutputKind::Record;
    } else if (HasSuffix(path, ".csv")) {
        *kind = OutputKind::Csv;
    } else {
        *code = Refuse("-o", path, ZorCli::tr("the file name must end in .csv or .kelzord, or --format must say which"));
        return false;
    }
    return true;
}

long long DurationTicks(const std::string& text) {
    // Parts from the largest unit down, each unit at most once: "1h30m", "1m30s", "1.5s", "500ms".
    struct Unit {
        std::string_view name;
        double seconds;
    };
    // The order matters: the index of a unit is its rank, and the parser only moves forward
    // through this table.
    constexpr Unit kUnits[] = {{"h", 3600.0}, {"m", 60.0}, {"s", 1.0}, {"ms", 0.001}};
    double seconds = 0.0;
    std::size_t nextUnit = 0;  // index into kUnits of the largest unit still allowed
    const char* at = text.data();
    const char* const end = at + text.size();
    if (at == end) return 0;
    while (at != end) {
        // Digits only: no sign, no exponent, no blanks.
        if (*at < '0' || *at > '9') return 0;
        double number = 0.0;
        // The fixed format leaves an exponent unread: "1e5" stops after the 1, and "e" is then
        // refused as an unknown unit. A number too large for a double comes back as an error.
        const auto [unitStart, error] = std::from_chars(at, end, number, std::chars_format::fixed);
        if (error != std::errc()) return 0;
        const char* unitEnd = unitStart;
        while (unitEnd != end && *unitEnd >= 'a' && *unitEnd <= 'z') ++unitEnd;
        // All lowercase letters after the number are taken together, so "500ms" yields "ms" and
        // not "m" with a rest.
        const std::string_view unit(unitStart, static_cast<std::size_t>(unitEnd - unitStart));
        // "90" is accepted as 90 seconds. "1m30" is refused because its 30 is not the first part,
        // and "5 s" because text follows the number.
        if (unit.empty()) {
            // Plain seconds only when the number is all there is.
            if (at != text.data() || unitEnd != end) return 0;
            seconds = number;
            break;
        }
        const auto known = std::find_if(std::begin(kUnits), std::end(kUnits), [unit](const Unit& u) { return u.name == unit; });
        if (known == std::end(kUnits)) return 0;
        const auto index = static_cast<std::size_t>(known - std::begin(kUnits));
        // In "1h30m" the h sets nextUnit to 1 and m has index 1, so it passes. "30m1h" fails,
        // since h has index 0 while nextUnit is 2; a repeated unit fails the same way.
        if (index < nextUnit) return 0;
        nextUnit = index + 1;
        seconds += number * known->seconds;
        at = unitEnd;
    }
    // Zero cannot be a valid duration because 0 is the answer for text not understood. The upper
    // bound also keeps the rounded tick count well inside long long.
    if (!(seconds > 0.0) || seconds > kMaxDurationSeconds) return 0;
    // A whole number of ticks; a duration shorter than one tick still takes one.
    return std::max(1LL, std::llround(seconds * 1000 / kTickMilliseconds));
}

// Nothing is undone on failure: settings accepted before the refused one remain in the plan, so
// the caller must not use it after false.
bool MakeMeasurePlan(const MeasureOptions& options, MeasurePlan* plan, int* code) {
    if (!IntervalFromText(options.interval, &plan->interval)) {
        *code = Refuse("--interval", options.interval, InputError(IntervalRangeText()));
        return false;
    }
    plan->intervalText = options.interval;
    if (!PlanVoltages(options, plan, code) || !PlanRanges(options, plan, code) || !PlanLeds(options, plan, code)) {
        return false;
    }
    // An empty duration means no limit and leaves tickLimit untouched; it must not reach
    // DurationTicks, which returns 0 for empty text and would have it refused.
    if (!options.duration.empty()) {
        plan->tickLimit = DurationTicks(options.duration);
        if (plan->tickLimit == 0) {
            *code = Refuse("--duration", options.duration, ZorCli::tr("expected a time such as 500ms, 1.5s, 90s, 10m, 2h or 1m30s"));
            return false;
        }
    }
    plan->pointLimit = options.points;
    // The outputs come last, so the folders are looked at only once every setting before them has
    // been accepted.
    return PlanOutputs(options, plan, code);
}

}  // namespace zor::cli
