// Zor with a central database in its profile: when delivery cannot reach the server, the status bar says
// that delivery is behind and why; a connection string with a password in the profile is not used, and the
// status bar says why. The form itself is as ever.
#include <QApplication>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QtTest>

#include "MainFrame.h"
#include "ProfileSandbox.h"
#include "TestZorApp.h"
#include "TestZorView.h"

class DeliveryNoticeTest : public QObject {
    Q_OBJECT

private slots:
    void statusBarSaysWhyDeliveryIsBehindOrOff_data() {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("notice");
        QTest::newRow("server absent")
            << "host=/nonexistent/zor-no-server dbname=zor user=bench"
            << "Delivery to the database is behind: the database server cannot be reached (connection to server on socket";
        QTest::newRow("password in the profile")
            << "host=/nonexistent dbname=zor user=bench password=secret"
            << "Delivery to the database is off: the connection string holds a password, which the profile would keep in "
               "a plain file";
    }
    void statusBarSaysWhyDeliveryIsBehindOrOff() {
        QFETCH(QString, database);
        QFETCH(QString, notice);
        ProfileSandbox profile;
        ProfileSandbox::Open().setValue(QStringLiteral("Delivery/Database"), database);
        CTestZorApp app;
        QVERIFY(app.InitInstance(zor::CommandLine{}));
        QStatusBar* bar = app.GetMainWnd()->statusBar();
        QTRY_VERIFY_WITH_TIMEOUT(bar->currentMessage().startsWith(notice), 10000);
        QVERIFY(!bar->currentMessage().contains(QStringLiteral("secret")));
        QVERIFY(app.GetView()->findChild<QPushButton*>("btnDetect")->isEnabled());
        app.ExitInstance(0);
    }
};

QTEST_MAIN(DeliveryNoticeTest)
#include "DeliveryNoticeTest.moc"
