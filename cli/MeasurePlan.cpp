#include "MeasurePlan.h"

#include <unistd.h>

#include <charconv>
#include <filesystem>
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
    const auto equals = text.find('=');
    if (equals == std::string::npos) return false;
    int number = 0;
    const char* begin = text.data();
    const auto [end, error] = std::from_chars(begin, begin + equals, number);
    if (error != std::errc() || end != begin + equals || number < first || number > last) return false;
    *ch = number - 1;
    *value = text.substr(equals + 1);
    return true;
}

bool PlanVoltages(const MeasureOptions& options, MeasurePlan* plan, int* code) {
    for (const std::string& text : options.voltages) {
        int ch = 0;
        std::string value;
        if (!SplitChannelSetting(text, 1, kModuleChannels, &ch, &value)) {
            *code = Refuse("--voltage", text, ZorCli::tr("expected CH=V with CH an output from 1 to 4 (a module)"));
            return false;
        }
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
        int selection = -1;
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
        if (!split || (value != "on" && value != "off")) {
            *code = Refuse("--led", text, ZorCli::tr("expected CH=on or CH=off with CH an output from 1 to 8"));
            return false;
        }
        plan->led[ch] = value == "on" ? 1 : 0;
    }
    return true;
}

bool HasSuffix(const std::string& path, std::string_view suffix) {
    return QString::fromStdString(path).endsWith(QLatin1String(suffix.data(), suffix.size()), Qt::CaseInsensitive);
}

// The run's data would be lost at its end if the file could not be created then; look now. The folder
// is the one the name's bytes give.
bool FolderTakesFile(const std::string& path, int* code) {
    std::error_code ignored;
    const std::filesystem::path named(path);
    const std::filesystem::path folder = named.has_parent_path() ? named.parent_path() : std::filesystem::path(".");
    const bool isFolder = std::filesystem::is_directory(folder, ignored);
    if (isFolder && ::access(folder.c_str(), W_OK) == 0) return true;
    const QString why = isFolder ? ZorCli::tr("the folder is not writable") : ZorCli::tr("no such folder");
    *code = Fail(kExitFile, RecordPathText(named) + QStringLiteral(": ") + why);
    return false;
}

bool PlanOutputs(const MeasureOptions& options, MeasurePlan* plan, int* code) {
    if (options.outputs.empty()) {
        *code = Fail(kExitUsage, ZorCli::tr("-o FILE is needed: a .csv or .kelzord file, or - for standard output"));
        return false;
    }
    bool stream = false;
    for (const std::string& path : options.outputs) {
        if (path == "-") {
            if (stream) {
                *code = Refuse("-o", path, ZorCli::tr("standard output can be named only once"));
                return false;
            }
            stream = true;
            plan->outputs.push_back({OutputKind::Stream, {}});
            continue;
        }
        OutputKind kind = OutputKind::Csv;
        if (!FileOutputKind(path, &kind, code) || !FolderTakesFile(path, code)) return false;
        plan->outputs.push_back({kind, path});
    }
    if (options.json && !stream) {
        *code = Fail(kExitUsage, ZorCli::tr("--json applies to the points streamed to standard output (-o -)"));
        return false;
    }
    plan->jsonStream = options.json;
    return true;
}

}  // namespace

bool FileOutputKind(const std::string& path, OutputKind* kind, int* code) {
    if (HasSuffix(path, kRecordFileExtension)) {
        *kind = OutputKind::Record;
    } else if (HasSuffix(path, ".csv")) {
        *kind = OutputKind::Csv;
    } else {
        *code = Refuse("-o", path, ZorCli::tr("the file name must end in .csv or .kelzord"));
        return false;
    }
    return true;
}

long long DurationTicks(const std::string& text) {
    double seconds = 0.0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const auto [unit, error] = std::from_chars(begin, end, seconds, std::chars_format::fixed);
    if (error != std::errc() || unit == begin) return 0;
    const std::string_view suffix(unit, static_cast<std::size_t>(end - unit));
    if (suffix == "m") {
        seconds *= 60;
    } else if (suffix == "h") {
        seconds *= 3600;
    } else if (!suffix.empty() && suffix != "s") {
        return 0;
    }
    if (!(seconds > 0.0) || seconds > kMaxDurationSeconds) return 0;
    // A whole number of ticks; a duration shorter than one tick still takes one.
    return std::max(1LL, std::llround(seconds * 1000 / kTickMilliseconds));
}

bool MakeMeasurePlan(const MeasureOptions& options, MeasurePlan* plan, int* code) {
    if (!IntervalFromText(options.interval, &plan->interval)) {
        *code = Refuse("--interval", options.interval, InputError(IntervalRangeText()));
        return false;
    }
    plan->intervalText = options.interval;
    if (!PlanVoltages(options, plan, code) || !PlanRanges(options, plan, code) || !PlanLeds(options, plan, code)) {
        return false;
    }
    if (!options.duration.empty()) {
        plan->tickLimit = DurationTicks(options.duration);
        if (plan->tickLimit == 0) {
            *code = Refuse("--duration", options.duration, ZorCli::tr("expected a time such as 90s, 10m or 2h"));
            return false;
        }
    }
    plan->pointLimit = options.points;
    return PlanOutputs(options, plan, code);
}

}  // namespace zor::cli
