// Real file-system faults for the save tests: a small tmpfs mounted for one test and filled to the last
// byte (needs the right to mount, which CI has as root; elsewhere the test says so and skips), and a
// folder the test may not write although the file in it is writable.
#ifndef ZOR_TESTS_FILESYSTEMFAULTS_H
#define ZOR_TESTS_FILESYSTEMFAULTS_H

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace zor::test {

inline std::filesystem::path MakeTemporaryFolder(const char* name) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(name) + ".XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

inline std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline bool WriteAll(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    return static_cast<bool>(out);
}

// Names in a folder, so a test can see that no temporary file was left behind.
inline std::vector<std::string> FolderNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

class FullFileSystem {
public:
    static constexpr const char* kFiller = "filler";

    explicit FullFileSystem(std::size_t bytes = 256 * 1024) : m_folder(MakeTemporaryFolder("zor-full")) {
        if (m_folder.empty()) {
            m_whyNot = "no temporary folder";
            return;
        }
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (::mount("tmpfs", m_folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
            m_whyNot = std::string("cannot mount a tmpfs (") + std::strerror(errno) + "); run as root to test a full disk";
            return;
        }
        m_mounted = true;
    }
    ~FullFileSystem() {
        if (m_mounted) ::umount2(m_folder.c_str(), MNT_DETACH);
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    FullFileSystem(const FullFileSystem&) = delete;
    FullFileSystem& operator=(const FullFileSystem&) = delete;

    bool Mounted() const { return m_mounted; }
    const std::string& WhyNot() const { return m_whyNot; }
    const std::filesystem::path& Folder() const { return m_folder; }

    // Takes every byte still free; true when the file system then refuses even one more byte.
    bool Fill() const {
        const std::filesystem::path filler = m_folder / kFiller;
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        const std::vector<char> block(4096, 'f');
        for (std::size_t size = block.size(); size > 0;) {
            if (::write(fd, block.data(), size) < 0) {
                if (errno != ENOSPC) break;
                size /= 2;
            }
        }
        const bool full = ::write(fd, "f", 1) < 0 && errno == ENOSPC;
        ::close(fd);
        return full;
    }

private:
    std::filesystem::path m_folder;
    bool m_mounted = false;
    std::string m_whyNot;
};

// A folder of mode 0555 holding a writable file. Root writes any folder, so as root the test thread
// gives up the capabilities that let it (capabilities belong to each thread) until this goes.
class ReadOnlyFolder {
public:
    ReadOnlyFolder() : m_folder(MakeTemporaryFolder("zor-readonly")) {}
    ~ReadOnlyFolder() {
        Unlock();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    const std::filesystem::path& Folder() const { return m_folder; }

    // After the files are in place. False when the folder could still be written.
    bool Lock() {
        if (::chmod(m_folder.c_str(), 0555) != 0) return false;
        m_locked = true;
        if (::geteuid() == 0 && !SetFileCapabilities(false)) return false;
        const std::filesystem::path probe = m_folder / "probe";
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) return true;
        ::close(fd);
        ::unlink(probe.c_str());
        return false;
    }

    void Unlock() {
        if (!m_locked) return;
        if (m_dropped) SetFileCapabilities(true);
        ::chmod(m_folder.c_str(), 0755);
        m_locked = false;
    }

private:
    bool SetFileCapabilities(bool on) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        if (::syscall(SYS_capget, &header, data) != 0) return false;
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
            const unsigned bit = 1u << (cap % 32);
            if (on) {
                data[cap / 32].effective |= bit & data[cap / 32].permitted;
            } else {
                data[cap / 32].effective &= ~bit;
            }
        }
        if (::syscall(SYS_capset, &header, data) != 0) return false;
        m_dropped = !on;
        return true;
    }

    std::filesystem::path m_folder;
    bool m_locked = false;
    bool m_dropped = false;
};

}  // namespace zor::test

#endif  // ZOR_TESTS_FILESYSTEMFAULTS_H
