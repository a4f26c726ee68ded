// Opening and saving record files (*.kelzord) by path, and the messages that tell the operator why one
// failed, in the operator's language.
#ifndef ZOR_RECORD_RECORDFILE_H
#define ZOR_RECORD_RECORDFILE_H

#include <QString>

#include <filesystem>
#include <system_error>

#include "LoadTarget.h"
#include "StepProgress.h"
#include "TestZorDoc.h"

namespace zor {

enum class RecordFileStatus {
    Ok,
    NotFound,      // opening: no such file
    AccessDenied,  // no permission to read or to create
    OpenFailed,    // opening failed for another reason
    SaveFailed,    // creating, writing or replacing failed for another reason
    BadFormat,     // the file is not a record file, or is shorter than its fields announce
    NotConfirmed,  // saving: the new file replaced the old one, but the system could not confirm it is on the disk
    Cancelled,     // stopped through the progress; the record, or a file already at the path, is as it was
};

inline constexpr char kRecordFileFilter[] = "Zor Files (*.kelzord)";
inline constexpr char kRecordFileExtension[] = ".kelzord";

// File names are the file system's bytes, which a QString cannot always carry (a byte 0xFF in a UTF-8
// locale): a name typed on a command line is kept as a path; one from a dialog or a drop is encoded as
// the file system encodes names; one shown is decoded the same way, with the system's separators.
std::filesystem::path RecordPathFromQt(const QString& path);
QString RecordPathText(const std::filesystem::path& path);

// A failed save leaves any file already at path as it was, byte for byte (but for one that can only be
// written in place, see SafeFile.h); reason, when given, receives the system's reason for a failure.
RecordFileStatus SaveRecordFile(const CTestZorDoc& doc, const std::filesystem::path& path,
                                std::error_code* reason = nullptr, const StepProgress& progress = {});
inline RecordFileStatus SaveRecordFile(const CTestZorDoc& doc, const QString& path, std::error_code* reason = nullptr) {
    return SaveRecordFile(doc, RecordPathFromQt(path), reason);
}
// A failed load leaves the record as it was (but for a Scratch target, see LoadTarget.h); reason receives
// the system's reason when the file could not be read for one other than its absence or its permissions.
RecordFileStatus LoadRecordFile(CTestZorDoc& doc, const std::filesystem::path& path, std::error_code* reason = nullptr,
                                const StepProgress& progress = {}, LoadTarget target = LoadTarget::KeepOnFailure);
inline RecordFileStatus LoadRecordFile(CTestZorDoc& doc, const QString& path, std::error_code* reason = nullptr) {
    return LoadRecordFile(doc, RecordPathFromQt(path), reason);
}
// The program's open, whose form empties the points at once: takes the settings, passes over the values
// and sets the count to 0, refusing as LoadRecordFile does (see CTestZorDoc::LoadSettings).
RecordFileStatus LoadRecordFileSettings(CTestZorDoc& doc, const std::filesystem::path& path,
                                        std::error_code* reason = nullptr, const StepProgress& progress = {});

// A record file's settings and values into the arrays into gives (see CTestZorDoc::LoadInto).
RecordFileStatus LoadRecordFileInto(const std::filesystem::path& path, RecordFileSettings* settings,
                                    const RecordDestination& into, std::size_t stride,
                                    std::error_code* reason = nullptr);

// Why a record file failed, in one sentence that does not name it ("Cannot find this file.").
QString RecordFileProblemText(RecordFileStatus status, bool loading);

// The message box text for a failed open (loading) or save: the file's whole path as shown, what went
// wrong, and the system's reason on a line of its own when one is given.
QString RecordFileMessage(RecordFileStatus status, const QString& shownPath, bool loading,
                          const std::error_code& reason = {});

}  // namespace zor

#endif  // ZOR_RECORD_RECORDFILE_H
