/*
 * Builds the messages the operator sees, each looked up with QCoreApplication::translate at the
 * moment of the call, so a text follows the translators installed then. The context name and the
 * English sentence together are the lookup key: changing either without the translation table
 * makes the English show through. Paths are filled in after the lookup. Two switches turn a
 * CsvStatus into a text, one naming the file and one not, and both give an empty string for Ok.
 */
#include "MonitorTexts.h"

#include <QCoreApplication>

#include "AcquisitionCycle.h"
#include "OutputControls.h"

namespace zor {

// The form's string table is translated under the form's name.

QString InputErrorTitleText() { return QCoreApplication::translate("CTestZorView", "Input error"); }
QString SettingRangeText() { return QCoreApplication::translate("CTestZorView", "Setting range"); }
QString MicroampUnitText() { return QCoreApplication::translate("CTestZorView", "uA"); }
// Only the first part is translated. The suffix goes through fromUtf8 because its full-width tilde
// lies outside Latin-1.
QString VoltRangeText() { return SettingRangeText() + QString::fromUtf8(kVoltageRangeSuffix); }
QString IntervalRangeText() { return SettingRangeText() + QString::fromUtf8(kIntervalRangeSuffix); }

// This text has a context of its own, so a translation filed under the form's name would not be
// found.
QString NothingFoundText() {
    return QCoreApplication::translate("DetectionNotice",
                                       "No module or board was found. kel-usb-diag tells what it sees and why.");
}

QString FallingBehindText() {
    return QCoreApplication::translate(
        "TickSchedule", "The measurement is falling behind its 100 ms pace: the devices answer more slowly than that.");
}

QString CsvCreateFailedText(const QString& path) {
    // arg works on the translated sentence, so a translation must keep %1 but may move it to where
    // its grammar wants the path.
    return QCoreApplication::translate("CTestZorView", "The file %1 could not be created.").arg(path);
}

QString CsvWriteFailedText(const QString& path) {
    return QCoreApplication::translate("CTestZorView", "Writing the file %1 failed.").arg(path);
}

QString CsvCloseFailedText(const QString& path) {
    return QCoreApplication::translate("CTestZorView", "Closing the file %1 failed.").arg(path);
}

QString CsvRenameFailedText(const QString& path) {
    return QCoreApplication::translate("CTestZorView", "Renaming the new file to %1 failed; the old file was kept.").arg(path);
}

QString CsvNotConfirmedText(const QString& path) {
    return QCoreApplication::translate("CTestZorView",
                                       "The file %1 was written, but the system could not confirm that it is on the disk.")
        .arg(path);
}

QString CsvCancelledText(const QString& path) {
    return QCoreApplication::translate("CTestZorView", "Writing the file %1 was cancelled; it is left as it was.").arg(path);
}

QString CsvFailureText(CsvStatus status, const QString& path) {
    switch (status) {
    case CsvStatus::CreateFailed: return CsvCreateFailedText(path);
    case CsvStatus::WriteFailed: return CsvWriteFailedText(path);
    case CsvStatus::CloseFailed: return CsvCloseFailedText(path);
    case CsvStatus::RenameFailed: return CsvRenameFailedText(path);
    case CsvStatus::NotConfirmed: return CsvNotConfirmedText(path);
    case CsvStatus::Cancelled: return CsvCancelledText(path);
    case CsvStatus::Ok: break;
    }
    // Reached for Ok, and for a value outside the enumeration.
    return {};
}

// Has its own sentences instead of cutting the path out of the others, so a new status needs a
// case here and in CsvFailureText; without one the text is empty.
QString CsvProblemText(CsvStatus status) {
    switch (status) {
    case CsvStatus::CreateFailed: return QCoreApplication::translate("CTestZorView", "Cannot create this file.");
    case CsvStatus::WriteFailed: return QCoreApplication::translate("CTestZorView", "Writing this file failed.");
    case CsvStatus::CloseFailed: return QCoreApplication::translate("CTestZorView", "Closing this file failed.");
    case CsvStatus::RenameFailed:
        return QCoreApplication::translate("CTestZorView", "Renaming the new file to this name failed; the old file was kept.");
    case CsvStatus::NotConfirmed:
        return QCoreApplication::translate("CTestZorView",
                                           "This file was written, but the system could not confirm that it is on the disk.");
    case CsvStatus::Cancelled:
        return QCoreApplication::translate("CTestZorView", "Writing this file was cancelled; it is left as it was.");
    case CsvStatus::Ok: break;
    }
    return {};
}

}  // namespace zor
