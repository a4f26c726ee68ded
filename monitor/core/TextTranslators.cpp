/*
 * Swaps the two process-wide translators, the program's and Qt's, for those of a locale; each is
 * installed only if its file loads.
 */
#include "TextTranslators.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace zor {
namespace {

QTranslator& OwnTexts() {
    static QTranslator translator;
    return translator;
}

QTranslator& QtTexts() {
    static QTranslator translator;
    return translator;
}

}  // namespace

void InstallTextTranslators(const QLocale& locale) {
    // Both are taken out before loading, so when a file is missing the source texts show, not the
    // previous language.
    QCoreApplication::removeTranslator(&OwnTexts());
    QCoreApplication::removeTranslator(&QtTexts());
    QLocale::setDefault(locale);
    if (OwnTexts().load(locale, QStringLiteral("zor"), QStringLiteral("_"), QStringLiteral(":/i18n"))) {
        QCoreApplication::installTranslator(&OwnTexts());
    }
    if (QtTexts().load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(&QtTexts());
    }
}

}  // namespace zor
