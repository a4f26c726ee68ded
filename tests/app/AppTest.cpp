// The application through its real window: start-up with and without a record file, Save writing the
// file back, the profile left behind at exit, the window placement, the accelerators, the command line,
// and the Japanese texts under a Japanese locale.
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QListView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include "AboutDlg.h"
#include "CommandLine.h"
#include "FileSystemFaults.h"
#include "MainFrame.h"
#include "ProgramIcon.h"
#include "ProfileSandbox.h"
#include "RecordFile.h"
#include "StopSignals.h"
#include "TestZorApp.h"
#include "TestZorDoc.h"
#include "TestZorView.h"
#include "Translations.h"

namespace {

// Writes a record file that differs from a default record in its upper limit, interval, fourth
// control voltage and point count. These are the marks the tests look for after opening it: an
// upper limit of 5.0 must show as "5.00" in the form, for example. The point count is set without
// filling in any values.
QString WriteRecordFile(const QTemporaryDir& dir, const QString& name, double upper, int points) {
    CTestZorDoc doc;
    doc.m_dUpper = upper;
    doc.m_dInterval = 2.0;
    doc.m_dControlVolt[3] = 0.9;
    doc.m_nCount = points;
    const QString path = dir.filePath(name);
    // QVERIFY expands to a plain return, which a function returning QString cannot hold, so a
    // failed write ends the whole test program through qFatal.
    if (zor::SaveRecordFile(doc, path) != zor::RecordFileStatus::Ok) qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Closes the next modal message box and keeps its text.
void DismissNextMessageBox(QString* text) {
    // Call this before the action that raises the box. A modal box runs its own event loop and
    // blocks the caller, so the zero timer set here is what fires inside that loop and closes it.
    // It fires once only, at the first chance the event loop gets, and text must still exist by
    // then.
    QTimer::singleShot(0, [text] {
        // When something other than a message box is active, or nothing is, the text stays as the
        // caller left it. Tests start with an empty string, so a missing box shows up as a failed
        // comparison.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            *text = box->text();
            box->close();
        }
    });
}

// Reads the window rectangle back from the profile. The profile holds right and bottom as left +
// width and top + height, one past the last pixel, while this QRect constructor takes the last
// pixel itself, hence the - 1. With left 30 and right 680 the corners are 30 and 679, which gives
// the width of 650 again.
QRect StoredPlacement() {
    QSettings profile = ProfileSandbox::Open();
    profile.beginGroup("Settings");
    const int left = profile.value("left", -1).toInt();
    const int top = profile.value("top", -1).toInt();
    return QRect(QPoint(left, top), QPoint(profile.value("right").toInt() - 1, profile.value("bottom").toInt() - 1));
}

// Accelerators act only in the active window.
void Activate(QWidget* window) {
    // The wait matters because activation goes through the window system and may come later than
    // the call. A QVERIFY here would only leave this helper and let the test go on with a window
    // that ignores its accelerators, so a failure is fatal instead.
    QApplication::setActiveWindow(window);
    if (!QTest::qWaitForWindowActive(window)) qFatal("the window did not become active");
}

}  // namespace

// Each test builds its own CTestZorApp or CMainFrame and drives it with key clicks, events and
// timers. A function ending in _data supplies the rows for the test of the same name, which then
// runs once for each row.
class AppTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again for each data row, so no placement,
    // interval or recent file stored by one run can reach the next. The tests that expect the
    // default 700 by 600 window depend on that.
    void init() { m_profile = std::make_unique<ProfileSandbox>(); }
    // Runs after a failed test too, so the sandbox is gone before the next one is made.
    void cleanup() { m_profile.reset(); }

    // Takes a start with an empty profile through to its exit. Nothing is stored yet, so the
    // window opens with the default rectangle; the interval and the placement are then changed, so
    // that what the profile holds afterwards can only come from this run.
    void startsWithAnEmptyRecordAndLeavesTheProfileAtExit() {
        {
            CTestZorApp app;
            QVERIFY(app.InitInstance(zor::CommandLine{}));
            QVERIFY(app.m_pZorCtrl != nullptr);
            QVERIFY(app.m_pPdaCtrl != nullptr);
            QVERIFY(app.GetMainWnd()->isVisible());
            QCOMPARE(app.GetMainWnd()->windowTitle(), QString("Zor"));
            QCOMPARE(QRect(app.GetMainWnd()->pos(), app.GetMainWnd()->size()), QRect(0, 0, 700, 600));
            QCOMPARE(app.m_nVersionMajor, 1);
            QCOMPARE(app.m_nVersionMinor, 2);
            app.GetDocument()->m_dInterval = 10.0;
            app.GetMainWnd()->move(30, 40);
            app.GetMainWnd()->resize(650, 500);
            QCOMPARE(app.ExitInstance(0), 0);
            QVERIFY(app.m_pZorCtrl == nullptr);
        }
        // The interval is stored as text, right-aligned in four characters with one decimal: 10.0
        // fills the width, while 3.0 is stored with a leading space, as the next test expects.
        QCOMPARE(ProfileSandbox::Open().value("para/interval").toString(), QString("10.0"));
        QCOMPARE(StoredPlacement(), QRect(30, 40, 650, 500));
    }

    // An exit that changes no setting leaves the profile file itself alone: rewriting it cost every exit
    // two syncs per setting group. A changed setting is still written.
    void anExitThatChangesNothingLeavesTheProfileFileAlone() {
        // One whole start and exit with the given interval. The app is local to the lambda, so it
        // is destroyed before the profile file is looked at.
        const auto runOnce = [](double interval) {
            CTestZorApp app;
            QVERIFY(app.InitInstance(zor::CommandLine{}));
            app.GetDocument()->m_dInterval = interval;
            app.ExitInstance(0);
        };
        runOnce(2.0);
        const QString file = ProfileSandbox::Open().fileName();
        // Uses the inode number to tell whether the file was replaced. QSettings writes an INI
        // file by renaming a new one over the old, so a rewrite changes the inode even when the
        // contents come out the same, which comparing the text would miss.
        const auto identity = [&file] {
            struct stat status {};
            return ::stat(QFile::encodeName(file).constData(), &status) == 0 ? status.st_ino : ino_t{0};
        };
        const ino_t written = identity();
        // A failed stat gives 0, and two failures would compare equal below, so the file must be
        // shown to exist first.
        QVERIFY(written != 0);
        // The second run sets the value the profile already holds, so the inode must stay. The
        // third, with 3.0, must replace the file; this also proves that the inode check can see a
        // write at all.
        runOnce(2.0);
        QCOMPARE(identity(), written);
        runOnce(3.0);
        QVERIFY(identity() != written);
        QCOMPARE(ProfileSandbox::Open().value("para/interval").toString(), QString(" 3.0"));
    }

    // Follows a record named on the command line from the file into the form, then back to the
    // file through Ctrl+S. Opening takes over the settings but not the point count, so a file
    // written with 3 points leaves the record at 0, and the save that follows writes settings
    // without points.
    void opensTheNamedRecordAndSavesItBackWithoutPoints() {
        QTemporaryDir dir;
        const QString path = WriteRecordFile(dir, "bench.kelzord", 5.0, 3);
        CTestZorApp app;
        zor::CommandLine commandLine;
        commandLine.recordFile = path.toStdString();
        QVERIFY(app.InitInstance(commandLine));
        QCOMPARE(app.GetDocument()->m_nCount, 0);
        QCOMPARE(app.GetView()->findChild<QLineEdit*>("edUpper")->text(), QString("5.00"));
        QCOMPARE(app.GetView()->findChild<QLineEdit*>("edInterval")->text(), QString(" 2.0"));
        QCOMPARE(app.GetMainWnd()->windowTitle(), QString("Zor"));
        QCOMPARE(app.GetMainWnd()->statusBar()->currentMessage(), CTestZorApp::RecordOpenedText(path));

        Activate(app.GetMainWnd());
        QTest::keyClick(app.GetMainWnd(), Qt::Key_S, Qt::ControlModifier);  // saves to the same path
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray bytes = saved.readAll();
        // The record holds no points at this moment, so 92 bytes is the full size of a file that
        // carries settings only.
        QCOMPARE(bytes.size(), 92);
        CTestZorDoc reread;
        QCOMPARE(zor::LoadRecordFile(reread, path), zor::RecordFileStatus::Ok);
        QCOMPARE(reread.m_dUpper, 5.0);
        QCOMPARE(reread.m_dControlVolt[3], 0.9);
        QCOMPARE(ProfileSandbox::Open().value("Recent File List/File1").toString(), QString());  // written at exit
        QCOMPARE(app.GetMainWnd()->statusBar()->currentMessage(), CTestZorApp::RecordSavedText(path));
        app.ExitInstance(0);
        // The recent file list reaches the profile in ExitInstance; right after the save the entry
        // was still empty.
        QCOMPARE(ProfileSandbox::Open().value("Recent File List/File1").toString(), path);
    }

    // Seen: Ctrl+S on a nearly full disk turned the record file into 0 bytes and said nothing.
    void saveOnAFullDiskKeepsTheFileAndSaysWhy() {
        // Needs a small file system of its own that can be filled up. Where one cannot be mounted
        // the test is skipped, not failed.
        zor::test::FullFileSystem disk;
        if (!disk.Mounted()) QSKIP(disk.WhyNot().c_str());
        QTemporaryDir elsewhere;
        const QString path = QString::fromStdString((disk.Folder() / "bench.kelzord").string());
        // The record is written in another folder and copied in, and its bytes are read, while
        // there is still room. Only then is the disk filled, so the Save below is the first write
        // that meets the lack of space.
        QVERIFY(QFile::copy(WriteRecordFile(elsewhere, "bench.kelzord", 5.0, 3), path));
        const std::string old = zor::test::ReadAll(path.toStdString());
        QVERIFY(disk.Fill());

        CTestZorApp app;
        zor::CommandLine commandLine;
        commandLine.recordFile = path.toStdString();
        QVERIFY(app.InitInstance(commandLine));
        Activate(app.GetMainWnd());
        QString message;
        // Must come before the key click: the failed Save opens its message box inside keyClick,
        // which returns only once the box is closed. That is also why message can be compared on
        // the very next line.
        DismissNextMessageBox(&message);
        QTest::keyClick(app.GetMainWnd(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(message, path + "\nFailed to save document.\nNo space left on device");
        QCOMPARE(zor::test::ReadAll(path.toStdString()), old);
        // Only the record and the file that fills the disk may be there. A partly written
        // temporary file left by the failed Save would appear in this list.
        QCOMPARE(zor::test::FolderNames(disk.Folder()), (std::vector<std::string>{"bench.kelzord", "filler"}));
        app.ExitInstance(0);
    }

    // A refused record on the command line makes InitInstance return false, with the message
    // already shown and both controllers still null. The same refusal in a running program, as in
    // the next test, only keeps the current record.
    void aRecordFileThatCannotBeOpenedEndsStartUp() {
        QTemporaryDir dir;
        QFile bad(dir.filePath("bad.kelzord"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write(QByteArray(40, '\0'));
        // QFile buffers what is written, so the file is closed before the app reads it.
        bad.close();
        CTestZorApp app;
        zor::CommandLine commandLine;
        commandLine.recordFile = bad.fileName().toStdString();
        QString message;
        DismissNextMessageBox(&message);
        QVERIFY(!app.InitInstance(commandLine));
        QCOMPARE(message, bad.fileName() + "\nUnexpected file format.");
        QVERIFY(app.m_pZorCtrl == nullptr);
        QVERIFY(app.m_pPdaCtrl == nullptr);
    }

    // Opens a good record, then a missing one, then starts a new one, and checks after each step
    // what was replaced. OpenDocumentFile reports a refusal by returning false.
    void droppedOrOpenedFileReinitialisesAndARefusedOneChangesNothing() {
        QTemporaryDir dir;
        CTestZorApp app;
        QVERIFY(app.InitInstance(zor::CommandLine{}));
        QVERIFY(app.OpenDocumentFile(WriteRecordFile(dir, "a.kelzord", 7.0, 0)));
        QCOMPARE(app.GetView()->findChild<QLineEdit*>("edUpper")->text(), QString("7.00"));
        // A mark set by hand: initialising the record sets the count to 0, so a 2 that survives
        // the refused open shows that nothing was initialised.
        app.GetDocument()->m_nCount = 2;
        QString message;
        DismissNextMessageBox(&message);
        QVERIFY(!app.OpenDocumentFile(dir.filePath("missing.kelzord")));
        // Only the start of the message is compared, so further text after the sentence does not
        // matter.
        QVERIFY2(message.startsWith(dir.filePath("missing.kelzord") + "\nCannot find this file."), qPrintable(message));
        QCOMPARE(app.GetDocument()->m_nCount, 2);  // not re-initialised
        QCOMPARE(app.GetPathName(), dir.filePath("a.kelzord"));
        Activate(app.GetMainWnd());
        QTest::keyClick(app.GetMainWnd(), Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(app.GetDocument()->m_nCount, 0);
        QCOMPARE(app.GetDocument()->m_dUpper, 7.0);  // New keeps the settings
        QCOMPARE(app.GetPathName(), QString());
    }

    // A record that arrives slowly (a FIFO fed a megabyte at a time) shows the progress dialog after half
    // a second; its Cancel leaves the record, the form and the file name as they were, with no message.
    void aSlowOpenShowsItsProgressAndCancelKeepsTheRecord() {
        QTemporaryDir dir;
        const QString fifo = dir.filePath("slow.kelzord");
        // A FIFO passes on bytes only as fast as the writer thread supplies them, which makes the
        // load slow by a known amount without a huge file or a slow disk.
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        CTestZorApp app;
        QVERIFY(app.InitInstance(zor::CommandLine{}));
        QVERIFY(app.OpenDocumentFile(WriteRecordFile(dir, "a.kelzord", 7.0, 0)));
        // The count and one value differ from those in a.kelzord, so they show whether the
        // cancelled load touched the record, while m_dUpper and the path show that the earlier
        // open still stands.
        app.GetDocument()->m_nCount = 2;
        app.GetDocument()->m_dValue[1][0] = 3.5;

        // Without this, writing to a FIFO whose reader has closed would end the whole test
        // program. With SIGPIPE ignored, write returns -1 instead and the loop below breaks off.
        std::signal(SIGPIPE, SIG_IGN);  // the writer learns of the Cancel through EPIPE
        std::atomic<bool> stop{false};
        std::thread writer([&fifo, &stop] {
            // The thread builds its own full record, so it shares nothing with the app's document.
            // With kMaxPoints points the data is as long as a record gets, which leaves time for
            // the dialog to appear.
            CTestZorDoc full;
            full.m_nCount = CTestZorDoc::kMaxPoints;
            QBuffer bytes;
            bytes.open(QIODevice::WriteOnly);
            full.Store(bytes);
            // Opening a FIFO for writing blocks until somebody opens it for reading, so the thread
            // waits here until OpenDocumentFile begins.
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY);
            if (fd < 0) return;
            constexpr qsizetype kSlice = 1 << 20;
            // Sends one slice of 1 MiB, then rests 60 ms, so nine slices already take longer than
            // the half second before the dialog shows. The last slice is cut to what remains, and
            // a short or failed write means that the reader has gone.
            for (qsizetype at = 0; at < bytes.data().size() && !stop; at += kSlice) {
                const qsizetype size = std::min(kSlice, bytes.data().size() - at);
                if (::write(fd, bytes.data().constData() + at, static_cast<std::size_t>(size)) != size) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(60));
            }
            ::close(fd);
        });
        bool dialogSeen = false;
        QTimer cancel;
        // Looks for the dialog every 50 ms, because it may exist for a while before it becomes
        // visible. Until then a tick does nothing. The label is compared before the Cancel, so
        // dialogSeen stays false if the dialog names the wrong file.
        connect(&cancel, &QTimer::timeout, [&] {
            auto* dialog = app.GetMainWnd()->findChild<QProgressDialog*>();
            if (dialog == nullptr || !dialog->isVisible()) return;
            dialogSeen = dialog->labelText() == "Opening " + QDir::toNativeSeparators(fifo) + " ...";
            dialog->cancel();
        });
        cancel.start(50);
        QString message;
        DismissNextMessageBox(&message);
        QVERIFY(!app.OpenDocumentFile(fifo));
        // Set before the join, so a writer still between two slices leaves its loop even if it has
        // not yet met the closed FIFO.
        stop = true;
        writer.join();
        QVERIFY(dialogSeen);
        QCOMPARE(message, QString());
        QCOMPARE(app.GetDocument()->m_nCount, 2);
        QCOMPARE(app.GetDocument()->m_dValue[1][0], 3.5);
        QCOMPARE(app.GetDocument()->m_dUpper, 7.0);
        QCOMPARE(app.GetPathName(), dir.filePath("a.kelzord"));
    }

    // A focused edit gets its editing keys before the accelerator table; the table's commands still act
    // from an edit, and elsewhere its other keys are taken and do nothing.
    void focusedEditGetsItsEditingKeys_data() {
        QTest::addColumn<QKeyCombination>("keys");
        QTest::addColumn<bool>("typeFirst");  // type "7" over the selection before the key
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("clipboard");
        // The upper limit of a default record as the form shows it. The test selects this whole
        // text and puts "9" on the clipboard, so each row can tell which of the two moved: a copy
        // gives 1.00 and 1.00, a cut leaves the field empty, and a paste gives 9 and 9.
        const QString before = "1.00";
        QTest::newRow("Ctrl+C copies") << (Qt::CTRL | Qt::Key_C) << false << before << before;
        QTest::newRow("Ctrl+Insert copies") << (Qt::CTRL | Qt::Key_Insert) << false << before << before;
        QTest::newRow("Ctrl+X cuts") << (Qt::CTRL | Qt::Key_X) << false << "" << before;
        QTest::newRow("Shift+Delete cuts") << (Qt::SHIFT | Qt::Key_Delete) << false << "" << before;
        QTest::newRow("Ctrl+V pastes") << (Qt::CTRL | Qt::Key_V) << false << "9" << "9";
        QTest::newRow("Shift+Insert pastes") << (Qt::SHIFT | Qt::Key_Insert) << false << "9" << "9";
        // Typing 7 over the selection turns 1.00 into 7, and one undo must bring 1.00 back. The
        // clipboard keeps its 9, which shows that the undo was not taken for a cut or a copy.
        QTest::newRow("Ctrl+Z undoes") << (Qt::CTRL | Qt::Key_Z) << true << before << "9";
        QTest::newRow("Alt+Backspace undoes") << (Qt::ALT | Qt::Key_Backspace) << true << before << "9";
        // The other rows get a QKeyCombination from the | operator. A key without a modifier has
        // to be converted by hand, since Qt Test requires the streamed type to match that of the
        // column.
        QTest::newRow("F6 is taken") << QKeyCombination(Qt::Key_F6) << false << before << "9";
    }
    void focusedEditGetsItsEditingKeys() {
        QFETCH(QKeyCombination, keys);
        QFETCH(bool, typeFirst);
        CTestZorApp app;
        QVERIFY(app.InitInstance(zor::CommandLine{}));
        Activate(app.GetMainWnd());
        auto* upper = app.GetView()->findChild<QLineEdit*>("edUpper");
        upper->setFocus();
        upper->selectAll();
        // Set after the selection is made and just before the keys, so that "9" is what a paste
        // would insert and what a copy or a cut would replace.
        QApplication::clipboard()->setText("9");
        if (typeFirst) QTest::keyClick(upper, Qt::Key_7);
        QTest::keyClick(upper, keys.key(), keys.keyboardModifiers());
        QTEST(upper->text(), "text");
        QTEST(QApplication::clipboard()->text(), "clipboard");
    }

    // Tests both directions: Ctrl+N, a command, works while an edit has the focus, and Ctrl+V and
    // Ctrl+C, editing keys, do nothing while a button has it.
    void commandsActFromAnEditAndTakenKeysDoNothingElsewhere() {
        QTemporaryDir dir;
        CTestZorApp app;
        QVERIFY(app.InitInstance(zor::CommandLine{}));
        QVERIFY(app.OpenDocumentFile(WriteRecordFile(dir, "a.kelzord", 7.0, 0)));
        app.GetDocument()->m_nCount = 2;
        Activate(app.GetMainWnd());
        auto* upper = app.GetView()->findChild<QLineEdit*>("edUpper");
        upper->setFocus();
        QTest::keyClick(upper, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(app.GetDocument()->m_nCount, 0);
        QCOMPARE(app.GetPathName(), QString());

        auto* clear = app.GetView()->findChild<QPushButton*>("btnClear");
        clear->setFocus();
        QApplication::clipboard()->setText("9");
        QTest::keyClick(clear, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(clear, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QString("9"));
        // A Ctrl+V passed on to the edit would have put the 9 into it. The 7.00 is also still
        // there after Ctrl+N, since New keeps the settings.
        QCOMPARE(upper->text(), QString("7.00"));
    }

    // Any file dropped anywhere on the window is opened as a record, also on an edit (which would type its
    // path); a file that is no record is refused with the format message.
    void droppedFileOpensWhereverItLands_data() {
        // An empty target stands for the main window itself; any other is the object name of a
        // widget in the form. The names vary because neither a missing nor a foreign extension may
        // keep a record from opening.
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isRecord");
        QTest::newRow("on the frame") << "" << "plain.kelzord" << true;
        QTest::newRow("on a number field, no extension") << "edUpper" << "bench-record" << true;
        QTest::newRow("on the interval field") << "edInterval" << "run.dat" << true;
        QTest::newRow("on the graph") << "stGraph" << "r.kelzord" << true;
        QTest::newRow("not a record, on a field") << "edLower" << "notes.txt" << false;
    }
    void droppedFileOpensWhereverItLands() {
        QFETCH(QString, target);
        QFETCH(QString, name);
        QFETCH(bool, isRecord);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        if (isRecord) {
            const QString written = WriteRecordFile(dir, "w.kelzord", 5.0, 0);
            QVERIFY(QFile::rename(written, path));
        } else {
            QFile text(path);
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("some notes that are no record\n");
        }
        CTestZorApp app;
        QVERIFY(app.InitInstance(zor::CommandLine{}));
        QWidget* on = target.isEmpty() ? static_cast<QWidget*>(app.GetMainWnd()) : app.GetView()->findChild<QWidget*>(target);
        QVERIFY(on != nullptr);
        // The lower limit serves as the witness because the record written above leaves it at its
        // default. Its text must be the same after an accepted record and after a refused file,
        // even when the file was dropped on this very field.
        const QString textBefore = app.GetView()->findChild<QLineEdit*>("edLower")->text();

        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        data.setText(path);  // as file managers offer it: an edit would type this
        const QPoint at = on->rect().center();
        // The drag is played by sending the two events straight to the widget. sendEvent returns
        // when the event has been handled, so the events and their data can live on the stack.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(on, &enter);
        QVERIFY(enter.isAccepted());
        QString message;
        // Set up only when a box is expected, and after the drag-enter event, just before the drop
        // that raises it.
        if (!isRecord) DismissNextMessageBox(&message);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(on, &drop);
        QVERIFY(drop.isAccepted());
        QCOMPARE(app.GetView()->findChild<QLineEdit*>("edLower")->text(), textBefore);
        if (isRecord) {
            QCOMPARE(app.GetPathName(), path);
            QCOMPARE(app.GetView()->findChild<QLineEdit*>("edUpper")->text(), QString("5.00"));
        } else {
            QCOMPARE(message, path + "\nUnexpected file format.");
            QCOMPARE(app.GetPathName(), QString());
        }
    }

    // The open dialog's all-files filter shows names without a dot ("*.*" hid them), in both languages.
    void openDialogAllFilesFilterShowsNamesWithoutADot_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("Japanese") << QLocale(QLocale::Japanese, QLocale::Japan);
    }
    void openDialogAllFilesFilterShowsNamesWithoutADot() {
        QFETCH(QLocale, locale);
        QTemporaryDir dir;
        WriteRecordFile(dir, "bench-record", 5.0, 0);
        // Installed before the app is created, so that its texts, the file filters among them, are
        // made in the language of the row.
        zor::InstallTranslators(*qApp, locale);
        CTestZorApp app;
        QVERIFY(app.InitInstance(zor::CommandLine{}));
        QString lastFilter;
        bool listed = false;
        // OnFileOpen blocks in its modal dialog, so everything done to the dialog has to run from
        // this timer inside the dialog's own event loop. The results are kept in locals and
        // checked after it has returned.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) return;
            lastFilter = dialog->nameFilters().last();
            dialog->setDirectory(dir.path());
            dialog->selectNameFilter(lastFilter);
            auto* list = dialog->findChild<QListView*>("listView");
            // The dialog's file model reads the folder in the background, so the name may appear
            // only after a while. Rows are counted under the view's root, which is the folder as
            // the chosen filter leaves it.
            listed = QTest::qWaitFor([&] {
                const QModelIndex root = list->rootIndex();
                for (int row = 0; row < list->model()->rowCount(root); ++row) {
                    if (list->model()->index(row, 0, root).data().toString() == "bench-record") return true;
                }
                return false;
            });
            // Rejecting the dialog ends its event loop without opening a file, so OnFileOpen can
            // return.
            dialog->reject();
        });
        app.OnFileOpen();
        // English is put back before the checks. A failing QVERIFY leaves the function at once,
        // and the Japanese texts would then stay installed for the tests that follow.
        zor::InstallTranslators(*qApp, QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY2(lastFilter.endsWith("(*)"), qPrintable(lastFilter));
        QVERIFY(listed);
    }

    // Tab goes round the form's controls only: no stop lands on the scroll area or anything unseen.
    void tabCycleVisitsOnlyVisibleControlsOfTheForm() {
        CTestZorApp app;
        QVERIFY(app.InitInstance(zor::CommandLine{}));
        Activate(app.GetMainWnd());
        QWidget* first = app.GetView()->findChild<QPushButton*>("btnDetect");
        first->setFocus();
        QStringList visited;
        // The limit of 100 stops the loop if Tab gets caught in a cycle that does not include the
        // first button. The comparison after the loop then fails, because the focus is not back at
        // its start.
        for (int stop = 0; stop < 100; ++stop) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus != nullptr);
            QVERIFY2(app.GetView()->isAncestorOf(focus), qPrintable(focus->metaObject()->className()));
            QVERIFY2(focus->isVisible(), qPrintable(focus->objectName()));
            if (focus == first) break;
            visited << focus->objectName();
        }
        QCOMPARE(QApplication::focusWidget(), first);
        QVERIFY(visited.contains("edInterval"));
    }

    // Uses CMainFrame alone, without the app: destroying the frame stores its rectangle and
    // building the next one restores it.
    void windowPlacementRoundTrip() {
        QWidget* view = new QWidget;
        auto frame = std::make_unique<CMainFrame>(view);
        QCOMPARE(QRect(frame->pos(), frame->size()), QRect(0, 0, 700, 600));
        QCOMPARE(frame->findChild<QLabel*>("CAP")->text(), QString("CAP"));
        QVERIFY(frame->findChild<QLabel*>("NUM") != nullptr);
        QVERIFY(frame->findChild<QLabel*>("SCRL") != nullptr);
        frame->show();
        frame->move(100, 80);
        frame->resize(640, 480);
        frame.reset();
        QCOMPARE(StoredPlacement(), QRect(100, 80, 640, 480));

        frame = std::make_unique<CMainFrame>(new QWidget);
        QCOMPARE(QRect(frame->pos(), frame->size()), QRect(100, 80, 640, 480));
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        frame->showMaximized();
        // The window system may maximise the window some time after the request, so the state is
        // awaited. Destroying the frame earlier could store the placement of a window that was
        // never maximised, and the last check would prove nothing.
        QTRY_VERIFY(frame->isMaximized());
        frame.reset();
        QCOMPARE(StoredPlacement(), QRect(100, 80, 640, 480));  // the normal rectangle, not the maximised one
    }

    // Real signals raised in this process reach the event loop in their order, and leave the process running
    // however many come; once the catcher is gone the signals have their default actions again.
    void stopSignalsReachTheEventLoopAndNeverEndTheProgram() {
        // Holds all three signals out of numeric order, with SIGTERM twice in a row at the end.
        // The comparison therefore fails if signals are sorted, merged or lost on their way.
        const QList<int> raised{SIGTERM, SIGHUP, SIGINT, SIGTERM, SIGTERM};
        QList<int> received;
        {
            zor::StopSignals stopSignals;
            QVERIFY(stopSignals.IsCatching());
            connect(&stopSignals, &zor::StopSignals::Received, [&received](int signal) { received.append(signal); });
            // raise returns after the handler has run in this thread, but Received is awaited
            // through the event loop, which QTRY_COMPARE keeps running until the lists match or
            // the time is up.
            for (const int signal : raised) QCOMPARE(::raise(signal), 0);
            QTRY_COMPARE(received, raised);
        }
        // sigaction with a null new action only reads the present one, so the check itself changes
        // nothing.
        for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
            struct sigaction action = {};
            QCOMPARE(sigaction(signal, nullptr, &action), 0);
            QVERIFY(action.sa_handler == SIG_DFL);
        }
    }

    // A rectangle stored while another monitor was attached: on no screen now, the window opens where a
    // first run opens it; partly on a screen, it stays as stored (the operator can still reach it).
    void storedPlacementOnNoScreenFallsBackToTheDefault_data() {
        QTest::addColumn<QRect>("stored");
        QTest::addColumn<bool>("kept");
        // The rows are computed from the area of all screens together, so they hold on any
        // desktop. QRect::right() is the last column inside: on a desktop 800 wide starting at 0
        // it is 799, so right() + 1 is the first column outside and right() - 10 leaves 11 columns
        // visible.
        const QRect desk = QGuiApplication::primaryScreen()->virtualGeometry();
        QTest::newRow("beyond the right edge") << QRect(desk.right() + 200, 100, 640, 480) << false;
        QTest::newRow("touching the right edge from outside") << QRect(desk.right() + 1, 100, 640, 480) << false;
        QTest::newRow("above every screen") << QRect(100, desk.top() - 2000, 640, 480) << false;
        QTest::newRow("no size") << QRect(100, 80, 0, 0) << false;
        // Of the 640 columns, 600 lie to the left of the desktop and 40 are still on it, which is
        // enough for the stored rectangle to be kept.
        QTest::newRow("hanging off the left edge") << QRect(desk.left() - 600, 50, 640, 480) << true;
        QTest::newRow("one corner on the screen") << QRect(desk.right() - 10, desk.bottom() - 10, 640, 480) << true;
        QTest::newRow("wholly on the screen") << QRect(100, 80, 300, 200) << true;
    }
    void storedPlacementOnNoScreenFallsBackToTheDefault() {
        QFETCH(QRect, stored);
        QFETCH(bool, kept);
        {
            // The inner scope destroys the QSettings object and so writes the values out before
            // the frame reads them. Right and bottom are stored one past the last pixel, the same
            // form that StoredPlacement reads.
            QSettings profile = ProfileSandbox::Open();
            profile.beginGroup("Settings");
            profile.setValue("left", stored.left());
            profile.setValue("top", stored.top());
            profile.setValue("right", stored.left() + stored.width());
            profile.setValue("bottom", stored.top() + stored.height());
        }
        CMainFrame frame(new QWidget);
        const QRect opened(frame.pos(), frame.size());
        QCOMPARE(opened, kept ? stored : QRect(0, 0, 700, 600));
    }

    // The desktop finds the program's entry, its metadata and its windows by the same names.
    void desktopEntryMetadataAndWindowsAgreeOnTheirNames() {
        CTestZorApp app;
        QVERIFY(app.InitInstance(zor::CommandLine{}));
        // The name the app gives to the desktop is used below as the file name of both the entry
        // and the metadata, so a change on one side alone makes this test fail.
        const QString id = QGuiApplication::desktopFileName();
        // A desktop entry has the form of an INI file, with its keys in the group "Desktop Entry",
        // so QSettings can read it.
        QSettings entry(QStringLiteral(ZOR_RES_DIR "/%1.desktop").arg(id), QSettings::IniFormat);
        QCOMPARE(entry.value("Desktop Entry/StartupWMClass").toString(), QCoreApplication::applicationName());
        QCOMPARE(entry.value("Desktop Entry/Exec").toString(), QString("Zor %f"));
        QFile metainfo(QStringLiteral(ZOR_RES_DIR "/%1.metainfo.xml").arg(id));
        QVERIFY(metainfo.open(QIODevice::ReadOnly));
        const QByteArray xml = metainfo.readAll();
        QVERIFY(xml.contains("<id>" + id.toUtf8() + "</id>"));
        QVERIFY(xml.contains("<launchable type=\"desktop-id\">" + id.toUtf8() + ".desktop</launchable>"));
        // The closing bracket is left out of the text searched for, so that further attributes may
        // follow the version.
        QVERIFY(xml.contains("<release version=\"" ZOR_VERSION_TEXT "\""));
        QCOMPARE(app.ExitInstance(0), 0);
    }

    // A stop signal while a dialog is open (the About box) cancels the dialog, closes the window and leaves
    // every event loop, so that main() goes on to the exit, which stores the placement; a repeated signal
    // changes nothing.
    void stopSignalClosesAnOpenDialogAndTheWindow() {
        CTestZorApp app;
        QVERIFY(app.InitInstance(zor::CommandLine{}));
        bool aboutShown = false;
        bool aboutReturned = false;
        // The timers are nested on purpose. The outer one runs in exec() and blocks in OnAppAbout;
        // the inner one, queued just before, then fires inside the dialog's own loop, so the
        // signal arrives while the About box is open. aboutReturned becomes true only if that loop
        // really ends.
        QTimer::singleShot(0, &app, [&] {
            QTimer::singleShot(0, &app, [&] {
                aboutShown = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget()) != nullptr;
                app.OnStopSignal();
                app.OnStopSignal();
            });
            app.OnAppAbout();
            aboutReturned = true;
        });
        // With the app as its context, this timer is dropped when the app is destroyed and cannot
        // end the event loop of a later test.
        QTimer::singleShot(60000, &app, [] { QCoreApplication::exit(1); });  // a hang fails, not blocks
        QCOMPARE(QApplication::exec(), 0);
        // The last window's close also asked to quit; that request must not reach the tests that follow.
        QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
        QVERIFY(aboutShown);
        QVERIFY(aboutReturned);
        QVERIFY(!app.GetMainWnd()->isVisible());
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QCOMPARE(app.ExitInstance(0), 0);
        // The window was never moved, so the placement stored at exit is the default one.
        QCOMPARE(StoredPlacement(), QRect(0, 0, 700, 600));
    }

    void commandLineIsUnderstood_data() {
        using Action = zor::CommandLine::Action;
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("simulate");
        QTest::addColumn<QString>("bench");
        QTest::addColumn<QString>("record");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("warned");
        const int run = int(Action::Run);
        const int help = int(Action::ShowHelp);
        const int version = int(Action::ShowVersion);
        // The columns after the arguments are the action, whether to simulate, the bench file, the
        // record file, whether an error is set and whether a warning is.
        QTest::newRow("nothing") << QStringList{"Zor"} << run << false << "" << "" << false << false;
        QTest::newRow("built-in bench") << QStringList{"Zor", "--simulate"} << run << true << "" << "" << false << false;
        QTest::newRow("bench and record") << QStringList{"Zor", "--simulate=b.txt", "r.kelzord"} << run << true
                                          << "b.txt" << "r.kelzord" << false << false;
        // A bench file is taken only after an equals sign. After a bare --simulate the next
        // argument is therefore the record, and the bench name stays empty.
        QTest::newRow("bare bench, then a record") << QStringList{"Zor", "--simulate", "r.kelzord"} << run << true << ""
                                                   << "r.kelzord" << false << false;
        // An equals sign with nothing after it is an error and does not fall back to the built-in
        // bench, so simulate stays false.
        QTest::newRow("bench named empty") << QStringList{"Zor", "--simulate="} << run << false << "" << "" << true
                                           << false;
        QTest::newRow("unknown option") << QStringList{"Zor", "--fast"} << run << false << "" << "" << true << false;
        // The first record is kept and the second only causes a warning, so the program still
        // starts.
        QTest::newRow("second record ignored") << QStringList{"Zor", "a", "b"} << run << false << "" << "a" << false
                                               << true;
        QTest::newRow("-h") << QStringList{"Zor", "-h"} << help << false << "" << "" << false << false;
        // Help wins even after a record was named, and the record is left empty in the result.
        QTest::newRow("--help, with a record") << QStringList{"Zor", "r.kelzord", "--help"} << help << false << "" << ""
                                               << false << false;
        QTest::newRow("-V") << QStringList{"Zor", "-V"} << version << false << "" << "" << false << false;
        QTest::newRow("--version") << QStringList{"Zor", "--version"} << version << false << "" << "" << false << false;
        // After a lone -- everything is a file name, even text that looks like an option.
        QTest::newRow("-- ends the options") << QStringList{"Zor", "--", "-h"} << run << false << "" << "-h" << false
                                             << false;
        QTest::newRow("-- before --simulate") << QStringList{"Zor", "--", "--simulate"} << run << false << ""
                                              << "--simulate" << false << false;
    }
    void commandLineIsUnderstood() {
        QFETCH(QStringList, arguments);
        const zor::CommandLine line = zor::ParseCommandLine(arguments);
        QTEST(int(line.action), "action");
        QTEST(line.simulate, "simulate");
        QTEST(line.benchFile, "bench");
        QTEST(QString::fromStdString(line.recordFile.string()), "record");
        // Only whether there is an error or a warning is compared, so the wording may change
        // without touching the rows.
        QTEST(!line.error.isEmpty(), "refused");
        QTEST(!line.warnings.isEmpty(), "warned");
    }

    void helpAndVersionTexts() {
        QVERIFY2(zor::HelpText().contains("--simulate"), qPrintable(zor::HelpText()));
        QVERIFY(zor::HelpText().contains("-V, --version"));
        QCOMPARE(zor::VersionText(), QString("Zor 1.2.0"));
    }

    // The third line is neither a section nor a key with a value, so the message must name the
    // file with ":3", counting lines from 1. Each refusal must also leave KEL_DEVICE_BACKEND as it
    // was.
    void malformedBenchFileIsRefusedNamingFileAndLine() {
        QTemporaryDir dir;
        const QString bench = dir.filePath("bench.txt");
        QFile file(bench);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[module]\nname = A\nwhat is this\n");
        file.close();
        const QByteArray backendBefore = qgetenv("KEL_DEVICE_BACKEND");
        QString problem;
        QVERIFY(!zor::PrepareDeviceBackend(zor::ParseCommandLine({"Zor", "--simulate=" + bench}), &problem));
        QVERIFY2(problem.contains(bench + ":3"), qPrintable(problem));
        QCOMPARE(qgetenv("KEL_DEVICE_BACKEND"), backendBefore);  // nothing chosen
        // A folder is not an empty bench, nor is a device that never ends a bench file.
        for (const QString& notAFile : {dir.path(), QStringLiteral("/dev/zero")}) {
            // /dev/zero has no end, so reading it whole before judging it would never return. The
            // refusal has to come from what kind of file it is.
            QVERIFY(!zor::PrepareDeviceBackend(zor::ParseCommandLine({"Zor", "--simulate=" + notAFile}), &problem));
            QVERIFY2(problem.startsWith(notAFile + ": is "), qPrintable(problem));
            QCOMPARE(qgetenv("KEL_DEVICE_BACKEND"), backendBefore);
        }

        // A bare --simulate needs no file and selects the simulated devices through the
        // environment variable. This test does not put the old value back.
        QVERIFY(zor::PrepareDeviceBackend(zor::ParseCommandLine({"Zor", "--simulate"}), &problem));
        QCOMPARE(qgetenv("KEL_DEVICE_BACKEND"), QByteArray("sim"));
    }

    // The icon is linked into the program and drawn: the main window, the About box and the application's
    // other dialogs show it.
    void iconIsBuiltInAndShown() {
        QVERIFY(QFile::exists(zor::kProgramIconPath));
        // Drawn once as the reference: the windows and the About box below must show exactly these
        // pixels, since comparing two QImages compares their contents.
        const QImage drawn = zor::ProgramIcon().pixmap(32, 32).toImage();
        QVERIFY(!drawn.isNull());
        QCOMPARE(drawn.pixelColor(0, 0).alpha(), 0);     // outside the rounded frame
        QCOMPARE(drawn.pixelColor(16, 16).alpha(), 255);  // inside it

        CTestZorApp app;
        QVERIFY(app.InitInstance(zor::CommandLine{}));
        QCOMPARE(app.GetMainWnd()->windowIcon().pixmap(32, 32).toImage(), drawn);
        QCOMPARE(QApplication::windowIcon().pixmap(32, 32).toImage(), drawn);
        CAboutDlg about(1, 2, app.GetMainWnd());
        QCOMPARE(about.findChild<QLabel*>("stIcon")->pixmap().toImage(), drawn);
        QCOMPARE(about.windowIcon().pixmap(32, 32).toImage(), drawn);
    }

    // The Japanese About box shows the version read at start-up; the English one keeps its fixed line.
    void aboutBoxVersionLine_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<QString>("line");
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        const QLocale japanese(QLocale::Japanese, QLocale::Japan);
        // Version 2.0 tells the two texts apart: the English line still says 1.2, while the
        // Japanese one follows the numbers it was given. With 0 and 0 the Japanese line shows 0.0
        // and is not left blank.
        QTest::newRow("English, version 2.0") << english << 2 << 0 << "ZORT, Version 1.2";
        QTest::newRow("English, version 1.2") << english << 1 << 2 << "ZORT, Version 1.2";
        QTest::newRow("Japanese, version 2.0") << japanese << 2 << 0 << "Zor, Version 2.0";
        QTest::newRow("Japanese, no version") << japanese << 0 << 0 << "Zor, Version 0.0";
    }

    void aboutBoxVersionLine() {
        QFETCH(QLocale, locale);
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(QString, line);
        zor::InstallTranslators(*qApp, locale);
        QString shown;
        {
            // The text is copied out and the box destroyed before the language changes. English is
            // then restored ahead of the comparison, so a failing row does not leave Japanese
            // behind.
            CAboutDlg about(major, minor);
            shown = about.findChild<QLabel*>("stVersion")->text();
        }
        zor::InstallTranslators(*qApp, QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(shown, line);
    }

    void japaneseLocaleGivesJapaneseTexts() {
        auto& app = *qApp;
        zor::InstallTranslators(app, QLocale(QLocale::Japanese, QLocale::Japan));
        {
            // This variable hides the namespace of the same name, but a name in front of :: is
            // looked up among namespaces and types only, so zor::CommandLine still means the
            // namespace.
            CTestZorApp zor;
            QVERIFY(zor.InitInstance(zor::CommandLine{}));
            const QWidget& view = *zor.GetView();
            QCOMPARE(view.findChild<QPushButton*>("btnDetect")->text(), QString("検出"));
            QCOMPARE(view.findChild<QPushButton*>("btnStart")->text(), QString("測定開始"));
            QCOMPARE(view.findChild<QPushButton*>("btnSave")->text(), QString("データ保存"));
            QCOMPARE(view.findChild<QLabel*>("stUnit")->text(), QString("[μA]"));
            QCOMPARE(view.findChild<QLabel*>("stAxisTitle")->text(), QString("出　力　電　流"));
            QCOMPARE(view.findChild<QLabel*>("stVoltTitle")->text(), QString("ｺﾝﾄﾛｰﾙ電圧"));
            // A horizontal dialog unit is a quarter of the font's average character width, so 49
            // pixels for 28 units means 1.75 pixels a unit and an average character of 7 pixels.
            // Another font would change this number.
            QCOMPARE(view.findChild<QPushButton*>("btnDetect")->width(), 49);  // the Japanese template's 28 dlu
            const QList<QAction*> menus = zor.GetMainWnd()->menuBar()->actions();
            QCOMPARE(menus.at(0)->text(), QString("ファイル(&F)"));
            QCOMPARE(menus.at(1)->menu()->actions().at(0)->text(), QString("バージョン情報 TestZor(&A)..."));
            QCOMPARE(zor.GetMainWnd()->statusBar()->findChild<QLabel*>()->text(), QString("レディ"));
            // What just happened, in the operator's language; the idle text stays beneath it.
            zor.GetView()->OnBnClickedDetect();
            // Waits for the message, which need not be there when the click handler returns. The
            // four modules and four board ports it counts make up the eight outputs it lists.
            QTRY_COMPARE(zor.GetMainWnd()->statusBar()->currentMessage(),
                         QString("シミュレーションのベンチ: モジュール 4 台とボードのポート 4 個を検出しました (出力 1, 2, 3, "
                                 "4, 5, 6, 7, 8)。"));
            QCOMPARE(CTestZorApp::RecordSavedText("/m/x.kelzord"), QString("測定記録を /m/x.kelzord に保存しました"));
            QCOMPARE(CTestZorView::VoltRangeText(), QString("設定範囲 0.5～1.0"));
            QCOMPARE(zor::RecordFileMessage(zor::RecordFileStatus::BadFormat, "x", true), QString("x\n予期しないファイル形式です。"));
            // The system's reason is translated too: the same error reads "No space left on
            // device" in the English test of the full disk.
            QCOMPARE(zor::RecordFileMessage(zor::RecordFileStatus::SaveFailed, "/m/x.kelzord", false,
                                            std::make_error_code(std::errc::no_space_on_device)),
                     QString("/m/x.kelzord\nドキュメントの保存に失敗しました。\nデバイスに空き領域がありません"));
            CAboutDlg about(1, 2);
            QCOMPARE(about.windowTitle(), QString("バージョン情報 TestZor"));
            QCOMPARE(about.findChild<QLabel*>("stVersion")->text(), QString("Zor, Version 1.2"));
            // QPlatformTheme is the context under which Qt looks up the texts of its standard
            // buttons, so this covers the buttons of dialogs the program does not lay out itself.
            QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("キャンセル"));
            zor.ExitInstance(0);
        }
        zor::InstallTranslators(app, QLocale(QLocale::English, QLocale::UnitedStates));
        // Shows that the switch back took effect: the form's texts are looked up anew and come out
        // in English.
        QCOMPARE(CTestZorView::LoadFormString(1), QString("Detected"));
    }

private:
    // Held by pointer so that init and cleanup can make and destroy it around each test. Apps and
    // frames are locals of the tests and are gone before cleanup, so what they store on
    // destruction still goes into the sandbox.
    std::unique_ptr<ProfileSandbox> m_profile;
};

// Makes one QApplication and runs all the tests in it. Translators, ignored signals, environment
// variables and posted events therefore outlive the test that set them unless it undoes them.
QTEST_MAIN(AppTest)
#include "AppTest.moc"
