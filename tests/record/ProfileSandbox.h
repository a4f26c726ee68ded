// Points the program's profile at a fresh temporary folder for the life of a test, so tests neither read
// nor change the profile of the user running them.
#ifndef ZOR_TESTS_PROFILESANDBOX_H
#define ZOR_TESTS_PROFILESANDBOX_H

#include <QSettings>
#include <QTemporaryDir>

#include "Profile.h"

class ProfileSandbox {
public:
    ProfileSandbox() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
    }
    static QSettings Open() { return QSettings(zor::kProfileOrganization, zor::kProfileApplication); }
    QString Folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

#endif  // ZOR_TESTS_PROFILESANDBOX_H
