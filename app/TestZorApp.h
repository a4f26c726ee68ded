// The application: starts and ends the program, owns the record, the main window and the two device
// controllers, and carries out the record commands (New, Open, Save, a dropped file).
#ifndef ZOR_APP_TESTZORAPP_H
#define ZOR_APP_TESTZORAPP_H

#include <QObject>
#include <QStringList>

#include <filesystem>
#include <memory>

#include "CommandLine.h"
#include "DeviceObjects.h"

namespace zor {
class JournalWriter;
namespace review {
class ReviewWindow;
}
}

class BackgroundDelivery;
class CMainFrame;
class CTestZorDoc;
class CTestZorView;

class CTestZorApp : public QObject, public zor::DeviceObjects {
    Q_OBJECT

public:
    static constexpr int kRecentFiles = 4;

    CTestZorApp();
    ~CTestZorApp() override;
    CTestZorApp(const CTestZorApp&) = delete;
    CTestZorApp& operator=(const CTestZorApp&) = delete;

    // True to go on into the event loop; false ends the program (ExitInstance still runs).
    bool InitInstance(const zor::CommandLine& commandLine);
    // Closes the window and the record, deletes the device controllers; returns exitCode.
    int ExitInstance(int exitCode);

    // SIGTERM, SIGHUP or SIGINT: the program ends as the close box ends it (placement saved, devices
    // released), and a run still going is journaled as cut short by a signal, so that the next start
    // offers it.
    void OnStopSignal();

    void OnAppAbout();
    void OnFileNew();
    void OnFileOpen();
    void OnFileSave();
    // Loads path into the record and initialises the form again; false after a message when it cannot.
    bool OpenDocumentFile(const std::filesystem::path& path);
    // A name from a dialog or a drop, in the file system's encoding.
    bool OpenDocumentFile(const QString& path);
    // The review window (made on first use), with path shown in it when given; false after the file's
    // message when it cannot be opened.
    zor::review::ReviewWindow* ShowReview();
    bool ReviewFile(const std::filesystem::path& path);

    CTestZorDoc* GetDocument() const { return m_pDoc.get(); }
    CMainFrame* GetMainWnd() const { return m_pMainWnd.get(); }
    CTestZorView* GetView() const { return m_pView; }
    // For showing; the file itself is m_pathName, whose bytes may not all be text.
    QString GetPathName() const;

    // A note of what just happened in the status bar, for a while; then its idle text again.
    void ShowStatusNote(const QString& text);
    static QString RecordSavedText(const QString& path);
    static QString RecordOpenedText(const QString& path);
    static QString RunRestoredText(int points);

    int m_nVersionMajor = 0;
    int m_nVersionMinor = 0;

private:
    bool CreateDocumentAndFrame();
    void StartJournal(const std::filesystem::path& path, bool wantsALook);
    void LoadStdProfileSettings();
    void SaveStdProfileSettings() const;
    void AddToRecentFileList(const QString& path);
    void ShowFileError(const QString& message) const;

    std::unique_ptr<CTestZorDoc> m_pDoc;
    std::unique_ptr<CMainFrame> m_pMainWnd;
    CTestZorView* m_pView = nullptr;  // owned by the main window
    std::filesystem::path m_pathName;  // file of the last open or save; empty for a new record
    QStringList m_recentFiles;
    std::unique_ptr<zor::JournalWriter> m_pJournal;
    std::unique_ptr<zor::review::ReviewWindow> m_pReview;
    std::unique_ptr<BackgroundDelivery> m_pDelivery;  // with a database in the profile
    bool m_bRecentFilesLoaded = false;
    bool m_bStopSignalled = false;
};

#endif  // ZOR_APP_TESTZORAPP_H
