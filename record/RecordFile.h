// Opening and saving record files (*.kelzord) by path, and the messages that tell the operator why one
// failed, in the operator's language.
#ifndef ZOR_RECORD_RECORDFILE_H
#define ZOR_RECORD_RECORDFILE_H

#include <QString>

class CTestZorDoc;

namespace zor {

enum class RecordFileStatus {
    Ok,
    NotFound,      // opening: no such file
    AccessDenied,  // no permission to read or to create
    OpenFailed,    // opening failed for another reason
    SaveFailed,    // creating, writing or replacing failed for another reason
    BadFormat,     // the file is not a record file, or is shorter than its fields announce
};

inline constexpr char kRecordFileFilter[] = "Zor Files (*.kelzord)";
inline constexpr char kRecordFileExtension[] = ".kelzord";

// A failed save leaves any file already at path as it was.
RecordFileStatus SaveRecordFile(const CTestZorDoc& doc, const QString& path);
// A failed load leaves the record as it was.
RecordFileStatus LoadRecordFile(CTestZorDoc& doc, const QString& path);

// The message for a failed open (loading) or save; %1 in it stands for the file's name.
QString RecordFileMessage(RecordFileStatus status, const QString& path, bool loading);

}  // namespace zor

#endif  // ZOR_RECORD_RECORDFILE_H
