// Detection on a bench whose devices cannot be used: the form stays as it was and the status bar says,
// in the user's language, that nothing was found and where to look.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>

#include "MainFrame.h"
#include "ProfileSandbox.h"
#include "TestZorApp.h"
#include "TestZorView.h"
#include "Translations.h"

// Runs one slot per table row: the _data slot pairs a locale with the notice expected in it, and
// the test slot starts the application in that locale, clicks Detection and compares what the
// window then shows.
class NothingFoundTest : public QObject {
    Q_OBJECT

private slots:
    void detectionThatFindsNothingSaysSoInTheStatusBar_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("notice");
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates)
                                 << "No module or board was found. kel-usb-diag tells what it sees and why.";
        QTest::newRow("Japanese") << QLocale(QLocale::Japanese, QLocale::Japan)
                                  << "モジュールもボードも見つかりませんでした。kel-usb-diag が、見えているものとその理由を示します。";
    }
    void detectionThatFindsNothingSaysSoInTheStatusBar() {
        QFETCH(QLocale, locale);
        QFETCH(QString, notice);
        ProfileSandbox profile;
        // Installed before the application object is made, so that texts set during its start are
        // already looked up in the row's locale.
        zor::InstallTranslators(*qApp, locale);
        CTestZorApp app;
        QVERIFY(app.InitInstance(zor::CommandLine{}));
        auto* detect = app.GetView()->findChild<QPushButton*>("btnDetect");
        const QString caption = detect->text();
        QTest::mouseClick(detect, Qt::LeftButton);
        // Read straight after the click with no wait between, so detection has to finish and post
        // its notice before mouseClick returns.
        const QString shown = app.GetMainWnd()->statusBar()->currentMessage();
        const bool startEnabled = app.GetView()->findChild<QPushButton*>("btnStart")->isEnabled();
        const QString captionAfter = detect->text();
        // The checks wait until after shutdown and the return to English, because a failed
        // QCOMPARE or QVERIFY leaves the slot at once and would skip both.
        app.ExitInstance(0);
        zor::InstallTranslators(*qApp, QLocale(QLocale::English, QLocale::UnitedStates));

        QCOMPARE(shown, notice);
        QCOMPARE(captionAfter, caption);  // still offers Detection
        QVERIFY(!startEnabled);
    }
};

QTEST_MAIN(NothingFoundTest)
#include "NothingFoundTest.moc"
