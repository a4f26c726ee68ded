#include "Translations.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QTranslator>

namespace zor {
namespace {

constexpr char kJapaneseFont[] = "Noto Sans CJK JP";

QTranslator& OwnTexts() {
    static QTranslator translator;
    return translator;
}

QTranslator& QtTexts() {
    static QTranslator translator;
    return translator;
}

}  // namespace

void InstallTranslators(QApplication& app, const QLocale& locale) {
    QApplication::removeTranslator(&OwnTexts());
    QApplication::removeTranslator(&QtTexts());
    QLocale::setDefault(locale);
    if (OwnTexts().load(locale, QStringLiteral("zor"), QStringLiteral("_"), QStringLiteral(":/i18n"))) {
        QApplication::installTranslator(&OwnTexts());
    }
    if (QtTexts().load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&QtTexts());
    }
    static const QFont systemFont = QApplication::font();
    QFont font = systemFont;
    if (locale.language() == QLocale::Japanese) font.setFamilies({QString::fromLatin1(kJapaneseFont), font.family()});
    app.setFont(font);
}

}  // namespace zor
