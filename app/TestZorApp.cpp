#include "TestZorApp.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QStatusBar>

#include <future>

#include "AboutDlg.h"
#include "BackgroundDelivery.h"
#include "DesktopIdentity.h"
#include "JournalStartup.h"
#include "JournalWriter.h"
#include "MainFrame.h"
#include "PlainMessageBox.h"
#include "Profile.h"
#include "ProgramIcon.h"
#include "RecordFile.h"
#include "ReviewWindow.h"
#include "WorkProgress.h"
#include "TestZorDoc.h"
#include "TestZorView.h"

namespace {

constexpr char kRecentGroup[] = "Recent File List";

QString RecordFileFilters() {
    return QString::fromLatin1(zor::kRecordFileFilter) + QStringLiteral(";;") +
           QCoreApplication::translate("CTestZorApp", "All Files (*)");
}

QString RecentKey(int number) { return QStringLiteral("File%1").arg(number); }

QString SavingRecordText(const std::filesystem::path& path) {
    return QCoreApplication::translate("CTestZorApp", "Saving %1 ...").arg(zor::RecordPathText(path));
}

QString OpeningRecordText(const std::filesystem::path& path) {
    return QCoreApplication::translate("CTestZorApp", "Opening %1 ...").arg(zor::RecordPathText(path));
}

// How long a note of what just happened stays before the idle text comes back.
constexpr int kStatusNoteMs = 10000;

}  // namespace

CTestZorApp::CTestZorApp() = default;

CTestZorApp::~CTestZorApp() { ExitInstance(0); }

bool CTestZorApp::InitInstance(const zor::CommandLine& commandLine) {
    zor::ApplyDesktopIdentity();
    // The journal's glance (a reader's open and query) is taken on another thread while the window is made.
    const std::filesystem::path journal = zor::RunJournal::DefaultPath();
    std::future<bool> glance = std::async(std::launch::async | std::launch::deferred,
                                          [journal] { return zor::JournalWantsALook(journal); });
    // The message boxes and file dialogs carry it too. The program sets it before the device backend's
    // refusal can show; parsing the picture once more would cost start-up a few milliseconds.
    if (QApplication::windowIcon().isNull()) QApplication::setWindowIcon(zor::ProgramIcon());
    LoadStdProfileSettings();
    if (!CreateDocumentAndFrame()) return false;
    if (!commandLine.recordFile.empty()) {
        if (!OpenDocumentFile(commandLine.recordFile)) return false;
    } else {
        m_pView->OnInitialUpdate();
    }
    // The device objects come after the form's first initialisation, which touches neither.
    m_pZorCtrl = new KelDeviceCtrl::CZorCtrl;
    m_pPdaCtrl = new CPdaCtrlEx;
    m_nVersionMajor = ZOR_VERSION_MAJOR;
    m_nVersionMinor = ZOR_VERSION_MINOR;
    m_pMainWnd->show();
    m_pMainWnd->setAcceptDrops(true);
    StartJournal(journal, glance.get());
    if (!commandLine.reviewFile.empty()) ReviewFile(commandLine.reviewFile);
    return true;
}

zor::review::ReviewWindow* CTestZorApp::ShowReview() {
    if (!m_pReview) {
        // The live record is copied when asked for: the measurement goes on without the review.
        // A window of its own that ends with the main window, as the program does.
        m_pReview = std::make_unique<zor::review::ReviewWindow>(
            [this] { return zor::review::SnapshotOf(*m_pDoc, m_pView->m_bPresent); }, m_pMainWnd.get());
    }
    m_pReview->show();
    m_pReview->raise();
    m_pReview->activateWindow();
    return m_pReview.get();
}

bool CTestZorApp::ReviewFile(const std::filesystem::path& path) { return ShowReview()->OpenFile(path); }

// An unfinished run is offered before the journal takes new runs, so a restored record's next run
// continues it there as well.
void CTestZorApp::StartJournal(const std::filesystem::path& path, bool wantsALook) {
    const std::optional<std::int64_t> restored =
        zor::OfferUnfinishedRun(path, wantsALook, *m_pDoc, *m_pView, m_pMainWnd.get());
    m_pJournal = std::make_unique<zor::JournalWriter>(path, zor::JournalLimitsFromProfile());
    if (restored) {
        m_pJournal->AdoptRun(*restored);
        // The restored points belong to no file yet: Ctrl+S asks for one instead of overwriting the
        // record file named on the command line.
        m_pathName.clear();
        ShowStatusNote(RunRestoredText(m_pDoc->m_nCount));
    }
    m_pRunLog = m_pJournal.get();
    // Runs go to the central database from the journal, on a thread of its own; only the status bar hears of it.
    m_pDelivery = std::make_unique<BackgroundDelivery>(path);
    connect(m_pDelivery.get(), &BackgroundDelivery::Notice, m_pMainWnd->statusBar(),
            [this](const QString& text) { m_pMainWnd->statusBar()->showMessage(text); });
}

bool CTestZorApp::CreateDocumentAndFrame() {
    m_pDoc = std::make_unique<CTestZorDoc>();
    if (!m_pDoc->IsAllocated()) {
        ShowFileError(QCoreApplication::translate("CTestZorApp", "Not enough memory for the measurement record."));
        return false;
    }
    auto* view = new CTestZorView(*m_pDoc, *this);
    m_pView = view;
    m_pMainWnd = std::make_unique<CMainFrame>(view);
    connect(m_pMainWnd.get(), &CMainFrame::FileNew, this, &CTestZorApp::OnFileNew);
    connect(m_pMainWnd.get(), &CMainFrame::FileOpen, this, &CTestZorApp::OnFileOpen);
    connect(m_pMainWnd.get(), &CMainFrame::FileSave, this, &CTestZorApp::OnFileSave);
    connect(m_pMainWnd.get(), &CMainFrame::AppAbout, this, &CTestZorApp::OnAppAbout);
    connect(m_pMainWnd.get(), &CMainFrame::FileDropped, this, qOverload<const QString&>(&CTestZorApp::OpenDocumentFile));
    connect(m_pMainWnd.get(), &CMainFrame::ReviewFile, this, [this] {
        zor::review::ReviewWindow* review = ShowReview();
        QMetaObject::invokeMethod(review, [review] { review->findChild<QAction*>(QStringLiteral("openFile"))->trigger(); });
    });
    connect(m_pMainWnd.get(), &CMainFrame::ReviewLive, this, [this] { ShowReview()->OpenLive(); });
    connect(view, &CTestZorView::StatusText, m_pMainWnd->statusBar(), [this](const QString& text) {
        m_pMainWnd->statusBar()->showMessage(text);
    });
    connect(view, &CTestZorView::StatusNote, this, &CTestZorApp::ShowStatusNote);
    return true;
}

// The window goes first (the form closes the modules while their controller still exists), then the
// journal, then the record (it writes the display interval), then the controllers.
int CTestZorApp::ExitInstance(int exitCode) {
    // A run still going ends with the program; the writer commits everything before it goes.
    if (m_pJournal) m_pJournal->EndRun(m_bStopSignalled ? zor::RunEnd::Signalled : zor::RunEnd::Exited);
    m_pReview.reset();  // a child of the main window, which would otherwise delete it
    m_pView = nullptr;
    m_pMainWnd.reset();
    m_pRunLog = nullptr;
    m_pJournal.reset();
    // The journal has committed the run's end: it goes to the database too, unless that is away.
    if (m_pDelivery) m_pDelivery->Finish();
    m_pDelivery.reset();
    m_pDoc.reset();
    delete m_pZorCtrl;
    m_pZorCtrl = nullptr;
    delete m_pPdaCtrl;
    m_pPdaCtrl = nullptr;
    SaveStdProfileSettings();
    return exitCode;
}

// Every window is closed as its close box would close it, a dialog that is open included (it is cancelled),
// and every event loop is left: the one of a dialog still opening returns at once, and the program goes on
// to ExitInstance.
void CTestZorApp::OnStopSignal() {
    m_bStopSignalled = true;
    QApplication::closeAllWindows();
    QCoreApplication::exit(0);
}

void CTestZorApp::OnAppAbout() {
    CAboutDlg about(m_nVersionMajor, m_nVersionMinor, m_pMainWnd.get());
    about.exec();
}

void CTestZorApp::OnFileNew() {
    m_pathName.clear();
    m_pView->OnInitialUpdate();
}

void CTestZorApp::OnFileOpen() {
    const QString path = QFileDialog::getOpenFileName(m_pMainWnd.get(), QString(), QString(), RecordFileFilters());
    if (!path.isEmpty()) OpenDocumentFile(path);
}

void CTestZorApp::OnFileSave() {
    std::filesystem::path path = m_pathName;
    if (path.empty()) {
        const QString proposed = QCoreApplication::translate("CTestZorApp", "Untitled") +
                                 QString::fromLatin1(zor::kRecordFileExtension);
        QString chosen = QFileDialog::getSaveFileName(m_pMainWnd.get(), QString(), proposed, RecordFileFilters());
        if (chosen.isEmpty()) return;
        if (QFileInfo(chosen).suffix().isEmpty()) chosen += QString::fromLatin1(zor::kRecordFileExtension);
        path = zor::RecordPathFromQt(chosen);
    }
    std::error_code reason;
    zor::WorkProgress progress(m_pMainWnd.get(), CTestZorView::MessageBoxTitle(), SavingRecordText(path));
    const zor::RecordFileStatus status = zor::SaveRecordFile(*m_pDoc, path, &reason, progress.Steps());
    if (status == zor::RecordFileStatus::Cancelled) return;  // the old file stays, as the operator knows
    if (status != zor::RecordFileStatus::Ok) {
        ShowFileError(zor::RecordFileMessage(status, zor::RecordPathText(path), false, reason));
        // A file the system could not confirm on disk is the record's file all the same.
        if (status != zor::RecordFileStatus::NotConfirmed) return;
    }
    m_pathName = path;
    AddToRecentFileList(GetPathName());
    if (status == zor::RecordFileStatus::Ok) ShowStatusNote(RecordSavedText(GetPathName()));
}

QString CTestZorApp::RecordSavedText(const QString& path) {
    return QCoreApplication::translate("CTestZorApp", "Record saved to %1").arg(path);
}

QString CTestZorApp::RecordOpenedText(const QString& path) {
    return QCoreApplication::translate("CTestZorApp", "Record opened: %1").arg(path);
}

QString CTestZorApp::RunRestoredText(int points) {
    return QCoreApplication::translate("CTestZorApp", "%1 points restored from the run journal").arg(points);
}

void CTestZorApp::ShowStatusNote(const QString& text) {
    if (m_pMainWnd) m_pMainWnd->statusBar()->showMessage(text, kStatusNoteMs);
}

bool CTestZorApp::OpenDocumentFile(const QString& path) { return OpenDocumentFile(zor::RecordPathFromQt(path)); }

bool CTestZorApp::OpenDocumentFile(const std::filesystem::path& path) {
    std::error_code reason;
    zor::WorkProgress progress(m_pMainWnd.get(), CTestZorView::MessageBoxTitle(), OpeningRecordText(path));
    const zor::RecordFileStatus status = zor::LoadRecordFileSettings(*m_pDoc, path, &reason, progress.Steps());
    if (status == zor::RecordFileStatus::Cancelled) return false;  // the record stays as it was
    if (status != zor::RecordFileStatus::Ok) {
        ShowFileError(zor::RecordFileMessage(status, zor::RecordPathText(path), true, reason));
        return false;
    }
    std::error_code noFolder;
    const std::filesystem::path absolute = std::filesystem::absolute(path, noFolder);
    m_pathName = noFolder ? path : absolute;
    AddToRecentFileList(GetPathName());
    m_pView->OnInitialUpdate();
    ShowStatusNote(RecordOpenedText(GetPathName()));
    return true;
}

QString CTestZorApp::GetPathName() const { return zor::RecordPathText(m_pathName); }

void CTestZorApp::ShowFileError(const QString& message) const {
    zor::ExecMessageBox(QMessageBox::Warning, CTestZorView::MessageBoxTitle(), message, QMessageBox::Ok,
                        m_pMainWnd.get());
}

void CTestZorApp::LoadStdProfileSettings() {
    QSettings profile(zor::kProfileOrganization, zor::kProfileApplication);
    profile.beginGroup(QLatin1String(kRecentGroup));
    m_recentFiles.clear();
    m_bRecentFilesLoaded = true;
    for (int number = 1; number <= kRecentFiles; ++number) {
        const QString path = profile.value(RecentKey(number)).toString();
        if (!path.isEmpty()) m_recentFiles.append(path);
    }
}

void CTestZorApp::SaveStdProfileSettings() const {
    if (!m_bRecentFilesLoaded) return;  // never read, so never shortened
    QSettings profile(zor::kProfileOrganization, zor::kProfileApplication);
    profile.beginGroup(QLatin1String(kRecentGroup));
    QStringList expected;
    for (int i = 0; i < m_recentFiles.size(); ++i) expected.append(RecentKey(i + 1));
    QStringList stored = profile.childKeys();
    stored.sort();
    bool same = stored == expected;
    for (int i = 0; same && i < m_recentFiles.size(); ++i) same = profile.value(expected[i]).toString() == m_recentFiles[i];
    if (same) return;  // rewriting the profile unchanged would only cost the exit its syncs
    profile.endGroup();
    profile.remove(QLatin1String(kRecentGroup));
    profile.beginGroup(QLatin1String(kRecentGroup));
    for (int i = 0; i < m_recentFiles.size(); ++i) profile.setValue(RecentKey(i + 1), m_recentFiles[i]);
}

void CTestZorApp::AddToRecentFileList(const QString& path) {
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    m_recentFiles.removeAll(absolute);
    m_recentFiles.prepend(absolute);
    while (m_recentFiles.size() > kRecentFiles) m_recentFiles.removeLast();
}
