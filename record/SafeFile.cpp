#include "SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

namespace zor {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBufferBytes = std::size_t{1} << 16;
constexpr std::size_t kNameMax = 255;
constexpr int kNameAttempts = 100;

std::string RandomSuffix() {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string suffix(6, '.');
    for (char& c : suffix) c = kLetters[pick(generator)];
    return suffix;
}

// Hidden and named after the target, so that one left by a crash tells whose it was.
std::string TemporaryStem(const fs::path& target) {
    const std::string stem = "." + target.filename().native();
    return stem.size() + 8 <= kNameMax ? stem : std::string(".zor-save");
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

// Makes the new name durable; the contents were synced before the rename. Some file systems refuse to
// sync a folder, which loses nothing that was not already at risk.
void SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

SafeFile::SafeFile(fs::path target) : m_target(std::move(target)) {}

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
    const fs::path folder = m_target.parent_path();
    const std::string stem = TemporaryStem(m_target);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        fs::path candidate = folder / (stem + "." + RandomSuffix());
        // 0666 lets the umask give a new file the permissions any other program's new file gets.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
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
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0 && errno != EINTR) Fail(errno);
    }
    if (m_error || (!m_inPlace && !ReplaceTarget())) {
        Discard();
        return false;
    }
    m_committed = true;
    return true;
}

bool SafeFile::ReplaceTarget() {
    if (::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        m_failedAtRename = true;
        return Fail(errno);
    }
    m_temporary.clear();
    SyncFolder(m_target.parent_path());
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
