// The monitor form on its own: the state after initialisation, the repeated initialisation, the interval
// edit's limit, the graph commands this form owns, and the reading labels' warning backgrounds.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "OutputLabelColour.h"
#include "FormControls.h"
#include "ProfileSandbox.h"
#include "TestZorDoc.h"
#include "TestZorView.h"

namespace {

// Texts come back in index order, so comparing the result with an expected list also catches wrong
// order and duplicate entries.
QStringList Items(const QComboBox* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
    return items;
}

// Answers the next modal message box with the given button.
void AnswerNextMessageBox(QMessageBox::StandardButton answer) {
    // Call this before the code that opens the box: a modal box blocks its caller, and the zero
    // timer fires inside the box's own event loop. With no message box active, the shot does
    // nothing. The box must offer the given button.
    QTimer::singleShot(0, [answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box != nullptr) box->button(answer)->click();
    });
}

}  // namespace

// Each test gets a new form over an empty set of device pointers. The form is initialised but not
// shown, and the tests mostly call its handlers directly and then look at the controls and the
// record.
class TestZorViewTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // The profile sandbox must stand before the form is built and initialised. The form works
        // on the record and device pointers held here, so a test can change either afterwards and
        // the form sees it.
        m_profile = std::make_unique<ProfileSandbox>();
        m_doc = std::make_unique<CTestZorDoc>();
        m_view = std::make_unique<CTestZorView>(*m_doc, m_devices);
        m_view->OnInitialUpdate();
    }
    void cleanup() {
        // The form goes first because it refers to the record and the devices.
        m_view.reset();
        m_doc.reset();
        // A test may have put a pointer to its own local board here; clearing it keeps it out of
        // the next test's form.
        m_devices = {};
        m_profile.reset();
    }

    void startsUndetectedWithTheRecordsSettings() {
        const QWidget& form = *m_view;
        QCOMPARE(Control<QPushButton>(form, "btnDetect")->text(), QString("Detected"));
        QCOMPARE(Control<QLineEdit>(form, "edUpper")->text(), QString("1.00"));
        QCOMPARE(Control<QLineEdit>(form, "edLower")->text(), QString("0.00"));
        // The interval is padded to four characters, hence the leading blank; 10.0 fills the width
        // without one.
        QCOMPARE(Control<QLineEdit>(form, "edInterval")->text(), QString(" 1.0"));
        QVERIFY(!Control<QPushButton>(form, "btnStart")->isEnabled());
        QVERIFY(!Control<QPushButton>(form, "btnGet")->isEnabled());
        for (int ch = 0; ch < CTestZorView::kChannels; ++ch) {
            const int number = ch + 1;
            QCOMPARE(Control<QLineEdit>(form, Numbered("edVolt", number))->text(), QString("0.50"));
            QCOMPARE(Control<QLabel>(form, Numbered("stOutput", number))->text(), QString());
            QVERIFY(!Control<QLabel>(form, Numbered("stOutput", number))->isEnabled());
            QVERIFY(!Control<QCheckBox>(form, Numbered("chkLed", number))->isEnabled());
            // Channels 0 to 3 have a voltage edit and a Set button. From channel 4 on these are
            // hidden, though the edit still holds its text. isHidden is used since isVisible would
            // be false for any control of a form not yet shown.
            const bool board = ch >= 4;
            QCOMPARE(Control<QLineEdit>(form, Numbered("edVolt", number))->isHidden(), board);
            QCOMPARE(Control<QPushButton>(form, Numbered("btnSet", number))->isHidden(), board);
        }
        for (const char* hidden : {"grpSelection", "btnCurrent", "grpMagnification", "cbMagnification",
                                   "grpReference", "btnGet"}) {
            QVERIFY2(Control<QWidget>(form, hidden)->isHidden(), hidden);
        }
        QCOMPARE(m_view->m_bCurrentMode, 1);
        QCOMPARE(Control<QLabel>(form, "stUnit")->text(), QString("[uA]"));
        QCOMPARE(Control<QPushButton>(form, "btnCurrent")->text(), QString("variable"));
        QCOMPARE(m_view->m_dMagnification, 2.0);
    }

    void listsHoldTheirTextsAndRepeatedInitialisationRestoresThem() {
        const QStringList ranges{"x1", "x10", "x100", "x1000", "x10000"};
        auto* magnification = Control<QComboBox>(*m_view, "cbMagnification");
        // The first pass checks the initialisation done by init, then disturbs the form; the
        // second checks that the repeated one restored it. Lists filled again without being
        // emptied would show ten ranges instead of five.
        for (int pass = 0; pass < 2; ++pass) {
            for (int port = 1; port <= 4; ++port) {
                auto* list = Control<QComboBox>(*m_view, Numbered("cbRange", port));
                QCOMPARE(Items(list), ranges);
                // No range is selected at first; index 2 is chosen next so that the second pass
                // can see the selection dropped.
                QCOMPARE(list->currentIndex(), -1);
                list->setCurrentIndex(2);
            }
            QCOMPARE(Items(magnification), QStringList({"2", "5", "10", "100"}));
            QCOMPARE(magnification->currentText(), QString("2"));
            QCOMPARE(m_view->m_bCurrentMode, 1);
            // Disturb what the next initialisation must restore.
            magnification->setCurrentIndex(3);
            m_view->OnCbnSelchangeMagnification();
            QCOMPARE(m_view->m_dMagnification, 100.0);
            // This toggles the mode from 1 to 0, and the unit label follows.
            m_view->OnBnClickedCurrent();
            QCOMPARE(m_view->m_bCurrentMode, 0);
            QCOMPARE(Control<QLabel>(*m_view, "stUnit")->text(), QString("[magnification]"));
            m_view->OnInitialUpdate();
        }
    }

    void initialisationShowsAnOpenedRecordWithoutPoints() {
        m_doc->m_dUpper = 25.5;
        m_doc->m_dLower = -2.0;
        m_doc->m_dInterval = 10.0;
        m_doc->m_dControlVolt[2] = 0.75;
        m_doc->m_nCount = 12;
        m_view->m_dElapsed = 12.0;
        m_view->OnInitialUpdate();
        QCOMPARE(Control<QLineEdit>(*m_view, "edUpper")->text(), QString("25.50"));
        QCOMPARE(Control<QLineEdit>(*m_view, "edLower")->text(), QString("-2.00"));
        QCOMPARE(Control<QLineEdit>(*m_view, "edInterval")->text(), QString("10.0"));
        QCOMPARE(Control<QLineEdit>(*m_view, "edVolt3")->text(), QString("0.75"));
        QCOMPARE(m_doc->m_nCount, 0);
        QCOMPARE(m_view->m_dElapsed, 0.0);
        // The same interval text again still empties the record.
        m_doc->m_nCount = 5;
        // Setting a line edit to the text it already holds emits no textChanged, so initialisation
        // cannot leave the emptying to that signal.
        m_view->OnInitialUpdate();
        QCOMPARE(m_doc->m_nCount, 0);
    }

    void intervalEditTakesThreeTypedCharactersAndEmptiesTheRecord() {
        auto* interval = Control<QLineEdit>(*m_view, "edInterval");
        m_doc->m_nCount = 7;
        interval->setFocus();
        // The cursor goes to the end with nothing selected; a selection would be replaced by the
        // key and make room for it.
        interval->end(false);
        QTest::keyClick(interval, Qt::Key_5);
        QCOMPARE(interval->text(), QString(" 1.0"));  // four characters already: nothing more goes in
        QCOMPARE(m_doc->m_nCount, 7);
        // Here the text does change, and that empties the record; the refused key above left all 7
        // points.
        interval->clear();
        QCOMPARE(m_doc->m_nCount, 0);
        // The limit of three applies to typing: the form itself puts in four characters, as in "
        // 1.0".
        QTest::keyClicks(interval, "1234");
        QCOMPARE(interval->text(), QString("123"));
    }

    void updateTakesChangedLimitsOnly() {
        auto* upper = Control<QLineEdit>(*m_view, "edUpper");
        auto* lower = Control<QLineEdit>(*m_view, "edLower");
        // The number is read past leading blanks and ends at the unit, giving 2.5.
        upper->setText("  2.5 uA");
        lower->setText("no number");
        m_view->OnBnClickedUpdate();
        QCOMPARE(m_doc->m_dUpper, 2.5);
        QCOMPARE(m_doc->m_dLower, 0.0);
        QCOMPARE(upper->text(), QString("  2.5 uA"));  // the edits are not rewritten
    }

    void clearAsksFirst() {
        m_doc->m_nCount = 4;
        m_view->m_dElapsed = 4.0;
        AnswerNextMessageBox(QMessageBox::Cancel);
        m_view->OnBnClickedClear();
        QCOMPARE(m_doc->m_nCount, 4);
        AnswerNextMessageBox(QMessageBox::Ok);
        m_view->OnBnClickedClear();
        QCOMPARE(m_doc->m_nCount, 0);
        QCOMPARE(m_view->m_dElapsed, 0.0);
    }

    void swatchesShowTheChannelColours() {
        const QColor expected[] = {{0, 0, 255},   {255, 0, 0},   {0, 255, 0},     {128, 0, 255},
                                   {255, 128, 0}, {255, 255, 0}, {255, 128, 255}, {147, 71, 71}};
        for (int ch = 0; ch < CTestZorView::kChannels; ++ch) {
            const QImage swatch = Control<QLabel>(*m_view, Numbered("stSwatch", ch + 1))->pixmap().toImage();
            QCOMPARE(swatch.size(), QSize(10, 10));
            // The centre pixel is compared, so a border round the swatch would not matter.
            QCOMPARE(swatch.pixelColor(5, 5), expected[ch]);
        }
    }

    void controlsSitAtTheirTemplatePlaces_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        // x px = round(x dlu * 1.75), y px = round(y dlu * 1.875)
        QTest::newRow("Detection 115,8 35x15") << "btnDetect" << QRect(201, 15, 61, 28);
        QTest::newRow("graph 24,43 297x216") << "stGraph" << QRect(42, 81, 520, 405);
        QTest::newRow("interval 420,24 36x13") << "edInterval" << QRect(735, 45, 63, 24);
        // Halves round up: 354 * 1.75 = 619.5 gives 620, and 266 * 1.875 = 498.75 gives 499.
        QTest::newRow("output 8 at 354,266") << "stOutput8" << QRect(620, 499, 74, 26);
        QTest::newRow("Set 4 at 439,183") << "btnSet4" << QRect(768, 343, 46, 23);
        QTest::newRow("range 4 at 402,268") << "cbRange4" << QRect(704, 503, 74, 23);
    }
    void controlsSitAtTheirTemplatePlaces() {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QCOMPARE(Control<QWidget>(*m_view, name)->geometry(), geometry);
    }

    void readingLabelWarnsFromTheNewestStoredPointAndTheBoardFlags() {
        CPdaCtrlEx board;
        m_devices.m_pPdaCtrl = &board;
        auto background = [this](int ch) {
            const auto* label = Control<QLabel>(*m_view, Numbered("stOutput", ch + 1));
            // Without auto fill the label has no warning background, reported as an invalid colour
            // that equals QColor().
            return label->autoFillBackground() ? label->palette().color(QPalette::Window) : QColor();
        };
        const QColor red(255, 0, 0);
        const QColor green(0, 255, 0);

        m_doc->m_dValue[0][0] = 10.01;
        m_doc->m_dValue[0][1] = 10.0;  // exactly the limit: no warning
        m_doc->m_dValue[0][2] = 99.0;  // not stored yet: must not count
        // With one point stored the newest is index 0, 10.01, above the limit of 10. With two it
        // is index 1, exactly 10.0, and the red must go again.
        m_doc->m_nCount = 1;
        m_view->SetOutputText(0, "10.01 uA");
        QCOMPARE(Control<QLabel>(*m_view, "stOutput1")->text(), QString("10.01 uA"));
        QCOMPARE(background(0), red);
        m_doc->m_nCount = 2;
        m_view->SetOutputText(0, "10.00 uA");
        QCOMPARE(background(0), QColor());

        // Board flags count from channel 4, so channel 5 looks at flag 1.
        board.m_bQueueFlagA[1] = true;
        m_view->SetOutputText(5, "1.000 uA");
        QCOMPARE(background(5), red);
        // Flag A is still set, so green shows that flag B takes precedence.
        board.m_bQueueFlagB[1] = true;
        m_view->SetOutputText(5, "1.000 uA");
        QCOMPARE(background(5), green);
        // Without a board there is no warning, whatever the flags were.
        m_devices.m_pPdaCtrl = nullptr;
        m_view->SetOutputText(5, "1.000 uA");
        QCOMPARE(background(5), QColor());
    }

    void noPointStoredMeansNoModuleWarning() {
        m_doc->m_dValue[1][0] = 20.0;
        // The value of 20.0 is over the limit but not stored; an empty record has no newest index
        // to read.
        m_doc->m_nCount = 0;
        QCOMPARE(zor::OutputLabelWarning(1, *m_doc, nullptr), zor::OutputWarning::None);
        // A full record is the upper edge: the newest point is the last slot, kMaxPoints - 1.
        m_doc->m_nCount = CTestZorDoc::kMaxPoints;
        m_doc->m_dValue[1][CTestZorDoc::kMaxPoints - 1] = 20.0;
        QCOMPARE(zor::OutputLabelWarning(1, *m_doc, nullptr), zor::OutputWarning::Red);
    }

private:
    // Members are destroyed in reverse order, so here too the form goes before the record, the
    // devices and the sandbox.
    std::unique_ptr<ProfileSandbox> m_profile;
    zor::DeviceObjects m_devices;
    std::unique_ptr<CTestZorDoc> m_doc;
    std::unique_ptr<CTestZorView> m_view;
};

QTEST_MAIN(TestZorViewTest)
#include "TestZorViewTest.moc"
