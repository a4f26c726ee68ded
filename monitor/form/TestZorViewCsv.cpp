// Saving the record's points as CSV for other tools. The core writes the file; the form asks for its name
// and reports a file it could not write, so that a short or missing file never passes unnoticed. A long
// export shows its progress and can be cancelled.
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>

#include <filesystem>

#include "CsvWriter.h"
#include "MonitorTexts.h"
#include "PlainMessageBox.h"
#include "SystemErrorText.h"
#include "TestZorView.h"
#include "WorkProgress.h"

namespace {

// An existing file is replaced without a question; a name typed without extension gets ".csv".
QString AskCsvPath(QWidget* owner) {
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setNameFilter(CTestZorView::CsvFilterText());
    dialog.setDefaultSuffix(QString::fromLatin1(zor::kCsvExtension));
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.front();
}

QString SavingCsvText(const QString& path) {
    return QCoreApplication::translate("CTestZorView", "Saving %1 ...").arg(path);
}

}  // namespace

void CTestZorView::OnBnClickedSave() {
    // Owned by the main window, as a dialog without an explicit parent is.
    const QString path = AskCsvPath(window());
    if (path.isEmpty()) return;
    std::error_code reason;
    zor::WorkProgress progress(window(), MessageBoxTitle(), SavingCsvText(QDir::toNativeSeparators(path)));
    const zor::CsvStatus status =
        zor::WriteCsvFile(std::filesystem::path(path.toStdU16String()), zor::CsvPoints::Of(m_doc, RecordChannels()),
                          &reason, [&progress](int written, int total) { return progress.Update(written, total); });
    if (status == zor::CsvStatus::Ok) {
        emit StatusNote(CsvWrittenText(QDir::toNativeSeparators(path)));
        return;
    }
    // Cancelled by the operator, who knows the old file stays as it was.
    if (status == zor::CsvStatus::Cancelled) return;
    const QString text = zor::WithSystemReason(zor::CsvFailureText(status, QDir::toNativeSeparators(path)), reason);
    zor::ExecMessageBox(QMessageBox::Warning, MessageBoxTitle(), text, QMessageBox::Ok, this);
}
