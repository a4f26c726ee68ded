// Opening and saving record files (*.kelzord) by path, and the messages that tell the operator why one
// failed, in the operator's language.
#ifndef ZOR_RECORD_RECORDFILE_H
#define ZOR_RECORD_RECORDFILE_H

#include <QString>

#include <system_error>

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

// A failed save leaves any file already at path as it was, byte for byte (but for one that can only be
// written in place, see SafeFile.h); reason, when given, receives the system's reason for a failure.
RecordFileStatus SaveRecordFile(const CTestZorDoc& doc, const QString& path, std::error_code* reason = nullptr);
// A failed load leaves the record as it was.
RecordFileStatus LoadRecordFile(CTestZorDoc& doc, const QString& path);

// The message for a failed open (loading) or save, naming the file, with the system's reason on a line of
// its own when one is given.
QString RecordFileMessage(RecordFileStatus status, const QString& path, bool loading,
                          const std::error_code& reason = {});

}  // namespace zor

#endif  // ZOR_RECORD_RECORDFILE_H
