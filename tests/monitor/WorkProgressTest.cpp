#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QThread>

#include "WorkProgress.h"

namespace {

QProgressDialog* DialogOf(QWidget* owner) { return owner->findChild<QProgressDialog*>(); }

}  // namespace

class WorkProgressTest : public QObject {
    Q_OBJECT

private slots:
    // Quick work shows nothing; work that goes on past half a second shows the dialog, keeps going until
    // Cancel is pressed, and from then on says stop.
    void ShowsAfterHalfASecondAndCancelStops() {
        QMainWindow owner;
        owner.show();
        zor::WorkProgress progress(&owner, QStringLiteral("ZORT"), QStringLiteral("Saving"));
        QVERIFY(progress.Update(1, 100));
        QVERIFY(DialogOf(&owner) == nullptr || !DialogOf(&owner)->isVisible());
        QElapsedTimer waited;
        waited.start();
        int done = 1;
        while ((DialogOf(&owner) == nullptr || !DialogOf(&owner)->isVisible()) && waited.elapsed() < 30000) {
            QThread::msleep(20);
            QVERIFY(progress.Update(++done % 100, 100));
        }
        QProgressDialog* dialog = DialogOf(&owner);
        QVERIFY(dialog != nullptr && dialog->isVisible());
        QVERIFY(waited.elapsed() >= 400);  // not before half a second from the start, less the first step
        QCOMPARE(dialog->windowTitle(), QStringLiteral("ZORT"));
        QVERIFY(progress.Update(50, 100));
        QCOMPARE(dialog->value() * 100 / dialog->maximum(), 50);  // whatever steps the dialog counts in
        dialog->cancel();
        QVERIFY(!progress.Update(51, 100));
    }
};

QTEST_MAIN(WorkProgressTest)
#include "WorkProgressTest.moc"
