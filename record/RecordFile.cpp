#include "RecordFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "TestZorDoc.h"

namespace zor {
namespace {

RecordFileStatus WhyNotOpened(const QString& path, bool loading) {
    const QFileInfo info(path);
    if (loading && !info.exists()) return RecordFileStatus::NotFound;
    if (info.exists() && !(loading ? info.isReadable() : info.isWritable())) return RecordFileStatus::AccessDenied;
    if (!loading && !QFileInfo(info.absolutePath()).isWritable()) return RecordFileStatus::AccessDenied;
    return loading ? RecordFileStatus::OpenFailed : RecordFileStatus::SaveFailed;
}

}  // namespace

// QSaveFile writes beside the target and renames at commit, so a failure never replaces a good file.
RecordFileStatus SaveRecordFile(const CTestZorDoc& doc, const QString& path) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return WhyNotOpened(path, false);
    if (!doc.Store(file)) {
        file.cancelWriting();
        return RecordFileStatus::SaveFailed;
    }
    return file.commit() ? RecordFileStatus::Ok : RecordFileStatus::SaveFailed;
}

RecordFileStatus LoadRecordFile(CTestZorDoc& doc, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return WhyNotOpened(path, true);
    return doc.Load(file);
}

QString RecordFileMessage(RecordFileStatus status, const QString& path, bool loading) {
    const QString title = QFileInfo(path).fileName();
    switch (status) {
    case RecordFileStatus::Ok:
        return {};
    case RecordFileStatus::NotFound:
        return QCoreApplication::translate(
                   "RecordFile", "%1\nCannot find this file.\nPlease verify that the correct path and file name are given.")
            .arg(title);
    case RecordFileStatus::AccessDenied:
        return QCoreApplication::translate("RecordFile", "Access to %1 was denied.").arg(title);
    case RecordFileStatus::BadFormat:
        return QCoreApplication::translate("RecordFile", "Unexpected file format.");
    case RecordFileStatus::OpenFailed:
    case RecordFileStatus::SaveFailed:
        break;
    }
    return loading ? QCoreApplication::translate("RecordFile", "Failed to open document.")
                   : QCoreApplication::translate("RecordFile", "Failed to save document.");
}

}  // namespace zor
