// The one way the program writes files: the target is replaced only by a complete, synced file; a failure
// on a real full file system leaves the old file byte for byte and no temporary file; a folder that may
// not be written gets the file written in place, links and owner kept; devices are never replaced.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cerrno>
#include <future>
#include <string>

#include "FileSystemFaults.h"
#include "SafeFile.h"

namespace zor {
namespace {

namespace fs = std::filesystem;
using test::FolderNames;
using test::ReadAll;
using test::WriteAll;

const std::string kOld = "the previous file, which must survive any failed save\n";

// Writes text in pieces of the given size, as the record (large blocks) and the CSV (lines) do.
bool Save(SafeFile& file, const std::string& text, std::size_t piece) {
    if (!file.Open()) return false;
    for (std::size_t at = 0; at < text.size(); at += piece) {
        if (!file.Write(text.data() + at, std::min(piece, text.size() - at))) break;
    }
    return file.Commit();
}

struct stat Stat(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info;
}

class SafeFileTest : public testing::Test {
protected:
    fs::path folder = test::MakeTemporaryFolder("zor-safefile");
    void TearDown() override { fs::remove_all(folder); }
};

TEST_F(SafeFileTest, NewAndReplacedFilesHoldExactlyWhatWasWritten) {
    const fs::path target = folder / "data.csv";
    const std::string big(200000, 'x');  // larger than the buffer: written straight through
    for (const std::string& text : {std::string("first\r\n"), big, std::string()}) {
        SafeFile file(target);
        ASSERT_TRUE(Save(file, text, 1000)) << file.Error().message();
        EXPECT_FALSE(file.InPlace());
        EXPECT_EQ(ReadAll(target), text);
        EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"data.csv"});
    }
}

TEST_F(SafeFileTest, ANewFileGetsTheUsualPermissionsAndAReplacedOneKeepsItsOwn) {
    const mode_t mask = ::umask(022);
    const fs::path target = folder / "run.kelzord";
    SafeFile created(target);
    ASSERT_TRUE(Save(created, "a", 1));
    EXPECT_EQ(Stat(target).st_mode & 07777, 0644u);

    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(target.c_str(), 4321, 4322), 0);
    }
    SafeFile replaced(target);
    ASSERT_TRUE(Save(replaced, "b", 1));
    ::umask(mask);
    EXPECT_EQ(ReadAll(target), "b");
    EXPECT_EQ(Stat(target).st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(Stat(target).st_uid, 4321u);
        EXPECT_EQ(Stat(target).st_gid, 4322u);
    }
}

// A short text fails only when it is written out at commit, a long one while writing.
TEST_F(SafeFileTest, AFullFileSystemLeavesTheOldFileAndNoTemporaryOne) {
    test::FullFileSystem disk;
    if (!disk.Mounted()) GTEST_SKIP() << disk.WhyNot();
    const fs::path target = disk.Folder() / "run.csv";
    ASSERT_TRUE(WriteAll(target, kOld));
    ASSERT_TRUE(disk.Fill());
    for (std::size_t size : {std::size_t{6000}, std::size_t{300000}}) {
        SafeFile file(target);
        EXPECT_FALSE(Save(file, std::string(size, 'n'), 4096)) << size;
        EXPECT_EQ(file.Error(), std::errc::no_space_on_device) << file.Error().message();
        EXPECT_EQ(ReadAll(target), kOld);
        EXPECT_EQ(FolderNames(disk.Folder()), (std::vector<std::string>{"filler", "run.csv"}));
    }
}

TEST_F(SafeFileTest, AnAbandonedFileChangesNothing) {
    const fs::path target = folder / "run.csv";
    ASSERT_TRUE(WriteAll(target, kOld));
    {
        SafeFile file(target);
        ASSERT_TRUE(file.Open());
        ASSERT_TRUE(file.Write("new", 3));
    }
    EXPECT_EQ(ReadAll(target), kOld);
    EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"run.csv"});
}

TEST_F(SafeFileTest, AFolderThatMayNotBeWrittenGetsTheFileWrittenInPlaceKeepingItsLinks) {
    test::ReadOnlyFolder locked;
    const fs::path target = locked.Folder() / "run.csv";
    const fs::path link = locked.Folder() / "same-file.csv";
    ASSERT_TRUE(WriteAll(target, kOld));
    ASSERT_EQ(::link(target.c_str(), link.c_str()), 0);
    const struct stat before = Stat(target);
    ASSERT_TRUE(locked.Lock()) << "the folder could still be written";

    SafeFile file(target);
    const bool saved = Save(file, "shorter\r\n", 4);
    const std::error_code error = file.Error();
    const bool inPlace = file.InPlace();
    locked.Unlock();
    ASSERT_TRUE(saved) << error.message();
    EXPECT_TRUE(inPlace);
    EXPECT_EQ(ReadAll(target), "shorter\r\n");
    EXPECT_EQ(ReadAll(link), "shorter\r\n");
    EXPECT_EQ(Stat(target).st_ino, before.st_ino);
    EXPECT_EQ(Stat(target).st_uid, before.st_uid);
    EXPECT_EQ(Stat(target).st_nlink, 2u);
}

TEST_F(SafeFileTest, AFileThatMayNotBeWrittenIsNotReplacedInAWritableFolder) {
    const fs::path target = folder / "run.csv";
    ASSERT_TRUE(WriteAll(target, kOld));
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    test::ReadOnlyFolder capabilities;  // only to give up root's right to write anything
    ASSERT_TRUE(capabilities.Lock());
    SafeFile file(target);
    const bool saved = Save(file, "new", 3);
    const std::error_code error = file.Error();
    capabilities.Unlock();
    EXPECT_FALSE(saved);
    EXPECT_EQ(error, std::errc::permission_denied);
    EXPECT_EQ(ReadAll(target), kOld);
}

TEST_F(SafeFileTest, ALinkStaysALinkAndTheFileItNamesIsReplaced) {
    const fs::path real = folder / "real.csv";
    const fs::path link = folder / "link.csv";
    ASSERT_TRUE(WriteAll(real, kOld));
    fs::create_symlink(real.filename(), link);
    SafeFile file(link);
    ASSERT_TRUE(Save(file, "new", 3));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadAll(real), "new");
}

TEST_F(SafeFileTest, DevicesAreWrittenNotReplaced) {
    if (!fs::exists("/dev/full") || !fs::exists("/dev/null")) GTEST_SKIP() << "no /dev/full or /dev/null";
    SafeFile full("/dev/full");
    EXPECT_FALSE(Save(full, "lost", 4));
    EXPECT_EQ(full.Error(), std::errc::no_space_on_device);
    SafeFile null("/dev/null");
    EXPECT_TRUE(Save(null, "gone", 4)) << null.Error().message();
    EXPECT_TRUE(null.InPlace());
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// Seen: "-o fifo.csv" with no program reading the pipe waited in open() for ever.
TEST_F(SafeFileTest, APipeWithoutAReaderIsRefusedAndOneWithAReaderIsWritten) {
    const fs::path pipe = folder / "fifo.csv";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    SafeFile unread(pipe);
    EXPECT_FALSE(unread.Open());
    EXPECT_EQ(unread.Error().value(), ENXIO);

    std::future<std::string> reader = std::async(std::launch::async, [&pipe] { return ReadAll(pipe); });
    // The reader's open and ours meet in any order: a writer that came first is refused and tries again.
    bool written = false;
    for (int attempt = 0; attempt < 6000 && !written; ++attempt) {
        SafeFile file(pipe);
        written = Save(file, "1.00,2.0000\r\n", 4);
        if (!written) {
            ASSERT_EQ(file.Error().value(), ENXIO) << file.Error().message();
            ::usleep(10000);
        }
    }
    ASSERT_TRUE(written);
    EXPECT_EQ(reader.get(), "1.00,2.0000\r\n");
    EXPECT_TRUE(fs::is_fifo(pipe));
}

// Everything written and synced, then the name cannot be taken (here a folder now stands there): the
// failure is the rename's, the folder stays and no temporary file is left.
TEST_F(SafeFileTest, AFailedRenameIsToldApartFromAFailedWrite) {
    const fs::path target = folder / "run.csv";
    SafeFile file(target);
    ASSERT_TRUE(file.Open());
    ASSERT_TRUE(file.Write("abc", 3));
    fs::create_directories(target / "inside");
    EXPECT_FALSE(file.Commit());
    EXPECT_TRUE(file.FailedAtRename());
    EXPECT_TRUE(fs::is_directory(target / "inside"));
    EXPECT_EQ(FolderNames(folder), (std::vector<std::string>{"run.csv"}));

    SafeFile full("/dev/full");
    EXPECT_FALSE(Save(full, "lost", 4));
    EXPECT_FALSE(full.FailedAtRename());
}

// A writer in a process of its own that writes a file named in full and commits it when told, or ends when
// the test lets go of it.
class WriterProcess {
public:
    explicit WriterProcess(const fs::path& target) {
        int ready[2];
        int go[2];
        if (::pipe(ready) != 0 || ::pipe(go) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(go[1]);
            SafeFile file(target, SafeFile::Temporary::Named);
            char opened = file.Open() && file.Write("other", 5) ? 1 : 0;
            if (::write(ready[1], &opened, 1) != 1 || ::read(go[0], &opened, 1) != 1) ::_exit(2);
            ::_exit(file.Commit() ? 0 : 1);
        }
        ::close(ready[1]);
        ::close(go[0]);
        char opened = 0;
        m_opened = ::read(ready[0], &opened, 1) == 1 && opened == 1;
        ::close(ready[0]);
        m_go = go[1];
    }
    ~WriterProcess() { Finish(); }

    pid_t Pid() const { return m_pid; }
    bool Opened() const { return m_opened; }
    // True when the writer committed its file.
    bool Finish() {
        if (m_go < 0) return false;
        const bool told = ::write(m_go, "g", 1) == 1;
        ::close(m_go);
        m_go = -1;
        int status = 0;
        return ::waitpid(m_pid, &status, 0) == m_pid && told && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    pid_t m_pid = -1;
    int m_go = -1;
    bool m_opened = false;
};

// Where the file being written must have a name (a file system without unnamed files), a writer killed
// part-way leaves it behind; the next save into the folder removes it, but never the file of a writer
// still at work.
TEST_F(SafeFileTest, TheNextSaveRemovesTheNamedFileOfAKilledWriterAndKeepsALiveOnes) {
    const fs::path target = folder / "run.csv";
    ASSERT_TRUE(WriteAll(target, kOld));
    WriterProcess alive(folder / "other.csv");
    ASSERT_TRUE(alive.Opened());
    const pid_t killed = ::fork();
    ASSERT_GE(killed, 0);
    if (killed == 0) {
        SafeFile file(target, SafeFile::Temporary::Named);
        if (file.Open()) file.Write(kOld.data(), kOld.size());
        ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(killed, &status, 0), killed);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::vector<std::string> before = FolderNames(folder);
    ASSERT_EQ(before.size(), 3u) << "the live writer's file, the killed writer's and run.csv";
    const std::string liveTemporary = before[0];
    EXPECT_EQ(liveTemporary.rfind(".other.csv.zor-" + std::to_string(alive.Pid()) + "-", 0), 0u) << liveTemporary;
    EXPECT_EQ(before[1].rfind(".run.csv.zor-" + std::to_string(killed) + "-", 0), 0u) << before[1];

    SafeFile next(folder / "next.csv");
    ASSERT_TRUE(Save(next, "next", 4)) << next.Error().message();
    EXPECT_EQ(FolderNames(folder), (std::vector<std::string>{liveTemporary, "next.csv", "run.csv"}));
    EXPECT_EQ(ReadAll(target), kOld);

    EXPECT_TRUE(alive.Finish());
    EXPECT_EQ(FolderNames(folder), (std::vector<std::string>{"next.csv", "other.csv", "run.csv"}));
}

TEST_F(SafeFileTest, AMissingFolderIsReported) {
    SafeFile file(folder / "missing" / "run.csv");
    EXPECT_FALSE(file.Open());
    EXPECT_EQ(file.Error(), std::errc::no_such_file_or_directory);
    EXPECT_FALSE(file.Commit());
}

}  // namespace
}  // namespace zor
