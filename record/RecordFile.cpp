#include "RecordFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "SafeFile.h"
#include "SystemErrorText.h"
#include "TestZorDoc.h"

namespace zor {
namespace {

RecordFileStatus OpenStatus(int errorNumber) {
    switch (errorNumber) {
    case ENOENT:
    case ENOTDIR:
        return RecordFileStatus::NotFound;
    case EACCES:
    case EPERM:
        return RecordFileStatus::AccessDenied;
    default:
        return RecordFileStatus::OpenFailed;
    }
}

// Opened by its bytes, so the name given is the file read. A folder opens as a descriptor but is no
// file to read: refused here with the system's reason.
int OpenForReading(const std::filesystem::path& path, int* errorNumber) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *errorNumber = errno;
        return -1;
    }
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
        ::close(fd);
        *errorNumber = EISDIR;
        return -1;
    }
    return fd;
}

// The record's writer takes a device; this one hands every byte to a SafeFile.
class SafeFileDevice final : public QIODevice {
public:
    explicit SafeFileDevice(SafeFile& file) : m_file(file) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        return m_file.Write(data, static_cast<std::size_t>(size)) ? size : -1;
    }

private:
    SafeFile& m_file;
};

RecordFileStatus SaveStatus(const std::error_code& error) {
    const int number = error.value();
    return number == EACCES || number == EPERM || number == EROFS ? RecordFileStatus::AccessDenied
                                                                   : RecordFileStatus::SaveFailed;
}

}  // namespace

std::filesystem::path RecordPathFromQt(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString RecordPathText(const std::filesystem::path& path) {
    return QDir::toNativeSeparators(QFile::decodeName(QByteArray::fromStdString(path.native())));
}

// Qt 6.4's QSaveFile::commit() can report success after its last flush failed and put an empty file in
// place of a good one; SafeFile checks every step before it replaces anything.
RecordFileStatus SaveRecordFile(const CTestZorDoc& doc, const std::filesystem::path& path, std::error_code* reason,
                                const StepProgress& progress) {
    SafeFile file(path);
    bool saved = file.Open();
    bool cancelled = false;
    if (saved) {
        SafeFileDevice device(file);
        const StepProgress watched = [&](std::int64_t done, std::int64_t total) {
            cancelled = progress && !progress(done, total);
            return !cancelled;
        };
        saved = doc.Store(device, watched) && file.Commit();
    }
    if (saved) return RecordFileStatus::Ok;
    file.Discard();
    if (cancelled) return RecordFileStatus::Cancelled;
    // A store that failed without a system reason ran out of memory or was refused by the record itself.
    const std::error_code error = file.Error() ? file.Error() : std::make_error_code(std::errc::io_error);
    if (reason != nullptr) *reason = error;
    return file.NotConfirmed() ? RecordFileStatus::NotConfirmed : SaveStatus(error);
}

namespace {

// Opens path for reading into file; a failure's status, and its system reason when it is neither the
// file's absence nor its permissions, come back instead.
RecordFileStatus OpenRecordFile(const std::filesystem::path& path, QFile* file, std::error_code* reason) {
    int errorNumber = 0;
    const int fd = OpenForReading(path, &errorNumber);
    // Unbuffered: the values go from the system straight into the record, not through a copy in between.
    if (fd >= 0 && file->open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        return RecordFileStatus::Ok;
    }
    if (fd >= 0) {
        ::close(fd);
        errorNumber = EIO;
    }
    const RecordFileStatus status = OpenStatus(errorNumber);
    if (status == RecordFileStatus::OpenFailed && reason != nullptr) {
        *reason = std::error_code(errorNumber, std::generic_category());
    }
    return status;
}

}  // namespace

RecordFileStatus LoadRecordFile(CTestZorDoc& doc, const std::filesystem::path& path, std::error_code* reason,
                                const StepProgress& progress, LoadTarget target) {
    QFile file;
    const RecordFileStatus opened = OpenRecordFile(path, &file, reason);
    return opened == RecordFileStatus::Ok ? doc.Load(file, progress, target) : opened;
}

RecordFileStatus LoadRecordFileSettings(CTestZorDoc& doc, const std::filesystem::path& path, std::error_code* reason,
                                        const StepProgress& progress) {
    QFile file;
    const RecordFileStatus opened = OpenRecordFile(path, &file, reason);
    return opened == RecordFileStatus::Ok ? doc.LoadSettings(file, progress) : opened;
}

RecordFileStatus LoadRecordFileInto(const std::filesystem::path& path, RecordFileSettings* settings,
                                    const RecordDestination& into, std::size_t stride, std::error_code* reason) {
    QFile file;
    const RecordFileStatus opened = OpenRecordFile(path, &file, reason);
    return opened == RecordFileStatus::Ok ? CTestZorDoc::LoadInto(file, settings, into, stride) : opened;
}

QString RecordFileProblemText(RecordFileStatus status, bool loading) {
    switch (status) {
    case RecordFileStatus::Ok:
    case RecordFileStatus::Cancelled:
        break;
    case RecordFileStatus::NotFound:
        return QCoreApplication::translate("RecordFile", "Cannot find this file.");
    case RecordFileStatus::AccessDenied:
        return QCoreApplication::translate("RecordFile", "Access to this file was denied.");
    case RecordFileStatus::BadFormat:
        return QCoreApplication::translate("RecordFile", "Unexpected file format.");
    case RecordFileStatus::NotConfirmed:
        return QCoreApplication::translate("RecordFile",
                                           "The file was written, but the system could not confirm that it is on the disk.");
    case RecordFileStatus::OpenFailed:
    case RecordFileStatus::SaveFailed:
        return loading ? QCoreApplication::translate("RecordFile", "Failed to open document.")
                       : QCoreApplication::translate("RecordFile", "Failed to save document.");
    }
    return {};
}

// The framework's wording, with the whole path where it named only the file's title: two files of the
// same name in different folders are told apart.
QString RecordFileMessage(RecordFileStatus status, const QString& shownPath, bool loading, const std::error_code& reason) {
    QString text;
    switch (status) {
    case RecordFileStatus::Ok:
    case RecordFileStatus::Cancelled:  // the operator knows
        return {};
    case RecordFileStatus::NotFound:
        text = QCoreApplication::translate(
                   "RecordFile", "%1\nCannot find this file.\nPlease verify that the correct path and file name are given.")
                   .arg(shownPath);
        break;
    case RecordFileStatus::AccessDenied:
        text = QCoreApplication::translate("RecordFile", "Access to %1 was denied.").arg(shownPath);
        break;
    case RecordFileStatus::BadFormat:
    case RecordFileStatus::OpenFailed:
    case RecordFileStatus::SaveFailed:
    case RecordFileStatus::NotConfirmed:
        text = shownPath + QLatin1Char('\n') + RecordFileProblemText(status, loading);
        break;
    }
    return WithSystemReason(text, reason);
}

}  // namespace zor
