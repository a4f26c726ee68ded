#include "JournalStartup.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>

#include "PlainMessageBox.h"
#include "Profile.h"
#include "TestZorView.h"

namespace zor {

JournalLimits JournalLimitsFromProfile() {
    JournalLimits limits;
    QSettings profile(kProfileOrganization, kProfileApplication);
    profile.beginGroup(QStringLiteral("Journal"));
    bool ok = false;
    const int runs = profile.value(QStringLiteral("MaxRuns")).toInt(&ok);
    if (ok && runs > 0) limits.maxRuns = runs;
    const qint64 megabytes = profile.value(QStringLiteral("MaxMegabytes")).toLongLong(&ok);
    if (ok && megabytes > 0 && megabytes < (qint64{1} << 40)) limits.maxBytes = megabytes * 1024 * 1024;
    return limits;
}

QString RestoreQuestionText(const QString& started, std::int64_t points) {
    return QCoreApplication::translate("RunJournal",
                                       "The last measurement did not end (started %1 UTC, %2 points in the run "
                                       "journal).\nRestore its points into the record?")
        .arg(started)
        .arg(points);
}

QString RestoreButtonText() { return QCoreApplication::translate("RunJournal", "Restore"); }
QString DeclineButtonText() { return QCoreApplication::translate("RunJournal", "Do not restore"); }

QString RestoreFailedText(const QString& reason) {
    return QCoreApplication::translate("RunJournal", "The measurement could not be restored from the run journal:\n%1")
        .arg(reason);
}

namespace {

bool AskToRestore(const RunInfo& run, QWidget* parent) {
    // The start time is the journal's text: shown as plain text, never as markup.
    QMessageBox box(QMessageBox::Question, CTestZorView::MessageBoxTitle(),
                    RestoreQuestionText(QString::fromStdString(run.started), run.points), QMessageBox::NoButton,
                    parent);
    MakePlain(box);
    QPushButton* restore = box.addButton(RestoreButtonText(), QMessageBox::AcceptRole);
    QPushButton* decline = box.addButton(DeclineButtonText(), QMessageBox::RejectRole);
    box.setDefaultButton(restore);
    box.setEscapeButton(decline);
    box.exec();
    return box.clickedButton() == restore;
}

}  // namespace

std::int64_t OfferUnfinishedRun(const std::filesystem::path& journalPath, CTestZorDoc& doc, CTestZorView& view,
                                QWidget* parent) {
    // A journal that cannot be opened has nothing to offer; the writer says so once a run starts.
    std::unique_ptr<RunJournal> journal = RunJournal::Open(journalPath, nullptr);
    // A run another program is measuring is not abandoned.
    if (!journal || journal->WriterActive()) return 0;
    const std::optional<RunInfo> run = journal->UnfinishedLastRun();
    if (!run) return 0;
    const bool restore = AskToRestore(*run, parent);
    journal->MarkEnded(run->id, RunEnd::Interrupted);
    if (!restore) return 0;
    double nextElapsed = 0.0;
    std::string reason;
    if (!journal->LoadRun(run->id, doc, &nextElapsed, &reason)) {
        ExecMessageBox(QMessageBox::Warning, CTestZorView::MessageBoxTitle(),
                       RestoreFailedText(QString::fromStdString(reason)), QMessageBox::Ok, parent);
        return 0;
    }
    view.ShowRestoredRecord(doc.m_nCount, nextElapsed);
    return run->id;
}

}  // namespace zor
