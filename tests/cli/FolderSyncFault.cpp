// Preloaded into zor-cli by the tests: a sync of a folder under ZOR_FAIL_FOLDER_SYNC fails with EIO, as a
// disk does that fails while a new name is being written out. Every other sync goes through.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool FailsItsSync(int fd) {
    const char* prefix = std::getenv("ZOR_FAIL_FOLDER_SYNC");
    struct stat status {};
    if (prefix == nullptr || ::fstat(fd, &status) != 0 || !S_ISDIR(status.st_mode)) return false;
    char link[64];
    char target[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    if (length < 0) return false;
    target[length] = '\0';
    return std::strncmp(target, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

extern "C" int fsync(int fd) {
    using Sync = int (*)(int);
    static const Sync real = reinterpret_cast<Sync>(::dlsym(RTLD_NEXT, "fsync"));
    if (FailsItsSync(fd)) {
        errno = EIO;
        return -1;
    }
    return real(fd);
}
