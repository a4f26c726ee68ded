// The program speaks the user's language: its own texts and Qt's standard dialogs, chosen by the locale
// the system gives, with a font that has the characters.
#ifndef ZOR_APP_TRANSLATIONS_H
#define ZOR_APP_TRANSLATIONS_H

#include <QLocale>

class QApplication;

namespace zor {

// Loads the translators for locale into app (replacing earlier ones) and makes it the default locale.
void InstallTranslators(QApplication& app, const QLocale& locale);

}  // namespace zor

#endif  // ZOR_APP_TRANSLATIONS_H
