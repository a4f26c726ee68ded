#include "RecordFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include "SafeFile.h"
#include "SystemErrorText.h"
#include "TestZorDoc.h"

namespace zor {
namespace {

RecordFileStatus WhyNotOpened(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return RecordFileStatus::NotFound;
    if (!info.isReadable()) return RecordFileStatus::AccessDenied;
    return RecordFileStatus::OpenFailed;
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

// Qt 6.4's QSaveFile::commit() can report success after its last flush failed and put an empty file in
// place of a good one; SafeFile checks every step before it replaces anything.
RecordFileStatus SaveRecordFile(const CTestZorDoc& doc, const QString& path, std::error_code* reason) {
    SafeFile file(std::filesystem::path(path.toStdU16String()));
    bool saved = file.Open();
    if (saved) {
        SafeFileDevice device(file);
        saved = doc.Store(device) && file.Commit();
    }
    if (saved) return RecordFileStatus::Ok;
    file.Discard();
    // A store that failed without a system reason ran out of memory or was refused by the record itself.
    const std::error_code error = file.Error() ? file.Error() : std::make_error_code(std::errc::io_error);
    if (reason != nullptr) *reason = error;
    return SaveStatus(error);
}

RecordFileStatus LoadRecordFile(CTestZorDoc& doc, const QString& path) {
    QFile file(path);
    // Unbuffered: the values go from the system straight into the record, not through a copy in between.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return WhyNotOpened(path);
    return doc.Load(file);
}

QString RecordFileMessage(RecordFileStatus status, const QString& path, bool loading, const std::error_code& reason) {
    const QString title = QFileInfo(path).fileName();
    QString text;
    switch (status) {
    case RecordFileStatus::Ok:
        return {};
    case RecordFileStatus::NotFound:
        text = QCoreApplication::translate(
                   "RecordFile", "%1\nCannot find this file.\nPlease verify that the correct path and file name are given.")
                   .arg(title);
        break;
    case RecordFileStatus::AccessDenied:
        text = QCoreApplication::translate("RecordFile", "Access to %1 was denied.").arg(title);
        break;
    case RecordFileStatus::BadFormat:
        text = QCoreApplication::translate("RecordFile", "Unexpected file format.");
        break;
    case RecordFileStatus::OpenFailed:
    case RecordFileStatus::SaveFailed:
        // A failed save names the file like the framework's other file messages, on the first line.
        text = loading ? QCoreApplication::translate("RecordFile", "Failed to open document.")
                       : title + QLatin1Char('\n') + QCoreApplication::translate("RecordFile", "Failed to save document.");
        break;
    }
    return WithSystemReason(text, reason);
}

}  // namespace zor
