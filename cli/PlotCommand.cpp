// zor-cli plot RECORD|--run ID -o OUT.png|OUT.svg: the picture the review window draws of a record over a
// span of time, drawn by the same renderer on no display, for reports and scripts.
#include <CLI/CLI.hpp>

#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>

#include "CliSupport.h"
#include "ReviewPainter.h"
#include "ReviewSources.h"
#include "ViewSpan.h"

namespace zor::cli {
namespace {

// The command line as typed, with the defaults used when an option is left out. A run of 0 stands
// for no run named, and an empty from or to leaves that edge to the record.
struct PlotOptions {
    std::string record;
    std::int64_t run = 0;
    std::string output;
    std::string from;
    std::string to;
    std::string outputs = "1,2,3,4,5,6,7,8";
    std::string size = "1200x600";
    bool logarithmic = false;
};

// Bounds each side of the picture by itself. The --size refusal in RunPlot spells the limits out
// in words and has to change with them.
constexpr int kLargestSide = 16384;

// Reads "1200x600" as width 1200 and height 600, split at the first lowercase x. A second x stays
// in the height part and makes its conversion fail, as does an empty side. *size is written only
// on success.
bool SizeFromText(const std::string& text, QSize* size) {
    const std::size_t x = text.find('x');
    if (x == std::string::npos) return false;
    bool wide = false;
    bool high = false;
    const int width = QString::fromStdString(text.substr(0, x)).toInt(&wide);
    const int height = QString::fromStdString(text.substr(x + 1)).toInt(&high);
    if (!wide || !high || width < 100 || height < 80 || width > kLargestSide || height > kLargestSide) return false;
    *size = QSize(width, height);
    return true;
}

// Returns the usage exit code, so RunPlot can refuse an option in a single return statement.
int UsageProblem(const char* option, const std::string& value, const QString& expected) {
    return Fail(kExitUsage, QStringLiteral("%1 %2: ").arg(QLatin1String(option), QString::fromStdString(value)) + expected);
}

// Checks the options before the record is loaded, so a mistyped one is reported without waiting
// for a long read. After that it loads, fits the span, narrows it if asked and writes the picture.
int RunPlot(const PlotOptions& options) {
    int present[kChannelCount] = {};
    if (!OutputsFromText(options.outputs, present)) {
        return UsageProblem("--outputs", options.outputs,
                            ZorCli::tr("expected output numbers from 1 to 8 separated by commas"));
    }
    QSize size;
    if (!SizeFromText(options.size, &size)) {
        return UsageProblem("--size", options.size,
                            ZorCli::tr("expected WIDTHxHEIGHT in pixels, from 100x80 to 16384x16384"));
    }
    double from = 0.0;
    double to = 0.0;
    const QString timeExpected = ZorCli::tr("expected a time as seconds, m:ss or h:mm:ss");
    // Whether an edge was given is told by the text and not by the number, because 0 is a valid
    // time.
    if (!options.from.empty() && !review::TimeFromText(options.from, &from)) {
        return UsageProblem("--from", options.from, timeExpected);
    }
    if (!options.to.empty() && !review::TimeFromText(options.to, &to)) {
        return UsageProblem("--to", options.to, timeExpected);
    }
    const bool svg = QString::fromStdString(options.output).endsWith(QLatin1String(".svg"), Qt::CaseInsensitive);
    const bool png = QString::fromStdString(options.output).endsWith(QLatin1String(".png"), Qt::CaseInsensitive);
    if (!svg && !png) return UsageProblem("-o", options.output, ZorCli::tr("expected a file name ending in .png or .svg"));
    // The two sides are equal when both a record and a run are named or when neither is; exactly
    // one must be.
    if (options.record.empty() == (options.run == 0)) {
        return Fail(kExitUsage, ZorCli::tr("name either a record file or a run (--run ID)"));
    }

    QString problem;
    const std::filesystem::path record(options.record);  // the bytes given: the file named is the one read
    // Only the file loader is handed status, reason and cores. For a run the status stays Ok, so a
    // failed load passes the next test and is reported with problem by the one after it.
    RecordFileStatus status = RecordFileStatus::Ok;
    std::error_code reason;
    TwoCores cores;
    std::unique_ptr<review::ReviewRecord> shown =
        options.run != 0 ? review::LoadReviewRun(options.run, &problem)
                         : review::LoadReviewFile(record, &problem, {}, &status, &reason, &cores);
    if (!shown && status != RecordFileStatus::Ok) return FailRecordFile(static_cast<int>(status), record, true, reason);
    if (!shown) return Fail(kExitFile, problem);
    review::ReviewPicture picture;
    // The picture holds pointers to the loaded record and to the local cores, so both must live
    // until WriteReviewPicture has returned.
    picture.main = &shown->data;
    picture.cores = &cores;
    for (int ch = 0; ch < kChannelCount; ++ch) picture.visible[ch] = present[ch] != 0;
    // The axis is set before the fit because FitAll works from the span it is given.
    picture.span.axis = options.logarithmic ? review::ValueAxis::Logarithmic : review::ValueAxis::Linear;
    // The span over the whole record is needed even when times were given, since it supplies the
    // edge that was left out.
    picture.span = review::FitAll(picture.span, shown->data, nullptr, picture.visible);
    if (!options.from.empty() || !options.to.empty()) {
        // For a record from 0 to 300 s, --from 1:00 alone gives from 60 and takes 300 from the
        // fitted span.
        if (options.from.empty()) from = picture.span.timeFrom;
        if (options.to.empty()) to = picture.span.timeTo;
        picture.span = review::Showing(picture.span, from, to, shown->data, nullptr, picture.visible);
    }
    if (!review::WriteReviewPicture(QString::fromStdString(options.output), size, picture, &problem)) {
        return FailFile(kExitFile, std::filesystem::path(options.output), problem);
    }
    return kExitDone;
}

}  // namespace

// Parsing happens after this function has returned and writes into the bound fields, so the
// options live on the heap; the returned lambda shares their ownership and keeps them alive until
// the command runs.
Command AddPlotCommand(CLI::App& parent) {
    auto options = std::make_shared<PlotOptions>();
    CLI::App* app = parent.add_subcommand(
        "plot", Utf8(ZorCli::tr("Draw a record file or a journal run as the review window draws it, as PNG or SVG.")));
    // A name without dashes makes this a positional argument. Neither it nor --run is marked
    // required, as each replaces the other; RunPlot enforces the choice.
    app->add_option("record", options->record, Utf8(ZorCli::tr("The record file (*.kelzord).")))->type_name("RECORD");
    app->add_option("--run", options->run, Utf8(ZorCli::tr("A run of the run journal instead of a file (see zor-cli runs).")))
        ->type_name("ID");
    app->add_option("-o,--output", options->output, Utf8(ZorCli::tr("The picture to write: a name ending in .png or .svg.")))
        ->type_name("FILE")
        ->required();
    app->add_option("--from", options->from,
                    Utf8(ZorCli::tr("The time at the picture's left edge: seconds, m:ss or h:mm:ss (default: the first point).")))
        ->type_name("TIME");
    app->add_option("--to", options->to,
                    Utf8(ZorCli::tr("The time at the picture's right edge (default: the last point).")))
        ->type_name("TIME");
    // The default list names all eight outputs.
    app->add_option("--outputs", options->outputs, Utf8(ZorCli::tr("The outputs to draw, e.g. 1,5 (default: all measured).")))
        ->type_name("LIST");
    app->add_option("--size", options->size, Utf8(ZorCli::tr("The picture's size in pixels (default: 1200x600).")))
        ->type_name("WxH");
    app->add_flag("--log", options->logarithmic, Utf8(ZorCli::tr("A logarithmic value axis.")));
    // The lambda reads the options when it is called, so it sees the parsed values and not the
    // defaults present here.
    return {app, [options] { return RunPlot(*options); }};
}

}  // namespace zor::cli
