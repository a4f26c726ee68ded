// A run that survives a kill. The first half is the real program: `Zor --simulate` on a bench of fixed
// readings, started as its own process on the offscreen platform with its own home, told through
// ZOR_TEST_AUTOSTART to click Detection and Start, and killed with SIGKILL once the journal holds points.
// The second half starts the application again inside this test, where Qt Test can answer the restore
// question, click Save and Detection and fill in the file dialogs as an operator would. The exported CSV
// is compared byte for byte with lines printed from the killed run's rows as the form's export prints
// them ("%.2f," and "%2.4f", CR LF). A stop signal instead of the kill closes the program as its close box
// does, and leaves the run for the next start to offer. The test runs in Japan's time zone (TZ=JST-9), so
// the question's local time differs from the journal's UTC.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "GraphWidget.h"
#include "JournalStartup.h"
#include "JournalWriter.h"
#include "ProfileSandbox.h"
#include "RecordFile.h"
#include "RunJournal.h"
#include "MainFrame.h"
#include "TestZorApp.h"
#include "TestZorDoc.h"
#include "TestZorView.h"
#include "Translations.h"

namespace {

constexpr int kPointsBeforeKill = 30;
constexpr int kPointsBeforeSignal = 5;

// Zor as its own process, with a home of its own; killed when the test ends before it.
struct MeasuringProgram {
    QTemporaryDir home;
    QProcess process;
    QString ProfilePath() const { return home.filePath(QStringLiteral("config/Zor Module Test Program/ZORT.conf")); }
};

// Answers the restore question (Return: the default button, or Escape) and types a name into each file
// dialog, noting what it saw.
class Operator {
public:
    Operator(int restoreKey, QString typedName) : m_restoreKey(restoreKey), m_typedName(std::move(typedName)) {
        QObject::connect(&m_poll, &QTimer::timeout, [this] { Answer(); });
        m_poll.start(10);
    }
    void TypeName(const QString& name) { m_typedName = name; }

    QStringList questions;
    QString defaultButtonText;
    QString escapeButtonText;

private:
    void Answer() {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            questions.append(box->text());
            if (box->defaultButton()) defaultButtonText = box->defaultButton()->text();
            if (auto* escape = qobject_cast<QPushButton*>(box->escapeButton())) escapeButtonText = escape->text();
            QTest::keyClick(box, static_cast<Qt::Key>(m_restoreKey));
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            if (dialog == m_answered) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                return;
            }
            m_answered = dialog;
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (name == nullptr) {
                dialog->reject();
                return;
            }
            name->setFocus();
            name->setText(m_typedName);
            QTest::keyClick(name, Qt::Key_Return);
        }
    }

    int m_restoreKey;
    QString m_typedName;
    QPointer<QFileDialog> m_answered;
    QTimer m_poll;
};

struct JournaledRun {
    std::int64_t id = 0;
    std::vector<int> present;
    int points = 0;
    bool contiguous = true;
    QByteArray csv;  // as the form prints the points
    std::vector<double> firstValues;
};

// Reads the newest run with SQLite itself, not through the journal's own reader.
JournaledRun ReadNewestRun(const QString& path) {
    JournaledRun run;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toLocal8Bit().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return run;
    }
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db, "SELECT MAX(id) FROM run", -1, &query, nullptr);
    if (sqlite3_step(query) == SQLITE_ROW) run.id = sqlite3_column_int64(query, 0);
    sqlite3_finalize(query);

    sqlite3_prepare_v2(db, "SELECT ch FROM run_channel WHERE run = ?1 AND present ORDER BY ch", -1, &query, nullptr);
    sqlite3_bind_int64(query, 1, run.id);
    while (sqlite3_step(query) == SQLITE_ROW) run.present.push_back(sqlite3_column_int(query, 0));
    sqlite3_finalize(query);

    sqlite3_prepare_v2(db, "SELECT idx, time, v0, v1, v2, v3, v4, v5, v6, v7 FROM point WHERE run = ?1 ORDER BY idx",
                       -1, &query, nullptr);
    sqlite3_bind_int64(query, 1, run.id);
    while (sqlite3_step(query) == SQLITE_ROW) {
        if (sqlite3_column_int(query, 0) != run.points) run.contiguous = false;
        ++run.points;
        const double time = sqlite3_column_double(query, 1);
        bool first = true;
        for (int ch : run.present) {
            char field[64];
            std::snprintf(field, sizeof field, "%s%.2f,%2.4f", first ? "" : ",", time,
                          sqlite3_column_double(query, 2 + ch));
            run.csv += field;
            first = false;
        }
        run.csv += "\r\n";
        if (run.firstValues.empty()) {
            for (int ch = 0; ch < 8; ++ch) run.firstValues.push_back(sqlite3_column_double(query, 2 + ch));
        }
    }
    sqlite3_finalize(query);
    sqlite3_close(db);
    return run;
}

// Pixels of one trace colour in the graph's picture.
int TracePixels(CTestZorView& view, QRgb colour) {
    const QImage image = view.findChild<zor::GraphWidget*>()->image().convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) count += (row[x] & 0xFFFFFF) == (colour & 0xFFFFFF) ? 1 : 0;
    }
    return count;
}

// The trace colour of output 2 (ch 1), whose fixed reading lies between the graph's default limits.
constexpr QRgb kSecondTrace = qRgb(0xFF, 0x00, 0x00);

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

zor::CommandLine SimulatedBench() {
    zor::CommandLine commandLine;
    commandLine.simulate = true;
    commandLine.benchFile = QStringLiteral(ZOR_FIXED_BENCH);
    return commandLine;
}

}  // namespace

class JournalCrashTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_profile = std::make_unique<ProfileSandbox>();
        m_journalPath = QString::fromStdString(zor::RunJournal::DefaultPath().string());
        QString problem;
        QVERIFY2(zor::PrepareDeviceBackend(SimulatedBench(), &problem), qPrintable(problem));
    }
    void cleanup() { m_profile.reset(); }

    void killedRunIsRestoredWithEveryJournaledPointAndExportedAsTheFormWrites() {
        QVERIFY(m_journalPath.startsWith(m_profile->StateFolder()));
        KillProgramMidRun();
        const JournaledRun journaled = ReadNewestRun(m_journalPath);
        QVERIFY(journaled.points >= kPointsBeforeKill);
        QVERIFY(journaled.contiguous);
        QCOMPARE(journaled.present, (std::vector<int>{0, 1, 4}));  // the fixed bench: two modules, one board
        QCOMPARE(journaled.firstValues[0], 12.34);
        QCOMPARE(journaled.firstValues[1], 0.5);

        QTemporaryDir out;
        Operator operatorAtTheBench(Qt::Key_Return, out.filePath(QStringLiteral("restored.csv")));
        CTestZorApp app;
        QVERIFY(app.InitInstance(SimulatedBench()));
        QCOMPARE(operatorAtTheBench.questions.size(), 1);
        auto started = zor::RunJournal::Open(m_journalPath.toStdString(), nullptr)->FindRun(journaled.id)->started;
        QCOMPARE(operatorAtTheBench.questions[0], zor::RestoreQuestionText(zor::LocalTimeText(started), journaled.points));
        QCOMPARE(operatorAtTheBench.defaultButtonText, zor::RestoreButtonText());
        QCOMPARE(operatorAtTheBench.escapeButtonText, zor::DeclineButtonText());

        CTestZorDoc& doc = *app.GetDocument();
        CTestZorView& view = *app.GetView();
        QCOMPARE(doc.m_nCount, journaled.points);
        QCOMPARE(doc.m_dInterval, 0.1);
        QCOMPARE(doc.m_dValue[0][0], 12.34);
        QCOMPARE(view.findChild<QLineEdit*>(QStringLiteral("edInterval"))->text(), QStringLiteral(" 0.1"));

        // The run's channels come back with its points: drawn and saved without a Detection, and still
        // after one.
        // A flat trace: about a pixel per point.
        QVERIFY2(TracePixels(view, kSecondTrace) >= 10, qPrintable(QString::number(TracePixels(view, kSecondTrace))));
        view.OnBnClickedSave();
        QCOMPARE(FileBytes(out.filePath(QStringLiteral("restored.csv"))), journaled.csv);
        const QImage restoredGraph = view.findChild<zor::GraphWidget*>()->image();
        view.OnBnClickedDetect();
        view.DrawGraph();
        QCOMPARE(view.findChild<zor::GraphWidget*>()->image(), restoredGraph);
        operatorAtTheBench.TypeName(out.filePath(QStringLiteral("detected.csv")));
        view.OnBnClickedSave();
        QCOMPARE(FileBytes(out.filePath(QStringLiteral("detected.csv"))), journaled.csv);

        // Ctrl+S asks for a name (the restored points belong to no file yet) and stores them all.
        operatorAtTheBench.TypeName(out.filePath(QStringLiteral("restored.kelzord")));
        app.OnFileSave();
        QCOMPARE(QFileInfo(out.filePath(QStringLiteral("restored.kelzord"))).size(),
                 qint64{CTestZorDoc::kHeaderBytes} + 64 * qint64{journaled.points});

        // Asked once: the run is settled as interrupted, its points stay in the journal.
        auto journal = zor::RunJournal::Open(m_journalPath.toStdString(), nullptr);
        QVERIFY(journal);
        QCOMPARE(journal->FindRun(journaled.id)->end, zor::RunEnd::Interrupted);
        QCOMPARE(journal->FindRun(journaled.id)->points, std::int64_t{journaled.points});

        // Until the next Clear: then the record holds no run's points.
        view.OnBnClickedClear();
        QCOMPARE(TracePixels(view, kSecondTrace), 0);
    }

    void journalTimesAreShownInLocalTime() {
        QCOMPARE(zor::LocalTimeText("2026-12-15T05:03:07.123Z"), QStringLiteral("2026-12-15 14:03:07"));
        QCOMPARE(zor::LocalTimeText("2026-12-31T20:00:00.000Z"), QStringLiteral("2027-01-01 05:00:00"));
        QCOMPARE(zor::LocalTimeText("yesterday"), QStringLiteral("yesterday"));  // no such time: as it is
    }

    // New during a run empties the record: the journal's run ends there and the points from then on go to
    // a new run, so restoring gives the live record back, not points from before the reset.
    void countResetDuringARunStartsANewJournalRun() {
        Operator operatorAtTheBench(Qt::Key_Return, QString());
        CTestZorApp app;
        QVERIFY(app.InitInstance(SimulatedBench()));
        CTestZorView& view = *app.GetView();
        CTestZorDoc& doc = *app.GetDocument();
        view.findChild<QLineEdit*>(QStringLiteral("edInterval"))->setText(QStringLiteral("0.1"));
        view.OnBnClickedDetect();
        view.OnBnClickedStart();
        QTRY_VERIFY_WITH_TIMEOUT(doc.m_nCount >= 6, 30000);
        app.OnFileNew();
        QVERIFY(doc.m_nCount < 6);
        QTRY_VERIFY_WITH_TIMEOUT(doc.m_nCount >= 3, 30000);
        view.OnBnClickedStart();
        const int live = doc.m_nCount;

        auto journal = zor::RunJournal::Open(m_journalPath.toStdString(), nullptr);
        QVERIFY(journal);
        QTRY_VERIFY_WITH_TIMEOUT(journal->ListRuns().size() == 2 && journal->ListRuns()[1].end == zor::RunEnd::Stopped,
                                 30000);
        const std::vector<zor::RunInfo> runs = journal->ListRuns();
        QCOMPARE(runs[0].end, zor::RunEnd::Cleared);
        QVERIFY(runs[0].points >= 6);
        QCOMPARE(runs[1].settings.firstIndex, 0);
        QCOMPARE(runs[1].continues, std::int64_t{0});
        QCOMPARE(runs[1].settings.serial[0], runs[0].settings.serial[0]);
        auto restored = std::make_unique<CTestZorDoc>();
        QVERIFY(journal->LoadRun(runs[1].id, *restored, nullptr));
        QCOMPARE(restored->m_nCount, live);
        for (int index = 0; index < live; ++index) QCOMPARE(restored->m_dValue[1][index], doc.m_dValue[1][index]);
    }

    // A journal damaged on disk is said at start-up, kept beside under a name with the date, and replaced.
    void damagedJournalIsSaidAndSetAsideAtStartUp() {
        LeaveUnfinishedRun();
        {
            QFile file(m_journalPath);
            QVERIFY(file.open(QIODevice::ReadWrite));
            file.write(QByteArray(40, '\x5A'));
        }
        Operator operatorAtTheBench(Qt::Key_Return, QString());
        CTestZorApp app;
        QVERIFY(app.InitInstance(zor::CommandLine{}));
        const QStringList aside = QDir(QFileInfo(m_journalPath).path())
                                      .entryList({QStringLiteral("journal.damaged-*.sqlite3")}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(operatorAtTheBench.questions,
                 QStringList{zor::JournalSetAsideText(QFileInfo(m_journalPath).dir().filePath(aside[0]))});
        QCOMPARE(app.GetDocument()->m_nCount, 0);
    }

    // A later run (a short zor-cli run, say) does not hide the run that did not end.
    void declinedRunStaysInTheJournalAndIsNotAskedAgain() {
        LeaveUnfinishedRun();
        {
            zor::JournalWriter later(m_journalPath.toStdString());
            later.BeginRun(zor::RunSettings{});
            later.EndRun(zor::RunEnd::Stopped);
        }
        for (int start = 0; start < 2; ++start) {
            Operator operatorAtTheBench(Qt::Key_Escape, QString());
            CTestZorApp app;
            QVERIFY(app.InitInstance(zor::CommandLine{}));
            QCOMPARE(operatorAtTheBench.questions.size(), start == 0 ? 1 : 0);
            QCOMPARE(app.GetDocument()->m_nCount, 0);
        }
        auto journal = zor::RunJournal::Open(m_journalPath.toStdString(), nullptr);
        QVERIFY(journal);
        const std::vector<zor::RunInfo> runs = journal->ListRuns();
        QCOMPARE(runs.size(), std::size_t{2});
        QCOMPARE(runs[0].points, std::int64_t{5});
        QCOMPARE(runs[0].end, zor::RunEnd::Interrupted);
        QVERIFY(runs[0].answered);
    }

    // A restore takes about a second per million points. A kill or a power cut in that second must leave
    // the run to be offered again, not settled as answered with nothing restored; a run that ended before
    // its first point has nothing to offer.
    void restoreCutShortByAKillIsOfferedAgain() {
        constexpr int kPoints = 1000000;
        {
            zor::JournalWriter writer(m_journalPath.toStdString());
            writer.BeginRun(zor::RunSettings{});
            writer.EndRun(zor::RunEnd::Signalled);  // no point: never offered
            zor::RunSettings run;
            run.present[0] = true;
            run.interval = 0.1;
            writer.BeginRun(run);
            double values[8] = {};
            for (int index = 0; index < kPoints; ++index) {
                values[0] = index;
                writer.AddPoint(index, index * 0.1, values);
                if (index % 4096 == 4095) writer.Flush();  // the queue holds 8192
            }
            writer.Flush();
        }
        auto journal = zor::RunJournal::OpenForReading(m_journalPath.toStdString(), nullptr);
        QVERIFY(journal);
        const std::optional<zor::RunInfo> offered = journal->UnfinishedRun();
        QVERIFY(offered);
        QCOMPARE(offered->points, std::int64_t{kPoints});
        journal.reset();

        QTemporaryDir home;
        QProcess probe;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), m_profile->StateFolder());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        probe.setProcessEnvironment(environment);
        probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        probe.start(QStringLiteral(ZOR_RESTORE_PROBE), {});
        QVERIFY2(probe.waitForStarted(), qPrintable(probe.errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(probe.canReadLine() || probe.state() != QProcess::Running, 120000);
        QCOMPARE(probe.readLine(), QByteArray("answered\n"));
        // Well inside the restore of a million points.
        QTest::qWait(100);
        ::kill(static_cast<pid_t>(probe.processId()), SIGKILL);
        QVERIFY(probe.waitForFinished());
        QCOMPARE(probe.exitStatus(), QProcess::CrashExit);
        QVERIFY2(!probe.readAll().contains("started"), "the restore ended before the kill: the test proves nothing");

        journal = zor::RunJournal::OpenForReading(m_journalPath.toStdString(), nullptr);
        QVERIFY(journal);
        const std::optional<zor::RunInfo> again = journal->UnfinishedRun();
        QVERIFY(again);
        QCOMPARE(again->id, offered->id);
        QVERIFY(!again->answered);
    }

    // Stop, Clear and a normal exit each end the run; none is offered at the next start.
    void stopClearAndExitEndTheRun() {
        QTemporaryDir out;
        {
            Operator operatorAtTheBench(Qt::Key_Return, QString());
            CTestZorApp app;
            QVERIFY(app.InitInstance(SimulatedBench()));
            CTestZorView& view = *app.GetView();
            view.OnBnClickedDetect();
            view.OnBnClickedStart();
            view.OnBnClickedStart();
            view.OnBnClickedStart();
            view.OnBnClickedStart();
            view.OnBnClickedClear();  // the question is answered with OK
            view.OnBnClickedStart();  // left running: the exit ends it
        }
        auto journal = zor::RunJournal::Open(m_journalPath.toStdString(), nullptr);
        QVERIFY(journal);
        std::vector<zor::RunEnd> ends;
        for (const zor::RunInfo& run : journal->ListRuns()) ends.push_back(run.end);
        QCOMPARE(ends, (std::vector<zor::RunEnd>{zor::RunEnd::Stopped, zor::RunEnd::Stopped, zor::RunEnd::Exited}));
        QVERIFY(!journal->UnfinishedRun());
    }

    // SIGTERM (twice, as timeout sends it), SIGHUP and SIGINT close the real program as its close box does:
    // it ends normally, the placement is in the profile (which had none), and the run is journaled as cut
    // short by a signal with every point. The next start offers it; declined, it is settled as interrupted
    // and keeps the time the signal ended it.
    void stopSignalClosesAsTheCloseBoxAndTheNextStartOffersTheRun_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("times");
        QTest::newRow("SIGTERM twice") << int{SIGTERM} << 2;
        QTest::newRow("SIGHUP") << int{SIGHUP} << 1;
        QTest::newRow("SIGINT") << int{SIGINT} << 1;
    }

    void stopSignalClosesAsTheCloseBoxAndTheNextStartOffersTheRun() {
        QFETCH(int, signal);
        QFETCH(int, times);
        MeasuringProgram program;
        StartMeasuringProgram(program, kPointsBeforeSignal);
        if (QTest::currentTestFailed()) return;
        for (int i = 0; i < times; ++i) ::kill(static_cast<pid_t>(program.process.processId()), signal);
        QVERIFY(program.process.waitForFinished(60000));
        QCOMPARE(program.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.process.exitCode(), 0);

        QSettings profile(program.ProfilePath(), QSettings::IniFormat);
        profile.beginGroup(QStringLiteral("Settings"));
        QCOMPARE(profile.childKeys().size(), 4);
        QCOMPARE(QRect(QPoint(profile.value("left").toInt(), profile.value("top").toInt()),
                       QPoint(profile.value("right").toInt() - 1, profile.value("bottom").toInt() - 1)),
                 QRect(CMainFrame::kDefaultLeft, CMainFrame::kDefaultTop, CMainFrame::kDefaultRight - CMainFrame::kDefaultLeft,
                       CMainFrame::kDefaultBottom - CMainFrame::kDefaultTop));

        const JournaledRun journaled = ReadNewestRun(m_journalPath);
        QVERIFY(journaled.points >= kPointsBeforeSignal);
        QVERIFY(journaled.contiguous);
        std::string ended;
        {
            auto journal = zor::RunJournal::Open(m_journalPath.toStdString(), nullptr);
            QVERIFY(journal);
            const std::optional<zor::RunInfo> run = journal->FindRun(journaled.id);
            QCOMPARE(run->end, zor::RunEnd::Signalled);
            QCOMPARE(run->points, std::int64_t{journaled.points});
            ended = run->ended;
            QVERIFY(!ended.empty());
        }

        Operator operatorAtTheBench(Qt::Key_Escape, QString());
        {
            CTestZorApp app;
            QVERIFY(app.InitInstance(zor::CommandLine{}));
        }
        QCOMPARE(operatorAtTheBench.questions.size(), 1);
        QVERIFY(operatorAtTheBench.questions[0].contains(QString::number(journaled.points)));
        auto journal = zor::RunJournal::Open(m_journalPath.toStdString(), nullptr);
        QVERIFY(journal);
        QCOMPARE(journal->FindRun(journaled.id)->end, zor::RunEnd::Interrupted);
        QCOMPARE(journal->FindRun(journaled.id)->ended, ended);
    }

    void unwritableJournalIsSaidInTheStatusBarAndMeasuringGoesOn() {
        QTemporaryDir home;
        QFile notAFolder(home.filePath(QStringLiteral("state")));
        QVERIFY(notAFolder.open(QIODevice::WriteOnly));
        notAFolder.close();
        qputenv("XDG_STATE_HOME", notAFolder.fileName().toLocal8Bit());

        Operator operatorAtTheBench(Qt::Key_Return, QString());
        CTestZorApp app;
        QVERIFY(app.InitInstance(SimulatedBench()));
        QCOMPARE(operatorAtTheBench.questions.size(), 0);
        CTestZorView& view = *app.GetView();
        view.findChild<QLineEdit*>(QStringLiteral("edInterval"))->setText(QStringLiteral("0.1"));
        view.OnBnClickedDetect();
        view.OnBnClickedStart();
        QStatusBar* status = app.GetMainWnd()->statusBar();
        const QString notice = CTestZorView::JournalNoticeText(zor::JournalNotice::Unwritable);
        QTRY_COMPARE_WITH_TIMEOUT(status->currentMessage(), notice, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(app.GetDocument()->m_nCount >= 5, 30000);
        // Said once: cleared by hand, it stays away for the rest of the run.
        status->clearMessage();
        const int count = app.GetDocument()->m_nCount;
        QTRY_VERIFY_WITH_TIMEOUT(app.GetDocument()->m_nCount >= count + 5, 30000);
        QCOMPARE(status->currentMessage(), QString());
        view.OnBnClickedStart();
    }

    void japaneseOperatorIsAskedInJapanese() {
        LeaveUnfinishedRun();
        zor::InstallTranslators(*qApp, QLocale(QLocale::Japanese, QLocale::Japan));
        Operator operatorAtTheBench(Qt::Key_Escape, QString());
        {
            CTestZorApp app;
            QVERIFY(app.InitInstance(zor::CommandLine{}));
        }
        const QString notice = CTestZorView::JournalNoticeText(zor::JournalNotice::Unwritable);
        zor::InstallTranslators(*qApp, QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(operatorAtTheBench.questions.size(), 1);
        QVERIFY2(operatorAtTheBench.questions[0].startsWith(QStringLiteral("終了していない測定があります")),
                 qPrintable(operatorAtTheBench.questions[0]));
        QCOMPARE(operatorAtTheBench.defaultButtonText, QStringLiteral("復元する"));
        QCOMPARE(operatorAtTheBench.escapeButtonText, QStringLiteral("復元しない"));
        QCOMPARE(notice, QStringLiteral("測定ジャーナルに今は書き込めません。測定は続き、書き込めるようになった時点でその点をジャーナルに書き込みます。"));
    }

private:
    // A run of five points that never ended, as a killed program leaves it.
    void LeaveUnfinishedRun() {
        zor::JournalWriter writer(m_journalPath.toStdString());
        zor::RunSettings run;
        run.present[0] = true;
        writer.BeginRun(run);
        const double values[8] = {1.5, 0, 0, 0, 0, 0, 0, 0};
        for (int index = 0; index < 5; ++index) writer.AddPoint(index, index * 1.0, values);
    }

    // The real program on the fixed bench at 0.1 s with a home and a profile of its own (the display
    // interval only), measuring until the journal holds points points.
    void StartMeasuringProgram(MeasuringProgram& program, int points) {
        QSettings profile(program.ProfilePath(), QSettings::IniFormat);
        profile.setValue(QStringLiteral("para/interval"), QStringLiteral(" 0.1"));
        profile.sync();

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), program.home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), program.home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), m_profile->StateFolder());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("ZOR_TEST_AUTOSTART"), QStringLiteral("1"));
        program.process.setProcessEnvironment(environment);
        program.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.process.start(QStringLiteral(ZOR_PROGRAM), {QStringLiteral("--simulate=" ZOR_FIXED_BENCH)});
        QVERIFY2(program.process.waitForStarted(), qPrintable(program.process.errorString()));

        // Generous: a loaded machine may take long to start the program; the points then come at 10 a second.
        QTRY_VERIFY_WITH_TIMEOUT(ReadNewestRun(m_journalPath).points >= points, 120000);
        QCOMPARE(program.process.state(), QProcess::Running);
    }

    // The real program killed once the journal holds enough points.
    void KillProgramMidRun() {
        MeasuringProgram program;
        StartMeasuringProgram(program, kPointsBeforeKill);
        if (QTest::currentTestFailed()) return;
        ::kill(static_cast<pid_t>(program.process.processId()), SIGKILL);
        QVERIFY(program.process.waitForFinished());
        QCOMPARE(program.process.exitStatus(), QProcess::CrashExit);
    }

    std::unique_ptr<ProfileSandbox> m_profile;
    QString m_journalPath;
};

QTEST_MAIN(JournalCrashTest)
#include "JournalCrashTest.moc"
