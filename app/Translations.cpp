/*
 * Installs the text translators, then sets the application font for the same locale.
 */
#include "Translations.h"

#include <QApplication>
#include <QFont>

#include "TextTranslators.h"

namespace zor {
namespace {

constexpr char kJapaneseFont[] = "Noto Sans CJK JP";

}  // namespace

void InstallTranslators(QApplication& app, const QLocale& locale) {
    InstallTextTranslators(locale);
    // Kept from the first call, so switching away from Japanese drops the added family again.
    static const QFont systemFont = QApplication::font();
    QFont font = systemFont;
    if (locale.language() == QLocale::Japanese) font.setFamilies({QString::fromLatin1(kJapaneseFont), font.family()});
    app.setFont(font);
}

}  // namespace zor
