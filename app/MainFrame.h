// The main window: title "Zor", the menu, the accelerators, a status bar, the form in a scroll area, and
// a placement remembered in the profile between runs. Commands go to the application through signals.
#ifndef ZOR_APP_MAINFRAME_H
#define ZOR_APP_MAINFRAME_H

#include <QMainWindow>

class QLabel;

class CMainFrame : public QMainWindow {
    Q_OBJECT

public:
    // Placement when the profile holds none: a 700 by 600 window at the top-left corner.
    static constexpr int kDefaultLeft = 0;
    static constexpr int kDefaultTop = 0;
    static constexpr int kDefaultRight = 700;
    static constexpr int kDefaultBottom = 600;

    // Takes the form as its only view and moves itself to the stored placement.
    explicit CMainFrame(QWidget* view);
    // Stores the normal (restored) rectangle, also when the window is maximised or minimised.
    ~CMainFrame() override;

    QWidget* GetActiveView() const { return m_pView; }

signals:
    void FileNew();
    void FileOpen();
    void FileSave();
    void AppAbout();
    void FileDropped(const QString& path);
    void ReviewFile();
    void ReviewLive();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void CreateMenu();
    void CreateAccelerators();
    void CreateStatusBar();
    void LoadPlacement();
    void SavePlacement();
    bool IsNormal() const;
    void NoteNormalDecorations();

    QWidget* m_pView;
    QLabel* m_stIdle = nullptr;
    QPoint m_normalDecorations;  // client area's offset in the frame while neither maximised nor minimised
};

#endif  // ZOR_APP_MAINFRAME_H
