// Measuring through the form on the simulated bench of fixed readings (tests/monitor/core/data): detection,
// a run at the timer's real pace, the CSV through the real save dialog, the output controls as they reach
// the devices, channel information, the refused inputs, the full record, and the boxes in Japanese.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "FileSystemFaults.h"
#include "FormControls.h"
#include "RecordFile.h"
#include "SimulatedFormFixture.h"
#include "Translations.h"

namespace {

struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    Qt::TextFormat format = Qt::AutoText;
};

// Answers every modal window that opens while it lives, as the operator would: message boxes are noted
// and closed with OK; a file dialog gets the name typed into it and Return.
class ModalAnswerer {
public:
    explicit ModalAnswerer(QString typedName = {}) : m_typedName(std::move(typedName)) {
        QObject::connect(&m_poll, &QTimer::timeout, [this] { Answer(); });
        m_poll.start(10);
    }

    std::vector<SeenBox> boxes;
    int fileDialogs = 0;
    QStringList nameFilters;
    QString defaultSuffix;
    bool confirmsOverwrite = true;

private:
    void Answer() {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            boxes.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons(), box->textFormat()});
            if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
                ok->click();
            } else {
                box->reject();
            }
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            // The name's completion list may take the first Return; the dialog then needs another.
            if (dialog == m_answeredDialog) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                return;
            }
            m_answeredDialog = dialog;
            ++fileDialogs;
            nameFilters = dialog->nameFilters();
            defaultSuffix = dialog->defaultSuffix();
            confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (name == nullptr || m_typedName.isEmpty()) {
                dialog->reject();
                return;
            }
            // Pasted whole: typed key by key, each slash would make the dialog change folder.
            name->setFocus();
            name->setText(m_typedName);
            QTest::keyClick(name, Qt::Key_Return);
        }
    }

    QString m_typedName;
    QPointer<QFileDialog> m_answeredDialog;
    QTimer m_poll;
};

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

}  // namespace

class MeasuringFormTest : public SimulatedFormFixture {
    Q_OBJECT

private slots:
    void initTestCase() { UseBench(ZOR_FIXED_BENCH); }
    void init() { MakeForm(); }
    void cleanup() { DestroyForm(); }

    void detectMeasureStopAndExportThroughTheSaveDialog() {
        Click("btnDetect");
        QCOMPARE(Text<QPushButton>("btnDetect"), QString("Release"));
        const bool present[] = {true, true, false, false, true, false, false, false};
        for (int ch = 0; ch < CTestZorView::kChannels; ++ch) {
            QCOMPARE(m_view->m_bPresent[ch] != 0, present[ch]);
            QCOMPARE(Control<QLabel>(*m_view, Numbered("stOutput", ch + 1))->isEnabled(), present[ch]);
            QCOMPARE(Control<QCheckBox>(*m_view, Numbered("chkLed", ch + 1))->isEnabled(), present[ch]);
        }
        QCOMPARE(Text<QLineEdit>("edVolt1"), QString("0.75"));
        QVERIFY(Control<QCheckBox>(*m_view, "chkLed1")->isChecked());
        QCOMPARE(Control<QComboBox>(*m_view, "cbRange1")->currentIndex(), 0);  // unset range became x1
        QVERIFY(Control<QComboBox>(*m_view, "cbRange1")->isEnabled());
        QVERIFY(!Control<QComboBox>(*m_view, "cbRange2")->isEnabled());

        TypeInterval("0.2");
        Click("btnStart");
        QCOMPARE(Text<QPushButton>("btnStart"), QString("Stop"));
        for (const char* locked : {"btnSave", "btnClear", "btnUpdate", "btnDetect", "edUpper", "edLower",
                                   "edInterval", "cbRange1", "edVolt1", "btnSet1"}) {
            QVERIFY2(!Control<QWidget>(*m_view, locked)->isEnabled(), locked);
        }
        for (int ch = 1; ch <= CTestZorView::kChannels; ++ch) {
            QVERIFY(Control<QLabel>(*m_view, Numbered("stOutput", ch))->isEnabled());
        }
        QVERIFY(Control<QCheckBox>(*m_view, "chkLed1")->isEnabled());

        // Two ticks per point. A run that fell behind on a loaded machine catches up at once, so a fourth
        // point may follow the third before the next poll; the export below takes the first three.
        QTRY_VERIFY_WITH_TIMEOUT(m_doc->m_nCount >= 3, 10000);
        Click("btnStart");
        const int stored = m_doc->m_nCount;
        QTest::qWait(300);  // the tick armed before Stop still arrives and stores nothing
        QCOMPARE(m_doc->m_nCount, stored);
        m_doc->m_nCount = 3;
        QCOMPARE(Text<QPushButton>("btnStart"), QString("Start"));
        QCOMPARE(Text<QLabel>("stOutput1"), QString("12.34 uA"));
        QCOMPARE(Text<QLabel>("stOutput2"), QString("0.500 uA"));
        QCOMPARE(Text<QLabel>("stOutput3"), QString());
        QCOMPARE(Text<QLabel>("stOutput5"), QString("2.500 uA"));
        for (const char* unlocked : {"btnSave", "btnClear", "btnUpdate", "btnDetect", "edInterval", "cbRange1",
                                     "edVolt1", "btnSet1"}) {
            QVERIFY2(Control<QWidget>(*m_view, unlocked)->isEnabled(), unlocked);
        }
        QVERIFY(!Control<QLabel>(*m_view, "stOutput3")->isEnabled());

        // An existing file is replaced without a question; the typed name gets its extension.
        QTemporaryDir folder;
        const QString csv = folder.filePath("run.csv");
        QFile old(csv);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older export that is longer than the new one........................................");
        old.close();
        ModalAnswerer answerer(folder.filePath("run"));
        Click("btnSave");
        QCOMPARE(answerer.fileDialogs, 1);
        QCOMPARE(answerer.nameFilters, QStringList("csv file(*.csv)"));
        QCOMPARE(answerer.defaultSuffix, QString("csv"));
        QVERIFY(!answerer.confirmsOverwrite);
        QCOMPARE(answerer.boxes.size(), std::size_t{0});
        QCOMPARE(FileBytes(csv), QByteArray("0.00,12.3400,0.00,0.5000,0.00,2.5000\r\n"
                                            "0.20,12.3400,0.20,0.5000,0.20,2.5000\r\n"
                                            "0.40,12.3400,0.40,0.5000,0.40,2.5000\r\n"));

        // Release keeps the last readings visible in disabled labels.
        Click("btnDetect");
        QCOMPARE(Text<QPushButton>("btnDetect"), QString("Detected"));
        QCOMPARE(Text<QLabel>("stOutput1"), QString("12.34 uA"));
        QVERIFY(!Control<QLabel>(*m_view, "stOutput1")->isEnabled());
        QVERIFY(!Control<QPushButton>(*m_view, "btnStart")->isEnabled());
    }

    void csvFileThatCannotBeCreatedIsReported() {
        Click("btnDetect");
        QTemporaryDir folder;
        const QString path = folder.filePath("missing/run");
        ModalAnswerer answerer(path);
        Click("btnSave");
        QCOMPARE(answerer.boxes.size(), std::size_t{1});
        QCOMPARE(answerer.boxes[0].text,
                 QString("The file %1.csv could not be created.\nNo such file or directory").arg(path));
        QCOMPARE(answerer.boxes[0].title, QString("ZORT"));
    }

    // Seen: an export on a full disk said so, but left a cut-short file in place of the old one.
    void csvExportOnAFullDiskKeepsTheOldFileAndSaysWhy() {
        zor::test::FullFileSystem disk;
        if (!disk.Mounted()) QSKIP(disk.WhyNot().c_str());
        Click("btnDetect");
        m_doc->m_nCount = 5000;  // more text than one buffer, so writing fails before the end
        const std::filesystem::path csv = disk.Folder() / "run.csv";
        const std::string old = "0.00,1.0000\r\n";
        QVERIFY(zor::test::WriteAll(csv, old));
        QVERIFY(disk.Fill());

        const QString path = QString::fromStdString(csv.string());
        ModalAnswerer answerer(path);
        Click("btnSave");
        QCOMPARE(answerer.boxes.size(), std::size_t{1});
        QCOMPARE(answerer.boxes[0].text, QString("Writing the file %1 failed.\nNo space left on device").arg(path));
        QCOMPARE(zor::test::ReadAll(csv), old);
        QCOMPARE(zor::test::FolderNames(disk.Folder()), (std::vector<std::string>{"filler", "run.csv"}));
    }

    void refusedIntervalStartsNothing_data() {
        QTest::addColumn<QString>("interval");
        for (const char* text : {"0", "-1", "abc", ".09", "", "1e8"}) QTest::newRow(text) << QString(text);
    }
    void refusedIntervalStartsNothing() {
        QFETCH(QString, interval);
        Click("btnDetect");
        TypeInterval(interval);
        ModalAnswerer answerer;
        Click("btnStart");
        QCOMPARE(answerer.boxes.size(), std::size_t{1});
        QCOMPARE(answerer.boxes[0].title, QString("Input error"));
        QCOMPARE(answerer.boxes[0].text, QString("Setting range 0.1～999"));
        QCOMPARE(m_view->m_bRunning, 0);
        QCOMPARE(Text<QPushButton>("btnStart"), QString("Start"));
        QVERIFY(Control<QPushButton>(*m_view, "btnDetect")->isEnabled());
        QVERIFY(Control<QLineEdit>(*m_view, "edInterval")->isEnabled());
        QCOMPARE(m_doc->m_dInterval, 1.0);
    }

    // The test is made on the single-precision value; the nearest millivolt to the text is stored and
    // reaches the module, which keeps whole millivolts.
    void setAcceptsControlVoltagesInRangeOnly_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<double>("stored");
        QTest::addColumn<double>("moduleVolts");
        QTest::newRow("0.5") << "0.5" << true << 0.5 << 0.5;
        QTest::newRow("1.0") << "1.0" << true << 1.0 << 1.0;
        QTest::newRow("0.49") << "0.49" << false << 0.6 << 0.6;
        QTest::newRow("1.01") << "1.01" << false << 0.6 << 0.6;
        QTest::newRow("empty") << "" << false << 0.6 << 0.6;
        QTest::newRow("no number") << "abc" << false << 0.6 << 0.6;
        QTest::newRow("blank, number, unit") << " 0.8 V" << true << 0.8 << 0.8;
        QTest::newRow("just below 0.5") << "0.49999999" << true << 0.5 << 0.5;
        QTest::newRow("just above 1.0") << "1.00000005" << true << 1.0 << 1.0;
        QTest::newRow("0.7, below it in single precision") << "0.7" << true << 0.7 << 0.7;
        QTest::newRow("0.90, below it in single precision") << "0.90" << true << 0.9 << 0.9;
        QTest::newRow("0.57, below it times 1000") << "0.57" << true << 0.57 << 0.57;
    }
    void setAcceptsControlVoltagesInRangeOnly() {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(double, stored);
        QFETCH(double, moduleVolts);
        Click("btnDetect");
        m_zor->SetZorVolt(0, 0.6);
        m_doc->m_dControlVolt[0] = 0.6;

        auto* edit = Control<QLineEdit>(*m_view, "edVolt1");
        edit->selectAll();
        edit->del();
        QTest::keyClicks(edit, typed);
        ModalAnswerer answerer;
        Click("btnSet1");
        QCOMPARE(m_doc->m_dControlVolt[0], stored);
        QCOMPARE(m_zor->GetZorVolt(0), moduleVolts);
        QCOMPARE(edit->text(), typed);
        if (accepted) {
            QCOMPARE(answerer.boxes.size(), std::size_t{0});
            return;
        }
        QCOMPARE(answerer.boxes.size(), std::size_t{1});
        QCOMPARE(answerer.boxes[0].text, QString("Setting range 0.5～1.0"));
        QCOMPARE(answerer.boxes[0].title, QString("Input error"));
        QCOMPARE(answerer.boxes[0].icon, QMessageBox::NoIcon);
        QCOMPARE(answerer.boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }

    // A record says what its modules measured with: Start takes the voltages they answer with, so a saved
    // file does not claim 0.5 V for a module at 0.75 V whose voltage was never set on the form.
    void startTakesTheModulesControlVoltagesIntoTheRecord() {
        Click("btnDetect");
        m_zor->SetZorVolt(0, 0.75);  // as the bench starts it, whatever earlier tests set
        auto* edit = Control<QLineEdit>(*m_view, "edVolt2");
        edit->selectAll();
        edit->del();
        QTest::keyClicks(edit, "0.90");
        Click("btnSet2");
        QCOMPARE(m_doc->m_dControlVolt[0], 0.5);  // the record's own, never set on the form
        TypeInterval("0.1");
        Click("btnStart");
        QTRY_VERIFY_WITH_TIMEOUT(m_doc->m_nCount >= 1, 10000);
        Click("btnStart");
        const double expected[] = {0.75, 0.9, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5};  // absent channels keep their own
        for (int ch = 0; ch < CTestZorView::kChannels; ++ch) QCOMPARE(m_doc->m_dControlVolt[ch], expected[ch]);

        QTemporaryDir folder;
        const QString file = folder.filePath("run.kelzord");
        QCOMPARE(zor::SaveRecordFile(*m_doc, file), zor::RecordFileStatus::Ok);
        CTestZorDoc opened(CTestZorDoc::IntervalProfile::Untouched);
        QCOMPARE(zor::LoadRecordFile(opened, file), zor::RecordFileStatus::Ok);
        for (int ch = 0; ch < CTestZorView::kChannels; ++ch) QCOMPARE(opened.m_dControlVolt[ch], expected[ch]);
    }

    void rangeListAndLedBoxesReachTheDevices() {
        Click("btnDetect");
        auto* list = Control<QComboBox>(*m_view, "cbRange1");
        list->setFocus();
        for (int step = 0; step < 3; ++step) QTest::keyClick(list, Qt::Key_Down);  // x1 to x1000
        QCOMPARE(list->currentText(), QString("x1000"));
        for (PdaRangePorts port : {PdaRangePort0, PdaRangePort1, PdaRangePort2}) {
            int range = 0;
            QCOMPARE(m_pda->GetRange(0, port, &range), Status_Success);
            QCOMPARE(range, 4);
        }

        for (int ch : {0, 1, 4}) {
            auto* box = Control<QCheckBox>(*m_view, Numbered("chkLed", ch + 1));
            for (int click = 0; click < 2; ++click) {
                QTest::mouseClick(box, Qt::LeftButton);
                bool lit = false;
                if (ch < 4) {
                    lit = m_zor->GetZorLED(ch) != 0;
                } else {
                    KelLedStatus led = LedOff;
                    QCOMPARE(m_pda->GetLed(ch - 4, PdaLed1, &led), Status_Success);
                    lit = led == LedOn;
                }
                QCOMPARE(lit, box->isChecked());
            }
        }
    }

    // The reference button is hidden but works: each present channel's reading by the reference rules.
    void referenceReadingsFillTheLabels() {
        Click("btnDetect");
        QTest::qWait(150);  // the board queues a record every 100 ms
        m_view->OnBnClickedGet();
        QCOMPARE(Text<QPushButton>("btnGet"), QString("Get"));
        QCOMPARE(m_view->m_dReference[0], 12.34);
        QCOMPARE(m_view->m_dReference[2], 0.0);
        QCOMPARE(m_view->m_dReference[4], 2.5);
        QCOMPARE(Text<QLabel>("stOutput1"), QString("12.34 uA"));
        QCOMPARE(Text<QLabel>("stOutput2"), QString("0.500 uA"));
        QCOMPARE(Text<QLabel>("stOutput3"), QString());
        QCOMPARE(Text<QLabel>("stOutput5"), QString("2.500 uA"));
    }

    void labelClicksShowTheChannelsDevice() {
        Click("btnDetect");
        ModalAnswerer answerer;
        QTest::mouseClick(Control<QLabel>(*m_view, "stOutput1"), Qt::LeftButton);
        QTest::mouseClick(Control<QLabel>(*m_view, "stOutput5"), Qt::LeftButton);
        QCOMPARE(answerer.boxes.size(), std::size_t{2});
        QCOMPARE(answerer.boxes[0].text, QString("ZOR-M100 1.00 R-PMT M0001"));
        QCOMPARE(answerer.boxes[1].text, QString("シリアル: \"A0001\", ファームウェア: 1.32.3\n"));
        for (const SeenBox& box : answerer.boxes) {
            QCOMPARE(box.title, QString("ZORT"));
            QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        }
    }

    // A board's serial is the device's text: markup in it is shown as it is, never followed (an <img> would
    // load a local file into the box, an <h1> would change its layout).
    void deviceTextsAreShownAsPlainText() {
        Click("btnDetect");
        const char* const serials[] = {"<img src=/some/file.png>", "<h1>A0001</h1>"};
        ModalAnswerer answerer;
        for (const char* serial : serials) {
            QCOMPARE(m_pda->SetSerial(0, const_cast<char*>(serial)), Status_Success);
            QTest::mouseClick(Control<QLabel>(*m_view, "stOutput5"), Qt::LeftButton);
        }
        QCOMPARE(m_pda->SetSerial(0, const_cast<char*>("A0001")), Status_Success);
        QCOMPARE(answerer.boxes.size(), std::size_t{2});
        for (std::size_t k = 0; k < answerer.boxes.size(); ++k) {
            QCOMPARE(answerer.boxes[k].text, QString("シリアル: \"%1\", ファームウェア: 1.32.3\n").arg(serials[k]));
            QCOMPARE(answerer.boxes[k].format, Qt::PlainText);
        }
    }

    void fullRecordKeepsItsCountAndSaysSoOncePerRun() {
        Click("btnDetect");
        TypeInterval("0.1");
        m_doc->m_nCount = CTestZorDoc::kMaxPoints;
        QSignalSpy notices(m_view.get(), &CTestZorView::StatusText);
        Click("btnStart");
        QTRY_COMPARE_WITH_TIMEOUT(Text<QLabel>("stOutput1"), QString("12.34 uA"), 5000);
        QTest::qWait(250);
        Click("btnStart");
        QCOMPARE(m_doc->m_nCount, CTestZorDoc::kMaxPoints);
        // A loaded machine may also make the run fall behind, which has its own notice.
        const auto full = std::count_if(notices.begin(), notices.end(), [](const QList<QVariant>& notice) {
            return notice.at(0).toString() == CTestZorView::RecordFullText();
        });
        QCOMPARE(full, 1);
    }

    void japaneseBoxesAndTexts() {
        auto& app = static_cast<QApplication&>(*QCoreApplication::instance());
        zor::InstallTranslators(app, QLocale(QLocale::Japanese, QLocale::Japan));
        MakeForm();
        Click("btnDetect");
        QCOMPARE(Text<QPushButton>("btnDetect"), QString("解除"));
        QTest::qWait(150);
        m_view->OnBnClickedGet();
        QCOMPARE(Text<QLabel>("stOutput1"), QString("12.34 μA"));

        ModalAnswerer answerer;
        Control<QLineEdit>(*m_view, "edVolt1")->setText("abc");
        Click("btnSet1");
        TypeInterval("0");
        Click("btnStart");
        QTest::mouseClick(Control<QLabel>(*m_view, "stOutput5"), Qt::LeftButton);
        const QString csvFailure = CTestZorView::CsvCreateFailedText("x.csv");
        const QString fallingBehind = CTestZorView::FallingBehindText();
        zor::InstallTranslators(app, QLocale(QLocale::English, QLocale::UnitedStates));

        QCOMPARE(answerer.boxes.size(), std::size_t{3});
        QCOMPARE(answerer.boxes[0].title, QString("入力エラー"));
        QCOMPARE(answerer.boxes[0].text, QString("設定範囲 0.5～1.0"));
        QCOMPARE(answerer.boxes[1].title, QString("入力エラー"));
        QCOMPARE(answerer.boxes[1].text, QString("設定範囲 0.1～999"));
        QCOMPARE(answerer.boxes[2].text, QString("シリアル: \"A0001\", ファームウェア: 1.32.3\n"));
        QCOMPARE(csvFailure, QString("ファイル x.csv を作成できませんでした。"));
        QCOMPARE(fallingBehind, QString("測定が 100 ms の周期に遅れています。デバイスの応答がそれより遅いためです。"));
    }

private:
    template <typename T>
    QString Text(const char* control) const {
        return Control<T>(*m_view, control)->text();
    }

    void TypeInterval(const QString& text) {
        auto* edit = Control<QLineEdit>(*m_view, "edInterval");
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
};

QTEST_MAIN(MeasuringFormTest)
#include "MeasuringFormTest.moc"
