// The About box: the program's name and the version read at start-up.
#ifndef ZOR_APP_ABOUTDLG_H
#define ZOR_APP_ABOUTDLG_H

#include <QDialog>

class QLabel;

class CAboutDlg : public QDialog {
    Q_OBJECT

public:
    CAboutDlg(int versionMajor, int versionMinor, QWidget* parent = nullptr);

    // The version line as the template of the current language shows it.
    static QString VersionText(int versionMajor, int versionMinor);

private:
    QLabel* m_stVersion;
};

#endif  // ZOR_APP_ABOUTDLG_H
