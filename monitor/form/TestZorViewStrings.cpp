// The form's texts. English is the source; the translation files carry the Japanese.
#include "TestZorView.h"

#include <QCoreApplication>
#include <QStringList>

#include "MonitorTexts.h"

// Callers pick a text by number: OnBnClickedGet shows 14 while it waits for the devices and 15
// once the readings are kept, so a renumbering must reach the callers too. An id with no case
// gives a null string, which shows as no text.
QString CTestZorView::LoadFormString(int id) {
    switch (id) {
    case 1: return tr("Detected");
    case 2: return tr("Release");
    case 3: return tr("Start");
    case 4: return tr("Stop");
    case 5: return zor::InputErrorTitleText();
    case 6: return zor::SettingRangeText();
    case 7: return zor::MicroampUnitText();
    case 8: return tr("Are you sure you want to delete?");
    case 9: return tr("current");
    case 10: return tr("[magnification]");
    case 11: return tr("variable");
    case 12: return tr("v a r i a b l e");
    //: The words Output and Current written downwards, one letter per line, an empty line between them.
    case 13: return tr("O\nu\nt\np\nu\nt\n\nC\nu\nr\nr\ne\nn\nt");
    case 14: return tr("Retrieving ...");
    case 15: return tr("Get");
    default: return {};
    }
}

// The zor:: is needed: within the class the bare name finds this member, which would call itself
// without end. The same holds for the other forwarding functions here.
QString CTestZorView::VoltRangeText() { return zor::VoltRangeText(); }

QString CTestZorView::IntervalRangeText() { return zor::IntervalRangeText(); }

QString CTestZorView::CsvFilterText() { return QStringLiteral("csv file(*.csv)"); }

QString CTestZorView::CsvCreateFailedText(const QString& path) { return zor::CsvCreateFailedText(path); }

QString CTestZorView::CsvWriteFailedText(const QString& path) { return zor::CsvWriteFailedText(path); }

QString CTestZorView::CsvCloseFailedText(const QString& path) { return zor::CsvCloseFailedText(path); }

// The figure is part of the literal and does not follow a change of the record's capacity. The
// English text is also the key its translation is found by, so rewording it drops the translation
// until that is updated.
QString CTestZorView::RecordFullText() {
    return tr("The record is full (1,000,000 points): new averages are shown but no longer stored.");
}

QString CTestZorView::NothingFoundText() { return zor::NothingFoundText(); }

// Channels below kModuleChannels count as modules and the others as board ports. With only
// present[0] and present[2] set, both module channels, the text reads "2 modules and 0 board ports
// found (outputs 1, 3)".
QString CTestZorView::DetectedText(const bool (&present)[kChannels], bool simulated) {
    int modules = 0;
    int ports = 0;
    QStringList outputs;
    for (int ch = 0; ch < kChannels; ++ch) {
        if (!present[ch]) continue;
        (ch < zor::kModuleChannels ? modules : ports) += 1;
        outputs << QString::number(ch + 1);  // as the operator numbers them
    }
    const QString found = outputs.join(QStringLiteral(", "));
    if (simulated) {
        return QCoreApplication::translate("CTestZorView",
                                           "Simulated bench: %1 modules and %2 board ports found (outputs %3).")
            .arg(modules)
            .arg(ports)
            .arg(found);
    }
    return QCoreApplication::translate("CTestZorView", "%1 modules and %2 board ports found (outputs %3).")
        .arg(modules)
        .arg(ports)
        .arg(found);
}

QString CTestZorView::CsvWrittenText(const QString& path) {
    // The path goes in by a single arg call, which does not search the inserted text, so a path
    // containing %1 is shown unchanged.
    return QCoreApplication::translate("CTestZorView", "Points written to %1").arg(path);
}

QString CTestZorView::FallingBehindText() { return zor::FallingBehindText(); }

QString CTestZorView::MessageBoxTitle() { return QStringLiteral("ZORT"); }
