/*
 * Fills in who this bench is, keeping its id in a file that outlives the process.
 * LoadBenchIdentity tries to read the id, makes the file if that fails, then reads again, so the
 * id returned is the one that ended up under the name, whichever program wrote it. ReadId accepts
 * nothing but a well-formed UUID.
 */
#include "BenchIdentity.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "JournalDb.h"

namespace zor::delivery {
namespace {

// Lower-case hex only: the same UUID in capitals is refused.
bool IsUuid(const std::string& text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const char c = text[i];
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

bool ReadId(const std::filesystem::path& file, std::string* id) {
    std::ifstream in(file);
    std::string text;
    // Only the first line counts, and *id is left alone unless that line passes.
    return std::getline(in, text) && IsUuid(text) && (*id = text, true);
}

std::string HostName() {
    char name[256] = {};
    // The last byte stays zero, so even a cut-off name ends properly.
    if (::gethostname(name, sizeof name - 1) != 0) return "unknown";
    return name;
}

// Written whole into a file of its own, then linked to its name: the name never shows a half-written id,
// and of two programs making it at once the second finds the first's.
bool MakeId(const std::filesystem::path& file, std::string* error) {
    const std::string temporary = file.string() + "." + std::to_string(::getpid()) + ".new";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = file.string() + ": " + std::strerror(errno);
        return false;
    }
    const std::string text = journal::NewRunUid() + "\n";
    // A short write counts as failure, and the data is synced before the link makes it visible.
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    // Kept now because close and unlink may overwrite errno.
    const int reason = errno;
    ::close(fd);
    const bool linked = written && (::link(temporary.c_str(), file.c_str()) == 0 || errno == EEXIST);
    const int linkReason = errno;
    ::unlink(temporary.c_str());
    if (!linked) *error = file.string() + ": " + std::strerror(written ? linkReason : reason);
    return linked;
}

}  // namespace

bool LoadBenchIdentity(const std::filesystem::path& folder, const std::string& label, BenchIdentity* bench,
                       std::string* error) {
    const std::filesystem::path file = folder / "bench-id";
    bench->host = HostName();
    bench->label = label;
    if (ReadId(file, &bench->id)) return true;
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    if (!MakeId(file, error)) return false;
    // A bench-id file with unusable content is never replaced: link reports EEXIST, MakeId
    // succeeds and this read fails.
    if (ReadId(file, &bench->id)) return true;
    *error = file.string() + ": holds no bench id";
    return false;
}

}  // namespace zor::delivery
