// What a test engineer expects of a command-line instrument tool: durations with units, an output's
// format chosen apart from its name, an optional header and LF line ends, a record's summary as JSON, a
// misspelt command named, a progress line that fits the terminal, and a bash completion that knows the
// program's own options.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <QString>

#include <sqlite3.h>

#include "CsvWriter.h"
#include "MeasurePlan.h"
#include "RecordFile.h"
#include "RunControl.h"
#include "TestZorDoc.h"
#include "ZorCliFixture.h"
#include "ZorCliProcess.h"

namespace zor::test {
namespace {

TEST(ZorCliDuration, TakesUnitsFromTheLargestDown) {
    struct Case {
        const char* text;
        long long ticks;  // 100 ms each; 0: refused
    };
    const Case cases[] = {
        {"500ms", 5},  {"1.5s", 15},      {"90s", 900},     {"10m", 6000},  {"2h", 72000},   {"1m30s", 900},
        {"90", 900},   {"1h30m", 54000},  {"1h0m1s", 36010}, {"1s500ms", 15}, {"20ms", 1},    {"0.25", 3},
        {"", 0},       {"10q", 0},        {"1s30m", 0},      {"1m1m", 0},     {"1m30", 0},    {"-5s", 0},
        {"+5s", 0},    {"0s", 0},         {"5 s", 0},        {" 5s", 0},      {"1e3s", 0},    {"s", 0},
        {"1.5.5s", 0}, {"40000000h", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(cli::DurationTicks(c.text), c.ticks) << c.text;
}

TEST(ZorCliProgress, LineIsCutToTheColumnsATerminalDraws) {
    struct Case {
        std::string text;
        int columns;
        std::string fits;
    };
    const Case cases[] = {
        {"12 points  0:00:01", 8, "12 point"},
        {"1: 12.34\u00B5A", 10, "1: 12.34\u00B5A"},     // µ is two bytes, one column
        {"1: 12.34\u00B5A", 9, "1: 12.34\u00B5"},
        {"\u65E5\u672C\u8A9E", 5, "\u65E5\u672C"},      // wide characters take two columns each
        {"a\u65E5", 2, "a"},
        {"short", 80, "short"},
        {"anything", 0, ""},
        {std::string("ab\xC3", 3), 10, std::string("ab\xC3", 3)},  // a cut sequence counts as one column
    };
    for (const Case& c : cases) EXPECT_EQ(cli::FitToColumns(c.text, c.columns), c.fits) << c.text << " " << c.columns;
}

// On a narrow terminal every rewrite of the progress line starts at the line's start and stays within
// one column less than the width, so nothing wraps and no stale row is left. A warning on the way (a
// loaded machine falls behind the pace) takes the line off first and stands on a line of its own.
TEST_F(ZorCli, ProgressLineFitsTheTerminalAndIsRewrittenInPlace) {
    constexpr int kColumns = 30;
    ZorCliProcess run({"measure", "--simulate=" + kModulesBench, "--interval", "0.1", "--points", "12", "-o", "-"}, {},
                      kColumns);
    ASSERT_EQ(run.Wait(), 0) << run.Stderr();
    const std::string& err = run.Stderr();
    ASSERT_EQ(err.substr(err.size() - 2), "\r\n");  // the final line end, as the terminal shows it
    int rewrites = 0;
    std::size_t widest = 0;
    for (std::size_t at = err.find('\r'); at != std::string::npos && at + 2 < err.size(); at = err.find('\r', at + 1)) {
        if (err[at + 1] == '\n') continue;  // a warning's line end, as the terminal shows it
        const std::size_t end = err.find("\x1b[K", at);
        ASSERT_NE(end, std::string::npos) << err;
        const std::string shown = err.substr(at + 1, end - at - 1);
        EXPECT_EQ(shown.find('\n'), std::string::npos) << shown;
        // Columns: one per code point here (UTF-8 continuation bytes start with binary 10).
        const auto columns = std::count_if(shown.begin(), shown.end(), [](char c) { return (c & 0xC0) != 0x80; });
        widest = std::max(widest, static_cast<std::size_t>(columns));
        ++rewrites;
        at = end;
    }
    EXPECT_GE(rewrites, 1) << err;
    for (std::size_t warning = err.find("zor-cli: "); warning != std::string::npos; warning = err.find("zor-cli: ", warning + 1)) {
        EXPECT_TRUE(warning == 0 || err.compare(warning - 4, 4, "\r\x1b[K") == 0) << "a warning after the line: " << err;
    }
    EXPECT_EQ(widest, std::size_t{kColumns - 1}) << err;  // two modules' labels need more: the line was cut
}

// The same run written as the options say: the header names the columns of the outputs found, LF ends
// the lines, and --format gives a file its format whatever its name (standard output as a record file
// too). Without the options the bytes are the form's export (the other tests of measure).
TEST_F(ZorCli, OutputsTakeTheFormatHeaderAndLineEndsAsked) {
    const std::string header = "time 1 [s],output 1 [\u00B5A],time 2 [s],output 2 [\u00B5A]";
    const std::string points = "0.00,12.3400,0.00,0.5000|0.10,12.3400,0.10,0.5000|";
    const auto lines = [&points](const std::string& first, const char* end) {
        std::string text = first.empty() ? "" : first + end;
        for (char c : points) text += c == '|' ? std::string(end) : std::string(1, c);
        return text;
    };
    std::string out;
    std::string err;
    ASSERT_EQ(RunZorCli({"measure", "--simulate=" + kModulesBench, "--interval", "0.1", "--points", "2", "--header",
                         "--lf", "--format", "csv", "-o", In("run.txt"), "-o", "-", "-o", In("run.kelzord.csv")},
                        {}, &out, &err),
              0)
        << err;
    EXPECT_EQ(out, lines(header, "\n"));
    EXPECT_EQ(ReadFile(dir / "run.txt"), lines(header, "\n"));
    EXPECT_EQ(ReadFile(dir / "run.kelzord.csv"), lines(header, "\n"));

    ASSERT_EQ(RunZorCli({"measure", "--simulate=" + kModulesBench, "--interval", "0.1", "--points", "2", "--format",
                         "kelzord", "-o", "/dev/stdout", "--no-journal"},
                        {}, &out, &err),
              0)
        << err;
    std::ofstream(dir / "stdout.kelzord", std::ios::binary) << out;
    CTestZorDoc doc(CTestZorDoc::IntervalProfile::Untouched);
    ASSERT_EQ(LoadRecordFile(doc, QString::fromStdString(In("stdout.kelzord"))), RecordFileStatus::Ok);
    EXPECT_EQ(doc.m_nCount, 2);
    EXPECT_EQ(doc.m_dValue[1][1], 0.5);
    ASSERT_EQ(RunZorCli({"export", In("stdout.kelzord"), "--channels", "1,2", "--header", "-o", "-"}, {}, &out, &err), 0)
        << err;
    EXPECT_EQ(out, lines(header, "\r\n"));

    // The first run went to the journal: recover streams it, with or without a header.
    ASSERT_EQ(RunZorCli({"recover", "1", "-o", "-"}, {}, &out, &err), 0) << err;
    EXPECT_EQ(out, lines("", "\r\n"));
    ASSERT_EQ(RunZorCli({"recover", "1", "--header", "--lf", "-o", "-"}, {}, &out, &err), 0) << err;
    EXPECT_EQ(out, lines(header, "\n"));
    ASSERT_EQ(RunZorCli({"recover", "1", "--format", "csv", "-o", In("recovered.dat")}, {}, &out, &err), 0) << err;
    EXPECT_EQ(ReadFile(dir / "recovered.dat"), lines("", "\r\n"));
}

// One JSON document a script can take apart: settings, count, and per output whether it holds data, its
// control voltage, the times of its first and last point as the export gives them, and its value range.
TEST_F(ZorCli, InfoJsonSummarisesEachOutput) {
    CTestZorDoc doc(CTestZorDoc::IntervalProfile::Untouched);
    doc.m_dInterval = 0.5;
    doc.m_dUpper = 20.0;
    doc.m_dLower = -1.5;
    for (double& volts : doc.m_dControlVolt) volts = 0.5;
    doc.m_dControlVolt[0] = 0.75;
    doc.m_nCount = 3;
    const double first[] = {12.5, -3.25, 7.0};
    const double fifth[] = {0.0, 0.001, 0.0};
    for (int point = 0; point < 3; ++point) {
        doc.m_dValue[0][point] = first[point];
        doc.m_dValue[4][point] = fifth[point];
    }
    ASSERT_EQ(SaveRecordFile(doc, QString::fromStdString(In("run.kelzord"))), RecordFileStatus::Ok);
    doc.m_nCount = 0;
    ASSERT_EQ(SaveRecordFile(doc, QString::fromStdString(In("empty.kelzord"))), RecordFileStatus::Ok);

    const auto output = [](int number, bool inUse, const char* volts, const char* rest) {
        return "{\"output\":" + std::to_string(number) + ",\"in_use\":" + (inUse ? "true" : "false") +
               ",\"control_volts\":" + volts + rest + "}";
    };
    const char* const unused = ",\"first_time\":0.00,\"last_time\":1.00,\"min\":0,\"max\":0";
    std::string expected = "{\"file\":\"" + In("run.kelzord") +
                           "\",\"interval\":0.5,\"upper\":20,\"lower\":-1.5,\"points\":3,\"outputs\":[" +
                           output(1, true, "0.75", ",\"first_time\":0.00,\"last_time\":1.00,\"min\":-3.25,\"max\":12.5");
    for (int number = 2; number <= 8; ++number) {
        expected += "," + output(number, number == 5, "0.5",
                                 number == 5 ? ",\"first_time\":0.00,\"last_time\":1.00,\"min\":0,\"max\":0.001" : unused);
    }
    expected += "]}\n";
    std::string out;
    std::string err;
    ASSERT_EQ(RunZorCli({"info", "--json", In("run.kelzord")}, {}, &out, &err), 0) << err;
    EXPECT_EQ(out, expected);

    ASSERT_EQ(RunZorCli({"info", In("empty.kelzord"), "--json"}, {}, &out, &err), 0) << err;
    const std::string none = ",\"first_time\":null,\"last_time\":null,\"min\":null,\"max\":null";
    EXPECT_EQ(out.substr(0, out.find("\"outputs\"")),
              "{\"file\":\"" + In("empty.kelzord") + "\",\"interval\":0.5,\"upper\":20,\"lower\":-1.5,\"points\":0,");
    EXPECT_NE(out.find(output(1, false, "0.75", none.c_str()) + "," + output(2, false, "0.5", none.c_str())),
              std::string::npos)
        << out;
}

// The completion is the program's own account of its options: bash completes commands (not the hidden
// one), options, the words an option takes and file names, and offers nothing for a number.
TEST_F(ZorCli, BashCompletionKnowsTheCommandsAndOptions) {
    std::string script;
    std::string err;
    ASSERT_EQ(RunZorCli({"completion", "bash"}, {}, &script, &err), 0) << err;
    std::ofstream(dir / "zor-cli.bash") << script;
    std::ofstream(dir / "run.kelzord") << "";
    struct Case {
        std::vector<std::string> words;  // the command line so far, the last word being completed
        std::string offered;             // COMPREPLY, one per line
    };
    const Case cases[] = {
        {{"zor-cli", "me"}, "measure\n"},
        {{"zor-cli", "co"}, ""},
        {{"zor-cli", "r"}, "runs\nrecover\n"},
        {{"zor-cli", "measure", "--for"}, "--format\n"},
        {{"zor-cli", "measure", "--format", ""}, "csv\nkelzord\n"},
        {{"zor-cli", "measure", "--interval", ""}, ""},
        {{"zor-cli", "recover", "--he"}, "--help\n--header\n"},
        {{"zor-cli", "info", In("run.k")}, In("run.kelzord") + "\n"},
        {{"zor-cli", "measure", "-o", In("run.k")}, In("run.kelzord") + "\n"},
        {{"zor-cli", "scan", "--"}, "--help\n--json\n--simulate\n"},
    };
    for (const Case& c : cases) {
        std::string words;
        for (const std::string& word : c.words) words += " '" + word + "'";
        const std::string call = "source '" + In("zor-cli.bash") + "'; COMP_WORDS=(" + words +
                                 "); COMP_CWORD=" + std::to_string(c.words.size() - 1) +
                                 "; _zor_cli; for w in \"${COMPREPLY[@]}\"; do echo \"$w\"; done";
        std::string out;
        ASSERT_EQ(RunCommand({"/bin/bash", "-c", call}, &out), 0) << call;
        EXPECT_EQ(out, c.offered) << words;
    }
    std::string help;
    ASSERT_EQ(RunZorCli({"--help"}, {}, &help, nullptr), 0);
    EXPECT_EQ(help.find("completion"), std::string::npos) << help;
}

// The help shows an optional bench file as optional and a point limit without CLI11's type notation, and
// says CLI11's own words in Japanese too.
TEST_F(ZorCli, HelpIsPlainInBothLanguages) {
    std::string help;
    ASSERT_EQ(RunZorCli({"measure", "--help"}, {}, &help, nullptr), 0);
    EXPECT_NE(help.find("Usage: zor-cli measure [OPTIONS]"), std::string::npos) << help;
    EXPECT_NE(help.find("  --simulate [BENCH] "), std::string::npos) << help;
    EXPECT_NE(help.find("  --points N "), std::string::npos) << help;
    EXPECT_EQ(help.find("INT in"), std::string::npos) << help;
    ASSERT_EQ(RunZorCli({"measure", "--help"}, {"LANG=ja_JP.UTF-8"}, &help, nullptr), 0);
    for (const char* word : {"使い方: zor-cli measure [オプション]", "オプション:", "このヘルプを表示して終了します"}) {
        EXPECT_NE(help.find(word), std::string::npos) << word << "\n" << help;
    }
    EXPECT_EQ(help.find("Print this help message"), std::string::npos) << help;
}

}  // namespace
}  // namespace zor::test

namespace zor::test {
namespace {

// Runs on the simulated bench are marked as such; a journal written before runs said so lists its runs
// as they were (not simulated) and takes new ones with the mark.
TEST_F(ZorCli, SimulatedRunsAreMarkedInTheJournalOldJournalsIncluded) {
    const fs::path journal = dir / "state" / "Zor" / "journal.sqlite3";
    fs::create_directories(journal.parent_path());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(journal.c_str(), &db), SQLITE_OK);
    const std::string before = ReadFile(ZOR_JOURNAL_V1_TABLES) + R"sql(
INSERT INTO run(started, ended, ending, interval, upper, lower, first_index, start_elapsed)
  VALUES('2026-01-02T03:04:05.006Z', '2026-01-02T03:05:05.006Z', 'stop', 1.0, 1.0, 0.0, 0, 0.0);
)sql";
    ASSERT_EQ(sqlite3_exec(db, before.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);

    std::string out;
    std::string err;
    ASSERT_EQ(RunZorCli({"measure", "--simulate=" + kModulesBench, "--interval", "0.1", "--points", "1", "-o", "-"}, {},
                        nullptr, &err),
              0)
        << err;
    ASSERT_EQ(RunZorCli({"runs"}, {}, &out, &err), 0) << err;
    const auto newline = out.find('\n');
    ASSERT_NE(newline, std::string::npos) << out;
    EXPECT_EQ(out.substr(0, newline + 1), "1  2026-01-02T03:04:05.006Z  interval 1 s  0 points  stop\n");
    EXPECT_TRUE(out.ends_with("  1 points  stop  simulated\n")) << out;
    ASSERT_EQ(RunZorCli({"runs", "--json"}, {}, &out, &err), 0) << err;
    EXPECT_NE(out.find("\"run\":1,\"started\":\"2026-01-02T03:04:05.006Z\",\"interval\":1,\"points\":0,\"end\":\"stop\","
                       "\"kept\":false,\"simulated\":false,\"missing\":0,\"damaged\":false,\"delivery\":\"none\",\"delivered\":0}\n"),
              std::string::npos)
        << out;
    EXPECT_TRUE(out.ends_with("\"points\":1,\"end\":\"stop\",\"kept\":false,\"simulated\":true,\"missing\":0,"
                              "\"damaged\":false,\"delivery\":\"none\",\"delivered\":0}\n")) << out;
}

}  // namespace
}  // namespace zor::test
