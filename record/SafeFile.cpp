#include "SafeFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string_view>

namespace zor {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBufferBytes = std::size_t{1} << 16;
constexpr std::size_t kNameMax = 255;
constexpr int kNameAttempts = 100;
constexpr std::size_t kSuffixLength = 6;
// Between the target's name and the writer's process id: what marks a temporary file as ours.
constexpr std::string_view kOurMark = ".zor-";
// The longest "<mark><pid>-<suffix>" a name gets.
constexpr std::size_t kNameTail = kOurMark.size() + 10 + 1 + kSuffixLength;

bool IsSuffixCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::string RandomSuffix() {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string suffix(kSuffixLength, '.');
    for (char& c : suffix) c = kLetters[pick(generator)];
    return suffix;
}

// Hidden and named after the target, so that one left by a crash tells whose it was.
std::string TemporaryStem(const fs::path& target) {
    const std::string stem = "." + target.filename().native();
    return stem.size() + kNameTail <= kNameMax ? stem : std::string(".zor-save");
}

// ".<target>.zor-<pid>-<suffix>": the process that writes it, for the next save to tell whether it is gone.
std::string TemporaryName(const std::string& stem) {
    return stem + std::string(kOurMark) + std::to_string(::getpid()) + "-" + RandomSuffix();
}

// The writer's process id when name is one of our temporary files' names.
bool IsOurTemporaryName(std::string_view name, pid_t* writer) {
    if (name.size() < 1 + kOurMark.size() + 3 + kSuffixLength || name[0] != '.') return false;
    const std::string_view suffix = name.substr(name.size() - kSuffixLength);
    for (const char c : suffix) {
        if (!IsSuffixCharacter(c)) return false;
    }
    std::string_view rest = name.substr(0, name.size() - kSuffixLength);
    if (rest.back() != '-') return false;
    rest.remove_suffix(1);
    std::size_t digits = 0;
    while (digits < rest.size() && rest[rest.size() - 1 - digits] >= '0' && rest[rest.size() - 1 - digits] <= '9') {
        ++digits;
    }
    if (digits == 0 || digits > 10) return false;
    const std::string_view pid = rest.substr(rest.size() - digits);
    rest.remove_suffix(digits);
    if (rest.size() <= kOurMark.size() || rest.substr(rest.size() - kOurMark.size()) != kOurMark) return false;
    long long value = 0;
    for (const char c : pid) value = value * 10 + (c - '0');
    if (value <= 0 || value > 0x7FFFFFFF) return false;
    *writer = static_cast<pid_t>(value);
    return true;
}

bool ProcessExists(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// A writer killed while its temporary file had a name (a file system without unnamed files, or the moment
// between naming and renaming) left it behind. It goes once its process is gone and nothing holds its
// lock (a writer on another machine sharing the folder holds its lock); only our own files are touched.
void RemoveStaleTemporaries(const fs::path& folder) {
    DIR* const dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        pid_t writer = 0;
        if (!IsOurTemporaryName(entry->d_name, &writer) || ProcessExists(writer)) continue;
        const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat status {};
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            ::unlinkat(dirFd, entry->d_name, 0);
        }
        ::close(fd);
    }
    ::closedir(dir);
}

// A link stays a link: the file it points at is the one replaced.
fs::path ResolveLink(const fs::path& target) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(target, error))) return target;
    fs::path resolved = fs::canonical(target, error);
    return error ? target : resolved;
}

// A replacing file keeps the owner and permissions of the one it replaces, as far as we may set them.
void TakeOwnerAndMode(int fd, const struct stat& old) {
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
        if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
            // Not ours to give away; the new file belongs to whoever saved it.
        }
    }
    // File systems without permissions refuse this; their files need none.
    ::fchmod(fd, old.st_mode & 07777);
}

const char* FolderName(const fs::path& folder) { return folder.empty() ? "." : folder.c_str(); }

// Makes the new name durable; the contents were synced before the rename. 0, or the reason the system
// could not confirm it. Some file systems refuse to sync a folder at all (and one that cannot be read
// cannot be opened to sync it), which loses nothing that was not already at risk; a sync that fails is
// a disk that failed.
int SyncFolder(const fs::path& folder) {
    const int fd = ::open(FolderName(folder), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    int error = 0;
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP && errno != EOPNOTSUPP) {
        error = errno;
    }
    ::close(fd);
    return error;
}

// An unnamed file is given a name through its descriptor's entry in /proc.
std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

SafeFile::SafeFile(fs::path target, Temporary temporary) : m_target(std::move(target)), m_temporaryKind(temporary) {}

SafeFile::~SafeFile() {
    if (!m_committed) Discard();
}

bool SafeFile::Fail(int errorNumber) {
    if (!m_error) m_error = std::error_code(errorNumber, std::generic_category());
    return false;
}

bool SafeFile::Open() {
    if (m_fd >= 0 || m_committed) return Fail(EBUSY);
    m_buffer.reserve(kBufferBytes);
    m_target = ResolveLink(m_target);
    struct stat old {};
    const bool exists = ::stat(m_target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) return Fail(errno);
    if (exists && !S_ISREG(old.st_mode)) {
        m_regular = false;
        return OpenInPlace(S_ISFIFO(old.st_mode));
    }
    // Replacing a file the user may not write would get round its permissions.
    if (exists && ::faccessat(AT_FDCWD, m_target.c_str(), W_OK, AT_EACCESS) != 0) return Fail(errno);
    if (OpenTemporary()) {
        if (exists) TakeOwnerAndMode(m_fd, old);
        return true;
    }
    const int why = m_error.value();
    if (!exists || (why != EACCES && why != EPERM)) return false;
    m_error.clear();
    return OpenInPlace(false);
}

bool SafeFile::OpenTemporary() {
    RemoveStaleTemporaries(m_target.parent_path());
    if (m_temporaryKind == Temporary::Unnamed) {
        const Opened opened = OpenUnnamed();
        if (opened != Opened::Unsupported) return opened == Opened::Yes;
    }
    return OpenNamed();
}

// The lock tells a later save that the file's writer is still at work, should the file get a name.
SafeFile::Opened SafeFile::OpenUnnamed() {
    // Without /proc the file could not be named at the end.
    if (::access("/proc/self/fd", X_OK) != 0) return Opened::Unsupported;
    // 0666 lets the umask give a new file the permissions any other program's new file gets.
    const int fd = ::open(FolderName(m_target.parent_path()), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        // A file system without unnamed files, or a system that does not know them.
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return Opened::Unsupported;
        Fail(errno);
        return Opened::Failed;
    }
    ::flock(fd, LOCK_EX | LOCK_NB);
    m_fd = fd;
    m_unnamed = true;
    return Opened::Yes;
}

bool SafeFile::OpenNamed() {
    const fs::path folder = m_target.parent_path();
    const std::string stem = TemporaryStem(m_target);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        fs::path candidate = folder / TemporaryName(stem);
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::flock(fd, LOCK_EX | LOCK_NB);
            m_fd = fd;
            m_temporary = std::move(candidate);
            return true;
        }
        if (errno != EEXIST) return Fail(errno);
    }
    return Fail(EEXIST);
}

// Not truncated here: the old bytes are overwritten and cut at the new length only at Commit, so that
// a file system that overwrites in place needs no new room for the part the old file already had.
// A pipe that no program reads would hold the open for ever; it is refused at once (ENXIO) instead, and
// one that has a reader is written as any pipe is, waiting while the reader catches up.
bool SafeFile::OpenInPlace(bool pipe) {
    m_fd = ::open(m_target.c_str(), O_WRONLY | O_CLOEXEC | (pipe ? O_NONBLOCK : 0));
    if (m_fd < 0) return Fail(errno);
    m_inPlace = true;
    if (pipe) {
        const int flags = ::fcntl(m_fd, F_GETFL);
        if (flags < 0 || ::fcntl(m_fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return Fail(errno);
    }
    return true;
}

bool SafeFile::Write(const void* data, std::size_t size) {
    if (m_error) return false;
    if (m_fd < 0) return Fail(EBADF);
    const char* bytes = static_cast<const char*>(data);
    if (size >= kBufferBytes) return FlushBuffer() && WriteAll(bytes, size);
    if (m_buffer.size() + size > kBufferBytes && !FlushBuffer()) return false;
    m_buffer.insert(m_buffer.end(), bytes, bytes + size);
    return true;
}

bool SafeFile::FlushBuffer() {
    const bool written = WriteAll(m_buffer.data(), m_buffer.size());
    m_buffer.clear();
    return written;
}

bool SafeFile::WriteAll(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Fail(errno);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
        m_written += static_cast<unsigned long long>(n);
    }
    return true;
}

bool SafeFile::Commit() {
    if (m_fd < 0 && !m_error) Fail(EBADF);
    if (!m_error && FlushBuffer()) {
        if (m_inPlace && m_regular && ::ftruncate(m_fd, static_cast<off_t>(m_written)) != 0) Fail(errno);
        // Some file systems report a full disk or a lost connection only here or at close.
        if (!m_error && m_regular && ::fsync(m_fd) != 0) Fail(errno);
        // An unnamed file needs its descriptor to be named, so it is named before the close.
        if (!m_error && m_unnamed) NameUnnamed();
        CloseWritten();
    }
    if (m_error || (!m_inPlace && !ReplaceTarget())) {
        // A file that replaced the target but was not confirmed on disk is the target now.
        m_committed = m_notConfirmed;
        Discard();
        return false;
    }
    m_committed = true;
    return true;
}

// A fresh name beside the target: the name cannot be given straight to the target, since a link never
// replaces an existing file.
bool SafeFile::NameUnnamed() {
    const std::string stem = TemporaryStem(m_target);
    const std::string descriptor = DescriptorPath(m_fd);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        fs::path candidate = m_target.parent_path() / TemporaryName(stem);
        if (::linkat(AT_FDCWD, descriptor.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            m_temporary = std::move(candidate);
            return true;
        }
        if (errno != EEXIST) {
            m_failedAtRename = true;
            return Fail(errno);
        }
    }
    m_failedAtRename = true;
    return Fail(EEXIST);
}

bool SafeFile::CloseWritten() {
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && errno != EINTR) return Fail(errno);
    return true;
}

bool SafeFile::ReplaceTarget() {
    if (::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        m_failedAtRename = true;
        return Fail(errno);
    }
    m_temporary.clear();
    if (const int error = SyncFolder(m_target.parent_path()); error != 0) {
        m_notConfirmed = true;
        return Fail(error);
    }
    return true;
}

void SafeFile::Discard() {
    CloseDescriptor();
    if (!m_temporary.empty()) ::unlink(m_temporary.c_str());
    m_temporary.clear();
    m_buffer.clear();
}

void SafeFile::CloseDescriptor() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

}  // namespace zor
