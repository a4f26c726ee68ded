// The program's command line through its real process: help and the version without a display, Qt's own
// options handed on to the window system, and a record file whose name is not valid UTF-8 opened by its
// bytes. Each run has its own home, profile and journal, and no window system but the one it is told.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "RecordFile.h"
#include "TestZorDoc.h"
#include "ZorCliProcess.h"

namespace zor::test {
namespace {

namespace fs = std::filesystem;

class ZorProgram : public testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::path(testing::TempDir()) /
              ("zor-program-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::vector<std::string> Environment() const {
        return {"HOME=" + dir.string(),
                "XDG_CONFIG_HOME=" + (dir / "config").string(),
                "XDG_STATE_HOME=" + (dir / "state").string(),
                "LANG=C.UTF-8",
                "LC_ALL",
                "LANGUAGE",
                "QT_QPA_PLATFORM",
                "DISPLAY",
                "WAYLAND_DISPLAY",
                "ZOR_TEST_AUTOSTART=1"};
    }
    fs::path Journal() const { return dir / "state" / "Zor" / "journal.sqlite3"; }
};

struct AnswerCase {
    const char* name;
    std::vector<std::string> arguments;
    int exitCode;
    std::string out;  // what standard output contains
    std::string err;  // what standard error contains
};

// No window system is reachable here: each answer comes before one is needed.
TEST_F(ZorProgram, AnswersHelpVersionAndRefusalsWithoutADisplay) {
    const AnswerCase cases[] = {
        {"help", {"--help"}, 0, "--simulate", ""},
        {"version after Qt's options", {"-platform", "offscreen", "-style=fusion", "-reverse", "--version"}, 0,
         "Zor 1.2.0\n", ""},
        {"help after X11's options", {"-display", ":99", "-geometry", "640x480", "-h"}, 0, "--simulate", ""},
        {"an option neither ours nor Qt's", {"-platform", "offscreen", "--fast"}, 2, "", "Unknown option 'fast'"},
    };
    for (const AnswerCase& answer : cases) {
        ZorCliProcess program(ZOR_PROGRAM, answer.arguments, Environment());
        EXPECT_EQ(program.Wait(), answer.exitCode) << answer.name << ": " << program.Stderr();
        EXPECT_NE(program.Stdout().find(answer.out), std::string::npos) << answer.name << ": " << program.Stdout();
        EXPECT_NE(program.Stderr().find(answer.err), std::string::npos) << answer.name << ": " << program.Stderr();
    }
}

// The journal appears once the program has opened the record, shown its window and started the run that
// ZOR_TEST_AUTOSTART asks for; a record it could not open would have stopped it at a message box.
bool WaitForJournal(ZorCliProcess& program, const fs::path& journal) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
        if (fs::exists(journal)) return true;
        if (!program.Running()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Seen: "Zor -platform offscreen" ended with "Unknown option", and a record named n\xFF.kelzord was looked
// for as n\xEF\xBF\xBD.kelzord (the replacement character's UTF-8), another file or none.
TEST_F(ZorProgram, QtsOptionsReachTheWindowSystemAndTheRecordIsOpenedByItsBytes) {
    const fs::path record = dir / "n\xff.kelzord";
    CTestZorDoc doc(CTestZorDoc::IntervalProfile::Untouched);
    doc.m_dInterval = 0.1;
    ASSERT_EQ(SaveRecordFile(doc, record), RecordFileStatus::Ok);
    std::ofstream(dir / "n\xef\xbf\xbd.kelzord") << "not a record";  // what the decoded name would open

    const std::vector<std::vector<std::string>> qtOptions = {
        {"-platform", "offscreen"},
        {"--platform", "offscreen", "-style", "fusion", "-reverse"},
        {"-style=fusion", "-platform", "offscreen", "-qwindowtitle", "bench 3"},
    };
    for (const std::vector<std::string>& options : qtOptions) {
        fs::remove_all(dir / "state");
        std::vector<std::string> arguments = options;
        arguments.push_back("--simulate=" ZOR_FIXED_BENCH);
        arguments.push_back(record.string());
        ZorCliProcess program(ZOR_PROGRAM, arguments, Environment());
        const bool started = WaitForJournal(program, Journal());
        program.Signal(SIGKILL);
        const int code = program.Wait();
        EXPECT_TRUE(started) << options[0] << " " << options[1] << ": exit " << code << ", " << program.Stderr();
    }
}

// A refusal and a warning are said in the operator's language: the command line is read again under the
// translations whenever there is something to say.
TEST_F(ZorProgram, SaysRefusalsAndWarningsInTheOperatorsLanguage) {
    std::vector<std::string> japanese = Environment();
    std::replace(japanese.begin(), japanese.end(), std::string("LANG=C.UTF-8"), std::string("LANG=ja_JP.UTF-8"));
    {
        ZorCliProcess refused(ZOR_PROGRAM, {"--simulate="}, japanese);
        EXPECT_EQ(refused.Wait(), 2);
        EXPECT_NE(refused.Stderr().find("--simulate= にはベンチファイルが必要です"), std::string::npos) << refused.Stderr();
    }
    const fs::path record = dir / "first.kelzord";
    CTestZorDoc doc(CTestZorDoc::IntervalProfile::Untouched);
    ASSERT_EQ(SaveRecordFile(doc, record), RecordFileStatus::Ok);
    ZorCliProcess program(ZOR_PROGRAM,
                          {"-platform", "offscreen", "--simulate=" ZOR_FIXED_BENCH, record.string(), "second.kelzord"},
                          japanese);
    const bool started = WaitForJournal(program, Journal());
    program.Signal(SIGKILL);
    const int code = program.Wait();
    EXPECT_TRUE(started) << "exit " << code << ", " << program.Stderr();
    EXPECT_NE(program.Stderr().find("second.kelzord は無視されました"), std::string::npos) << program.Stderr();
}

}  // namespace
}  // namespace zor::test
