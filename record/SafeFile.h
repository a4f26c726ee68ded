// Writing a file so that a failure never destroys the one already there: the text goes to a temporary
// file beside the target, every write, the flush and the sync are checked, and only then does the
// temporary file replace the target. Used for every file the program writes (record file, CSV).
//
// The temporary file has no name while it is written where the file system allows it (O_TMPFILE), so a
// writer killed part-way leaves nothing behind; it is named only to be renamed over the target. Where it
// must be named from the start, its name carries the writer's process id and the writer holds a lock on
// it: the next save into that folder removes one whose writer is gone.
//
// Where no temporary file can be made beside the target (a folder the user may not write) but the target
// itself is writable, it is written in place, every write still checked; it keeps its hard links, owner
// and permissions then, but a failure part-way leaves it incomplete. Targets that are not regular files
// (a terminal, a pipe, /dev/full) are always written in place and never replaced; a named pipe that no
// program reads is refused with ENXIO rather than waited for.
#ifndef ZOR_RECORD_SAFEFILE_H
#define ZOR_RECORD_SAFEFILE_H

#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace zor {

class SafeFile {
public:
    // Unnamed where the file system allows it; Named always names it, as file systems without unnamed
    // files do (for the tests of what such a file system leaves).
    enum class Temporary { Unnamed, Named };

    explicit SafeFile(std::filesystem::path target, Temporary temporary = Temporary::Unnamed);
    // A file that was not committed is discarded: the temporary file goes, the target stays as it was.
    ~SafeFile();
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    // Creates the temporary file (or opens the target to write it in place).
    bool Open();
    // Buffered; a failure is sticky, so a caller may check only the last call and Commit.
    bool Write(const void* data, std::size_t size);
    // Writes out the buffer, syncs, closes and puts the file in place of the target.
    bool Commit();
    // Drops what was written; the target stays as it was (unless it was being written in place).
    void Discard();

    // The first failure's system reason (an errno value); empty while everything went well.
    std::error_code Error() const { return m_error; }
    // True when everything was written and synced but the complete file could not replace the target.
    bool FailedAtRename() const { return m_failedAtRename; }
    // True when the new file replaced the target but the folder could not be synced afterwards: the
    // system could not confirm that the file is on the disk (a power cut may still lose it).
    bool NotConfirmed() const { return m_notConfirmed; }
    // True when the target is (being) written in place rather than replaced.
    bool InPlace() const { return m_inPlace; }

private:
    bool Fail(int errorNumber);
    bool FlushBuffer();
    bool WriteAll(const char* data, std::size_t size);
    enum class Opened { Yes, Unsupported, Failed };
    bool OpenTemporary();
    Opened OpenUnnamed();
    bool OpenNamed();
    bool OpenInPlace(bool pipe);
    bool NameUnnamed();
    bool CloseWritten();
    bool ReplaceTarget();
    void CloseDescriptor();

    std::filesystem::path m_target;
    Temporary m_temporaryKind;
    std::filesystem::path m_temporary;  // the temporary file's name; empty while it has none
    bool m_unnamed = false;             // the temporary file was made without a name
    int m_fd = -1;
    bool m_inPlace = false;
    bool m_notConfirmed = false;
    bool m_regular = true;     // the file written is a regular file (sync and truncate apply)
    bool m_committed = false;
    bool m_failedAtRename = false;
    unsigned long long m_written = 0;
    std::vector<char> m_buffer;
    std::error_code m_error;
};

}  // namespace zor

#endif  // ZOR_RECORD_SAFEFILE_H
