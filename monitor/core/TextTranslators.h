// The program's own texts and Qt's standard ones in the user's language, for the window and for the tools
// without one.
#ifndef ZOR_MONITOR_TEXTTRANSLATORS_H
#define ZOR_MONITOR_TEXTTRANSLATORS_H

#include <QLocale>

namespace zor {

// Loads the translators for locale into the running application (replacing earlier ones) and makes it
// the default locale. The translators live for the whole process, so a later application object can
// take them again.
void InstallTextTranslators(const QLocale& locale);

}  // namespace zor

#endif  // ZOR_MONITOR_TEXTTRANSLATORS_H
