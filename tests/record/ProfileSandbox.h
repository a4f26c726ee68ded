// Points the program's profile and its run journal ($XDG_STATE_HOME) at a fresh temporary folder for the
// life of a test, so tests neither read nor change the profile or the journal of the user running them.
#ifndef ZOR_TESTS_PROFILESANDBOX_H
#define ZOR_TESTS_PROFILESANDBOX_H

#include <QSettings>
#include <QTemporaryDir>

#include "Profile.h"

class ProfileSandbox {
public:
    ProfileSandbox() : m_stateBefore(qgetenv("XDG_STATE_HOME")), m_hadState(qEnvironmentVariableIsSet("XDG_STATE_HOME")) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
        qputenv("XDG_STATE_HOME", StateFolder().toLocal8Bit());
    }
    ~ProfileSandbox() {
        if (m_hadState) {
            qputenv("XDG_STATE_HOME", m_stateBefore);
        } else {
            qunsetenv("XDG_STATE_HOME");
        }
    }
    ProfileSandbox(const ProfileSandbox&) = delete;
    ProfileSandbox& operator=(const ProfileSandbox&) = delete;
    QString StateFolder() const { return m_dir.filePath(QStringLiteral("state")); }
    static QSettings Open() { return QSettings(zor::kProfileOrganization, zor::kProfileApplication); }
    QString Folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_stateBefore;
    bool m_hadState;
};

#endif  // ZOR_TESTS_PROFILESANDBOX_H
