// The texts with which the monitor refuses operator input or reports a file it could not write, in the
// operator's language. They belong to the form (its translation context); the headless tools show the
// same texts.
#ifndef ZOR_MONITOR_MONITORTEXTS_H
#define ZOR_MONITOR_MONITORTEXTS_H

#include <QString>

#include "CsvWriter.h"

namespace zor {

QString InputErrorTitleText();   // string 5, the title of the input-error box
QString SettingRangeText();      // string 6
QString MicroampUnitText();      // string 7, "uA" or "μA"
QString VoltRangeText();         // string 6 + " 0.5～1.0"
QString IntervalRangeText();     // string 6 + " 0.1～999"

// After a detection that found no device: nothing found, and where to look.
QString NothingFoundText();
// Once per run, when the devices cannot keep the 100 ms pace.
QString FallingBehindText();

// Why a CSV file was not written; empty for CsvStatus::Ok.
QString CsvFailureText(CsvStatus status, const QString& path);
QString CsvCreateFailedText(const QString& path);
QString CsvWriteFailedText(const QString& path);
QString CsvCloseFailedText(const QString& path);
QString CsvRenameFailedText(const QString& path);
QString CsvNotConfirmedText(const QString& path);
// The same in one sentence that does not name the file, for a line that names it first.
QString CsvProblemText(CsvStatus status);
QString CsvCancelledText(const QString& path);

}  // namespace zor

#endif  // ZOR_MONITOR_MONITORTEXTS_H
