#include "JournalStartup.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

#include "PlainMessageBox.h"
#include "TestZorView.h"
#include "WorkProgress.h"

namespace zor {

QString LocalTimeText(const std::string& utc) {
    const QString text = QString::fromStdString(utc);
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid()) return text;
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString RestoreQuestionText(const QString& started, std::int64_t points, std::int64_t missing, std::int64_t damaged) {
    QString text = QCoreApplication::translate("RunJournal",
                                               "A measurement did not end (started %1, %2 points in the run journal).")
                       .arg(started)
                       .arg(points);
    if (missing > 0) {
        text += QLatin1Char('\n') + QCoreApplication::translate("RunJournal",
                                                               "%1 of its points are not in the run journal; the "
                                                               "record will hold no value for them.")
                                        .arg(missing);
    }
    if (damaged > 0) {
        text += QLatin1Char('\n') +
                QCoreApplication::translate("RunJournal", "The run journal is damaged: %1 points it wrote are gone.")
                    .arg(damaged);
    }
    return text + QLatin1Char('\n') + QCoreApplication::translate("RunJournal", "Restore its points into the record?");
}

QString RestoredWithGapsText(std::int64_t missing, std::int64_t count, const QString& ranges, std::int64_t damaged) {
    QStringList lines;
    if (missing > 0) {
        lines << QCoreApplication::translate("RunJournal", "%1 of the %2 points are not in the run journal: %3.")
                     .arg(missing)
                     .arg(count)
                     .arg(ranges)
              << QCoreApplication::translate("RunJournal",
                                             "The record holds no value for them (NaN), and a CSV leaves them out.");
    }
    if (damaged > 0) {
        lines << QCoreApplication::translate("RunJournal", "The run journal is damaged: %1 points it wrote are gone.")
                     .arg(damaged);
    }
    return lines.join(QLatin1Char('\n'));
}

QString RestoringText() {
    return QCoreApplication::translate("RunJournal", "Restoring the measurement from the run journal ...");
}

QString RestoreButtonText() { return QCoreApplication::translate("RunJournal", "Restore"); }
QString DeclineButtonText() { return QCoreApplication::translate("RunJournal", "Do not restore"); }

QString RestoreFailedText(const QString& reason) {
    return QCoreApplication::translate("RunJournal", "The measurement could not be restored from the run journal:\n%1")
        .arg(reason);
}

QString JournalSetAsideText(const QString& keptAs) {
    return QCoreApplication::translate("RunJournal",
                                       "The run journal was damaged. It is kept as\n%1\nand a new run journal was "
                                       "started.")
        .arg(keptAs);
}

namespace {

bool AskToRestore(const RunInfo& run, QWidget* parent) {
    // The journal's texts are shown as plain text, never as markup.
    QMessageBox box(QMessageBox::Question, CTestZorView::MessageBoxTitle(),
                    RestoreQuestionText(LocalTimeText(run.started), run.points, run.missing, run.damaged),
                    QMessageBox::NoButton, parent);
    MakePlain(box);
    QPushButton* restore = box.addButton(RestoreButtonText(), QMessageBox::AcceptRole);
    QPushButton* decline = box.addButton(DeclineButtonText(), QMessageBox::RejectRole);
    box.setDefaultButton(restore);
    box.setEscapeButton(decline);
    box.exec();
    return box.clickedButton() == restore;
}

}  // namespace

// Most starts find no such run: a glance through a reader says so without the writer's check of the whole
// file, which reads every page and would hold the window back a second per 250 MB of journal. A journal
// found damaged, or one with a run to offer, is opened for writing (checked, and set aside when damaged).
bool JournalWantsALook(const std::filesystem::path& journalPath) {
    bool damaged = false;
    bool missing = false;
    std::string readError;
    if (auto reader = RunJournal::OpenForReading(journalPath, &readError, &missing, &damaged); reader) {
        if (reader->WriterActive()) return false;  // a run another program is measuring is not abandoned
        const std::optional<RunInfo> waiting = reader->UnfinishedRun(&readError);
        return waiting || !readError.empty();
    }
    return damaged;  // missing, or unreadable for another reason: the writer says so once a run starts
}

std::optional<std::int64_t> OfferUnfinishedRun(const std::filesystem::path& journalPath, bool wantsALook,
                                               CTestZorDoc& doc, CTestZorView& view, QWidget* parent) {
    if (!wantsALook) return std::nullopt;
    // A journal that cannot be opened has nothing to offer; the writer says so once a run starts.
    std::filesystem::path setAside;
    std::unique_ptr<RunJournal> journal = RunJournal::Open(journalPath, nullptr, &setAside);
    if (!setAside.empty()) {
        ExecMessageBox(QMessageBox::Warning, CTestZorView::MessageBoxTitle(),
                       JournalSetAsideText(QDir::toNativeSeparators(QString::fromStdString(setAside.string()))),
                       QMessageBox::Ok, parent);
    }
    if (!journal || journal->WriterActive()) return std::nullopt;
    const std::optional<RunInfo> run = journal->UnfinishedRun();
    if (!run) return std::nullopt;
    if (!AskToRestore(*run, parent)) {
        journal->MarkAnswered(run->id);
        return std::nullopt;
    }
    double nextElapsed = 0.0;
    std::string reason;
    bool cancelled = false;
    RunGaps gaps;
    WorkProgress progress(parent, CTestZorView::MessageBoxTitle(), RestoringText());
    const StepProgress steps = [&](std::int64_t done, std::int64_t total) {
        cancelled = !progress.Update(done, total);
        return !cancelled;
    };
    const bool loaded = journal->LoadRun(run->id, doc, &nextElapsed, &reason, LoadTarget::KeepOnFailure, steps, &gaps);
    // Answered only now: a restore cut short by a kill or a power cut is offered again at the next start.
    // A cancelled restore is a decline (zor-cli can still recover the run), and a failed one was said.
    journal->MarkAnswered(run->id);
    if (!loaded) {
        if (cancelled) return std::nullopt;
        ExecMessageBox(QMessageBox::Warning, CTestZorView::MessageBoxTitle(),
                       RestoreFailedText(QString::fromStdString(reason)), QMessageBox::Ok, parent);
        return std::nullopt;
    }
    if (!gaps.Complete()) {
        ExecMessageBox(QMessageBox::Warning, CTestZorView::MessageBoxTitle(),
                       RestoredWithGapsText(gaps.missingPoints, doc.m_nCount,
                                            QString::fromStdString(MissingRangesText(gaps)), gaps.damagedPoints),
                       QMessageBox::Ok, parent);
    }
    view.ShowRestoredRecord(doc.m_nCount, nextElapsed, run->settings.present);
    return run->id;
}

}  // namespace zor
