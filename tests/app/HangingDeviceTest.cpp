// The real window over a device that stops answering mid-run (a board's replies then wait their 10 s bound, a
// module's reads their 1 s time-out): the window goes on answering, Stop is taken at once, the status bar
// names the output, the healthy outputs are stored exactly and on time, and closing the window ends the run
// in the journal and the program without waiting for the device, even while a handler waits for it.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>

#include <climits>
#include <cmath>
#include <utility>
#include <vector>

#include "MainFrame.h"
#include "AcquisitionCycle.h"
#include "TestZorViewLabel.h"
#include "ProfileSandbox.h"
#include "RunJournal.h"
#include "TestZorApp.h"
#include "TestZorView.h"

namespace {

// Far below the board's 10 s: a window that waited for the board could not meet it.
constexpr qint64 kNotBlockedMs = 5000;

// The bench of the test's process: ZOR_TEST_BENCH names a file of tests/app/data (the CMake file sets it
// per test), the hanging board's bench unless told.
QString BenchName() { return qEnvironmentVariable("ZOR_TEST_BENCH", QStringLiteral("hanging_board_bench.txt")); }

zor::CommandLine HangingBench() {
    zor::CommandLine commandLine;
    commandLine.simulate = true;
    commandLine.benchFile = QStringLiteral(ZOR_TEST_DATA "/") + BenchName();
    return commandLine;
}

// What each bench's channels answer: the output that hangs (2.5 s after the bench starts) and the exact
// values the others store.
struct BenchAnswers {
    const char* file;
    int hangingChannel;
    std::vector<std::pair<int, double>> healthy;
};
const BenchAnswers kBenches[] = {
    {"hanging_board_bench.txt", 4, {{0, 12.34}}},
    {"hanging_module_bench.txt", 0, {{1, 3.21}, {4, 2.5}}},
};
const BenchAnswers& AnswersOfThisBench() {
    for (const BenchAnswers& bench : kBenches) {
        if (BenchName() == QLatin1String(bench.file)) return bench;
    }
    qFatal("no answers known for the bench %s", qPrintable(BenchName()));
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
        StartRunUntilTheDeviceHangs(app);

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
            StartRunUntilTheDeviceHangs(app);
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

    // The healthy outputs store their exact currents in every point, on the run's schedule: each point
    // arrives within a tick of the time its stamp says, before and after the device hangs, and the status
    // bar names the hanging output about a second after it stopped answering.
    void healthyOutputsAreStoredExactlyAndOnTime() {
        const BenchAnswers& bench = AnswersOfThisBench();
        CTestZorApp app;
        QVERIFY(app.InitInstance(HangingBench()));
        CTestZorView& view = *app.GetView();
        CTestZorDoc& doc = *app.GetDocument();
        view.findChild<QLineEdit*>("edInterval")->setText("0.1");
        view.OnBnClickedDetect();
        QElapsedTimer clock;
        qint64 namedAt = -1;
        const QString named = CTestZorView::OutputNotAnsweringText(bench.hangingChannel + 1);
        connect(&view, &CTestZorView::StatusText, this, [&](const QString& text) {
            if (text == named && namedAt < 0) namedAt = clock.elapsed();
        });
        view.OnBnClickedStart();
        clock.start();
        QCOMPARE(view.m_bRunning, 1);
        // The newest point's index and when it was first seen.
        std::vector<std::pair<int, qint64>> seen;
        int last = doc.m_nCount;
        while (clock.elapsed() < 5000) {
            QTest::qWait(5);
            if (doc.m_nCount > last) {
                last = doc.m_nCount;
                seen.emplace_back(last - 1, clock.elapsed());
            }
        }
        view.OnBnClickedStart();
        QCOMPARE(view.m_bRunning, 0);

        const int count = doc.m_nCount;
        QVERIFY2(count >= 45, qPrintable(QString("%1 points in 5 s").arg(count)));
        const std::vector<double> stamps = zor::StampsAsStored(count, 0.1);
        for (int point = 0; point < count; ++point) {
            for (const auto& [ch, value] : bench.healthy) {
                QVERIFY2(doc.m_dValue[ch][point] == value,
                         qPrintable(QString("output %1, point %2: %3").arg(ch + 1).arg(point).arg(doc.m_dValue[ch][point])));
                QCOMPARE(doc.m_dTime[ch][point], stamps[static_cast<std::size_t>(point)]);
            }
        }
        qint64 earliest = LLONG_MAX;
        qint64 latest = LLONG_MIN;
        for (const auto& [point, at] : seen) {
            const qint64 lateness = at - static_cast<qint64>(std::llround(stamps[static_cast<std::size_t>(point)] * 1000));
            earliest = std::min(earliest, lateness);
            latest = std::max(latest, lateness);
        }
        QVERIFY2(latest - earliest <= 200, qPrintable(QString("points late by %1 to %2 ms").arg(earliest).arg(latest)));
        QVERIFY2(namedAt > 0 && namedAt < 4500, qPrintable(QString("named at %1 ms").arg(namedAt)));
    }

    // Closing the window while a label's information waits for the hung module ends the handler there:
    // no message box, no further tick, no run begun by a Start that was waiting too, and the program ends
    // within the bound of the exchange in flight.
    void closingWhileAnInformationQueryWaitsEndsTheProgram() {
        const BenchAnswers& bench = AnswersOfThisBench();
        QElapsedTimer sinceClose;
        {
            CTestZorApp app;
            QVERIFY(app.InitInstance(HangingBench()));
            CTestZorView& view = *app.GetView();
            StartRunUntilTheDeviceHangs(app);
            auto* start = view.findChild<QPushButton*>("btnStart");
            auto* label = view.findChild<zor::OutputLabel*>(QString("stOutput%1").arg(bench.hangingChannel + 1));
            QVERIFY(label != nullptr);
            // Every message box that shows is noted and closed, so that a fault cannot hold the test.
            QStringList boxes;
            QTimer watcher;
            connect(&watcher, &QTimer::timeout, this, [&boxes] {
                for (QWidget* widget : QApplication::topLevelWidgets()) {
                    auto* box = qobject_cast<QMessageBox*>(widget);
                    if (box == nullptr || !box->isVisible()) continue;
                    boxes << box->text();
                    box->close();
                }
            });
            watcher.start(20);
            QTimer::singleShot(0, label, [label] { QTest::mouseClick(label, Qt::LeftButton); });
            // Stop, then Start, whose arming waits behind the query.
            QTimer::singleShot(200, start, [start] { QTest::mouseClick(start, Qt::LeftButton); });
            QTimer::singleShot(300, start, [start] { QTest::mouseClick(start, Qt::LeftButton); });
            QTimer::singleShot(600, app.GetMainWnd(), [&app, &sinceClose] {
                sinceClose.start();
                app.GetMainWnd()->close();
            });
            const int exitCode = QApplication::exec();
            QVERIFY2(sinceClose.isValid() && sinceClose.elapsed() < 1000,
                     qPrintable(QString("the event loop ended %1 ms after the close").arg(sinceClose.elapsed())));
            const int stored = app.GetDocument()->m_nCount;
            QTest::qWait(300);
            QCOMPARE(app.GetDocument()->m_nCount, stored);
            QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join(" | ")));
            app.ExitInstance(exitCode);
        }
        // The module's exchange in flight is bounded by its 1 s time-out; nothing after it waits for it.
        QVERIFY2(sinceClose.elapsed() < 2500, qPrintable(QString("ended %1 ms after the close").arg(sinceClose.elapsed())));
        auto journal = zor::RunJournal::Open(zor::RunJournal::DefaultPath(), nullptr);
        QVERIFY(journal);
        const std::vector<zor::RunInfo> runs = journal->ListRuns();
        QCOMPARE(runs.size(), std::size_t{1});
        QCOMPARE(runs[0].end, zor::RunEnd::Stopped);
    }

private:
    // Detection and Start while the device still answers; then the wait for the status bar to name its
    // output, which it does once the device has not answered for a second.
    void StartRunUntilTheDeviceHangs(CTestZorApp& app) {
        CTestZorView& view = *app.GetView();
        view.findChild<QLineEdit*>("edInterval")->setText("0.1");
        view.OnBnClickedDetect();
        QVERIFY(view.m_bPresent[0] != 0);
        QVERIFY(view.m_bPresent[4] != 0);
        view.OnBnClickedStart();
        QCOMPARE(view.m_bRunning, 1);
        QStatusBar* status = app.GetMainWnd()->statusBar();
        const int hangingOutput = AnswersOfThisBench().hangingChannel + 1;
        QTRY_COMPARE_WITH_TIMEOUT(status->currentMessage(), CTestZorView::OutputNotAnsweringText(hangingOutput),
                                  20000);
        QCOMPARE(CTestZorView::OutputNotAnsweringText(5), QString("Output 5 does not answer; the measurement goes on."));
        QVERIFY(app.GetDocument()->m_nCount >= 1);
    }

    std::unique_ptr<ProfileSandbox> m_profile;
};

QTEST_MAIN(HangingDeviceTest)
#include "HangingDeviceTest.moc"
