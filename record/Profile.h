// Where the program remembers its settings between runs: the registry on Windows, an INI file under
// ~/.config on Linux. Every reader and writer opens it with these two names.
#ifndef ZOR_RECORD_PROFILE_H
#define ZOR_RECORD_PROFILE_H

#include <QSettings>
#include <QString>
#include <QVariant>

namespace zor {

inline constexpr char kProfileOrganization[] = "Zor Module Test Program";
inline constexpr char kProfileApplication[] = "ZORT";

// Sets key unless the profile holds the same text already. Every change makes QSettings rewrite the whole
// file and sync it twice (its lock file and the file itself); at exit, where most settings are as they
// were read, that cost the program's end tens of milliseconds for nothing.
inline void WriteProfileValue(QSettings& profile, const QString& key, const QVariant& value) {
    const QVariant stored = profile.value(key);
    if (!stored.isValid() || stored.toString() != value.toString()) profile.setValue(key, value);
}

}  // namespace zor

#endif  // ZOR_RECORD_PROFILE_H
