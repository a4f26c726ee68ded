// What zor-cli's files survive, on the real process: a stop signal in its first moments, a kill in the
// middle of writing, a disk that cannot confirm the new name, and a reader that closes the pipe early.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "FileSystemFaults.h"
#include "RecordFile.h"
#include "TestZorDoc.h"
#include "ZorCliFixture.h"
#include "ZorCliProcess.h"

namespace zor::test {
namespace {

constexpr int kFullRecord = CTestZorDoc::kMaxPoints;
const std::string kOldFile = "an older file that a failed or stopped export must leave as it was\r\n";

// A record file of count points that vary, so that the CSV has something to say.
void MakeRecord(const fs::path& path, int count) {
    CTestZorDoc doc(CTestZorDoc::IntervalProfile::Untouched);
    doc.m_dInterval = 0.1;
    doc.m_nCount = count;
    for (int ch = 0; ch < CTestZorDoc::kChannels; ++ch) {
        for (int point = 0; point < count; ++point) doc.m_dValue[ch][point] = ch + point * 1e-3;
    }
    ASSERT_EQ(SaveRecordFile(doc, path), RecordFileStatus::Ok);
}

std::string Link(const fs::path& path) {
    std::error_code error;
    const fs::path target = fs::read_symlink(path, error);
    return error ? std::string() : target.string();
}

bool RunsZorCli(pid_t pid) { return Link("/proc/" + std::to_string(pid) + "/exe") == ZOR_CLI_PATH; }

bool CatchesSignal(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) != 0) continue;
        const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
        return (caught >> (signal - 1) & 1U) != 0;
    }
    return false;
}

// Whether the process has a file open whose name (as the system shows it) satisfies wanted.
bool HasOpen(pid_t pid, const std::function<bool(const std::string&)>& wanted) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        if (wanted(Link(entry.path()))) return true;
    }
    return false;
}

// Polls the process until condition holds or it ended; false when it ended first.
bool Await(ZorCliProcess& process, const std::function<bool()>& condition) {
    while (process.Running()) {
        if (condition()) return true;
    }
    return false;
}

bool FolderTakesUnnamedFiles(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

class ZorCliFiles : public ZorCli {
protected:
    fs::path record;
    fs::path target;
    void SetUp() override {
        ZorCli::SetUp();
        record = dir / "run.kelzord";
        target = dir / "out.csv";
        ASSERT_TRUE(WriteAll(target, kOldFile));
    }
    // Only the record, the old target and what the test named.
    void ExpectNothingElse(std::vector<std::string> named = {}) {
        named.insert(named.end(), {"out.csv", "run.kelzord"});
        std::sort(named.begin(), named.end());
        EXPECT_EQ(FolderNames(dir), named);
        EXPECT_EQ(ReadAll(target), kOldFile);
    }
};

// A stop that comes while the program is still starting (loading its libraries and texts, about to read a
// large record) ends the export as a later one does: its message, exit status 3, the old file untouched.
// The signal goes as soon as the program has anything to catch it with, or has opened the record.
TEST_F(ZorCliFiles, AStopSignalInTheFirstMomentsEndsTheExportCleanly) {
    MakeRecord(record, kFullRecord);
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        ZorCliProcess process({"export", record.string(), "-o", target.string()});
        const pid_t pid = process.Pid();
        const bool reached = Await(process, [&] {
            return RunsZorCli(pid) &&
                   (CatchesSignal(pid, signal) || HasOpen(pid, [&](const std::string& name) { return name == record.string(); }));
        });
        ASSERT_TRUE(reached) << process.Stderr();
        process.Signal(signal);
        EXPECT_EQ(process.Wait(), 3);
        EXPECT_EQ(process.Stderr(), "zor-cli: the export was stopped\n");
        ExpectNothingElse();
    }
}

// A kill while the new file is written leaves nothing beside the old one: the file being written has no
// name where the file system allows it; where it must have one, the next save into the folder removes it.
TEST_F(ZorCliFiles, AKillWhileExportingLeavesNoTemporaryFileBehind) {
    MakeRecord(record, kFullRecord);
    ZorCliProcess process({"export", record.string(), "-o", target.string()});
    const pid_t pid = process.Pid();
    const std::string folder = dir.string() + "/";
    const bool writing = Await(process, [&] {
        return HasOpen(pid, [&](const std::string& name) { return name.rfind(folder, 0) == 0 && name != record.string(); });
    });
    ASSERT_TRUE(writing) << "the export ended before the test saw it write: " << process.Stderr();
    process.Signal(SIGKILL);
    ASSERT_EQ(process.Wait(), 128 + SIGKILL);
    if (FolderTakesUnnamedFiles(dir)) ExpectNothingElse();

    std::string err;
    ASSERT_EQ(RunZorCli({"export", record.string(), "--channels", "1", "-o", In("next.csv")}, {}, nullptr, &err), 0) << err;
    ExpectNothingElse({"next.csv"});
}

// Everything written and renamed, but the folder's sync fails: the new file may not survive a power cut,
// so the program says so and fails, for the CSV and the record file alike.
TEST_F(ZorCliFiles, ANewNameTheDiskCannotConfirmIsAFailure) {
    MakeRecord(record, 100);
    std::string asanOptions = "verify_asan_link_order=0";
    if (const char* given = std::getenv("ASAN_OPTIONS")) asanOptions = std::string(given) + ":" + asanOptions;
    const std::vector<std::string> faulty = {"LD_PRELOAD=" ZOR_FOLDER_SYNC_FAULT, "ZOR_FAIL_FOLDER_SYNC=" + dir.string(),
                                             "ASAN_OPTIONS=" + asanOptions};
    std::string err;
    EXPECT_EQ(RunZorCli({"export", record.string(), "-o", target.string()}, faulty, nullptr, &err), 3);
    EXPECT_EQ(err, "zor-cli: " + target.string() +
                       ": This file was written, but the system could not confirm that it is on the disk. "
                       "Input/output error\n");
    EXPECT_EQ(RunZorCli({"measure", "--simulate=" + kModulesBench, "--interval", "0.1", "--points", "1", "--no-journal", "-o",
                         In("m.kelzord")},
                        faulty, nullptr, &err),
              3);
    EXPECT_EQ(err, "zor-cli: " + In("m.kelzord") +
                       ": The file was written, but the system could not confirm that it is on the disk. "
                       "Input/output error\n");
    // The same commands without the fault succeed: the failure was the folder's sync alone.
    EXPECT_EQ(RunZorCli({"export", record.string(), "-o", target.string()}, {}, nullptr, &err), 0) << err;
}

// `| head -1`: the reader has its line and closes the pipe; the export has done what was wanted.
TEST_F(ZorCliFiles, AReaderThatClosesThePipeEarlyIsNoError) {
    MakeRecord(record, 100000);  // far more than a pipe holds
    ZorCliProcess process({"export", record.string(), "-o", "-"});
    std::string line;
    ASSERT_TRUE(process.ReadLine(&line));
    EXPECT_EQ(line, "0.00,0.0000,0.00,1.0000,0.00,2.0000,0.00,3.0000,0.00,4.0000,0.00,5.0000,0.00,6.0000,0.00,7.0000");
    process.CloseStdout();
    EXPECT_EQ(process.Wait(), 0);
    EXPECT_EQ(process.Stderr(), "");
}

}  // namespace
}  // namespace zor::test
