// The baselines' own file writing: the bytes written with write() as the system takes them, in chunks of
// at most 1 MiB when synced (as `dd bs=1M conv=fsync` writes them), with or without the sync.
#ifndef ZOR_BENCH_FILEWRITES_H
#define ZOR_BENCH_FILEWRITES_H

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>

namespace zor::bench {

enum class Sync { No, Yes };

inline bool WriteFile(const std::filesystem::path& path, const char* data, std::size_t size, Sync sync) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    const std::size_t chunk = sync == Sync::Yes ? std::size_t{1} << 20 : size;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t written = ::write(fd, data + done, std::min(size - done, chunk));
        if (written <= 0) break;
        done += static_cast<std::size_t>(written);
    }
    const bool synced = sync == Sync::No || ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced && done == size;
}

}  // namespace zor::bench

#endif  // ZOR_BENCH_FILEWRITES_H
