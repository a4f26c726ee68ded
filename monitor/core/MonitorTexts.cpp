#include "MonitorTexts.h"

#include <QCoreApplication>

#include "AcquisitionCycle.h"
#include "OutputControls.h"

namespace zor {

// The form's string table is translated under the form's name.

QString InputErrorTitleText() { return QCoreApplication::translate("CTestZorView", "Input error"); }
QString SettingRangeText() { return QCoreApplication::translate("CTestZorView", "Setting range"); }
QString MicroampUnitText() { return QCoreApplication::translate("CTestZorView", "uA"); }
QString VoltRangeText() { return SettingRangeText() + QString::fromUtf8(kVoltageRangeSuffix); }
QString IntervalRangeText() { return SettingRangeText() + QString::fromUtf8(kIntervalRangeSuffix); }

QString NothingFoundText() {
    return QCoreApplication::translate("DetectionNotice",
                                       "No module or board was found. kel-usb-diag tells what it sees and why.");
}

QString FallingBehindText() {
    return QCoreApplication::translate(
        "TickSchedule", "The measurement is falling behind its 100 ms pace: the devices answer more slowly than that.");
}

QString CsvCreateFailedText(const QString& path) {
    return QCoreApplication::translate("CTestZorView", "The file %1 could not be created.").arg(path);
}

QString CsvWriteFailedText(const QString& path) {
    return QCoreApplication::translate("CTestZorView", "Writing the file %1 failed.").arg(path);
}

QString CsvCloseFailedText(const QString& path) {
    return QCoreApplication::translate("CTestZorView", "Closing the file %1 failed.").arg(path);
}

QString CsvCancelledText(const QString& path) {
    return QCoreApplication::translate("CTestZorView", "Writing the file %1 was cancelled; it is left as it was.").arg(path);
}

QString CsvFailureText(CsvStatus status, const QString& path) {
    switch (status) {
    case CsvStatus::CreateFailed: return CsvCreateFailedText(path);
    case CsvStatus::WriteFailed: return CsvWriteFailedText(path);
    case CsvStatus::CloseFailed: return CsvCloseFailedText(path);
    case CsvStatus::Cancelled: return CsvCancelledText(path);
    case CsvStatus::Ok: break;
    }
    return {};
}

}  // namespace zor
