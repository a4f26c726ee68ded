// The real window over a board that stops answering mid-run (each reply then waits its 10 s bound): the
// window goes on answering, Stop is taken at once, the status bar names the output, and closing the
// window ends the run in the journal without waiting for the board.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>

#include "MainFrame.h"
#include "ProfileSandbox.h"
#include "RunJournal.h"
#include "TestZorApp.h"
#include "TestZorView.h"

namespace {

// The board is channel 4, output 5.
constexpr int kHangingOutput = 5;
// Far below the board's 10 s: a window that waited for the board could not meet it.
constexpr qint64 kNotBlockedMs = 5000;

zor::CommandLine HangingBench() {
    zor::CommandLine commandLine;
    commandLine.simulate = true;
    commandLine.benchFile = QStringLiteral(ZOR_HANGING_BENCH);
    return commandLine;
}

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

}  // namespace

class HangingDeviceTest : public QObject {
    Q_OBJECT

private slots:
    // The bench's clock starts with the first device call of the process, so each test runs in a process
    // of its own (see the CMake file) and finds the board answering at first.
    void initTestCase() {
        QString problem;
        QVERIFY2(zor::PrepareDeviceBackend(HangingBench(), &problem), qPrintable(problem));
    }
    void init() { m_profile = std::make_unique<ProfileSandbox>(); }
    void cleanup() { m_profile.reset(); }

    void stopRepaintAndAboutAnswerWhileTheBoardHangs() {
        CTestZorApp app;
        QVERIFY(app.InitInstance(HangingBench()));
        CTestZorView& view = *app.GetView();
        StartRunUntilTheBoardHangs(app);

        // A repaint of the window.
        PaintCounter counter;
        app.GetMainWnd()->installEventFilter(&counter);
        app.GetMainWnd()->update();
        QTRY_VERIFY_WITH_TIMEOUT(counter.paints > 0, kNotBlockedMs);

        // The About box opens and closes.
        QString aboutTitle;
        QTimer::singleShot(0, [&aboutTitle] {
            QWidget* box = QApplication::activeModalWidget();
            if (box == nullptr) return;
            aboutTitle = box->windowTitle();
            box->close();
        });
        QElapsedTimer about;
        about.start();
        app.OnAppAbout();
        QVERIFY(about.elapsed() < kNotBlockedMs);
        QCOMPARE(aboutTitle, QString("Zor"));

        // Stop: the controls unlock at once; the exchange in flight goes on without the window.
        auto* start = view.findChild<QPushButton*>("btnStart");
        QElapsedTimer stop;
        stop.start();
        QTest::mouseClick(start, Qt::LeftButton);
        QVERIFY(stop.elapsed() < kNotBlockedMs);
        QCOMPARE(start->text(), QString("Start"));
        QVERIFY(view.findChild<QPushButton*>("btnDetect")->isEnabled());
        QVERIFY(view.findChild<QLineEdit*>("edInterval")->isEnabled());
        QCOMPARE(view.m_bRunning, 0);
        const int stored = app.GetDocument()->m_nCount;
        QTest::qWait(300);
        QCOMPARE(app.GetDocument()->m_nCount, stored);
    }

    // The window goes at once, its placement kept and the run ended in the journal; the program then ends
    // after the board's one exchange in flight, not after every exchange still queued for it.
    void closingWhileTheBoardHangsEndsTheRunAtOnce() {
        {
            CTestZorApp app;
            QVERIFY(app.InitInstance(HangingBench()));
            StartRunUntilTheBoardHangs(app);
            app.GetMainWnd()->move(123, 45);
            QElapsedTimer closing;
            closing.start();
            QVERIFY(app.GetMainWnd()->close());
            QVERIFY(closing.elapsed() < kNotBlockedMs);
            QVERIFY(!app.GetMainWnd()->isVisible());
            // What the program does once its event loop has ended.
            app.ExitInstance(0);
        }
        QCOMPARE(ProfileSandbox::Open().value("Settings/left").toInt(), 123);
        auto journal = zor::RunJournal::Open(zor::RunJournal::DefaultPath(), nullptr);
        QVERIFY(journal);
        const std::vector<zor::RunInfo> runs = journal->ListRuns();
        QCOMPARE(runs.size(), std::size_t{1});
        QCOMPARE(runs[0].end, zor::RunEnd::Exited);
    }

private:
    // Detection and Start while the board still answers; then the wait for the status bar to name the
    // board's output, which it does once an exchange has been held for a second.
    void StartRunUntilTheBoardHangs(CTestZorApp& app) {
        CTestZorView& view = *app.GetView();
        view.findChild<QLineEdit*>("edInterval")->setText("0.1");
        view.OnBnClickedDetect();
        QVERIFY(view.m_bPresent[0] != 0);
        QVERIFY(view.m_bPresent[4] != 0);
        view.OnBnClickedStart();
        QCOMPARE(view.m_bRunning, 1);
        QStatusBar* status = app.GetMainWnd()->statusBar();
        QTRY_COMPARE_WITH_TIMEOUT(status->currentMessage(), CTestZorView::OutputNotAnsweringText(kHangingOutput),
                                  20000);
        QCOMPARE(CTestZorView::OutputNotAnsweringText(kHangingOutput),
                 QString("Output 5 does not answer; the measurement goes on."));
        QVERIFY(app.GetDocument()->m_nCount >= 1);
    }

    std::unique_ptr<ProfileSandbox> m_profile;
};

QTEST_MAIN(HangingDeviceTest)
#include "HangingDeviceTest.moc"
