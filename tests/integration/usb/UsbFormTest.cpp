// The monitor form over the real library and its default libusb backend, on the emulated bench: Detection,
// Start, ticks, Stop, as the operator runs them. The tick handler is called in step with the boards'
// clock instead of waiting for the timer, so every queue holds exactly one tick's records.
#include "EmulatedBench.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

#include "DeviceObjects.h"
#include "PdaCtrlEx.h"
#include "FormControls.h"
#include "ProfileSandbox.h"
#include "TestZorDoc.h"
#include "TestZorView.h"

class UsbFormTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        m_bench = &kel::test::usb::PlugFixedBench();
        m_devices.m_pZorCtrl = &m_zor;
        m_devices.m_pPdaCtrl = &m_pda;
        m_profile = std::make_unique<ProfileSandbox>();
        m_doc = std::make_unique<CTestZorDoc>();
        m_view = std::make_unique<CTestZorView>(*m_doc, m_devices);
        m_view->OnInitialUpdate();
    }

    void cleanupTestCase() {
        // The form closes modules when it goes, but not board ports.
        if (m_view->m_bDetected) Click("btnDetect");
        m_view.reset();
        m_doc.reset();
        m_profile.reset();
    }

    void detectMeasureAndStop() {
        Click("btnDetect");
        QCOMPARE(Control<QPushButton>(*m_view, "btnDetect")->text(), QString("Release"));
        const bool present[] = {true, true, false, false, true, true, false, false};
        for (int ch = 0; ch < CTestZorView::kChannels; ++ch) {
            QCOMPARE(m_view->m_bPresent[ch] != 0, present[ch]);
            QCOMPARE(Control<QLabel>(*m_view, Numbered("stOutput", ch + 1))->isEnabled(), present[ch]);
        }
        QCOMPARE(Control<QLineEdit>(*m_view, "edVolt1")->text(), QString("0.75"));
        QVERIFY(Control<QCheckBox>(*m_view, "chkLed1")->isChecked());
        QVERIFY(!Control<QCheckBox>(*m_view, "chkLed2")->isChecked());
        QCOMPARE(Control<QComboBox>(*m_view, "cbRange1")->currentIndex(), 2);
        QCOMPARE(Control<QComboBox>(*m_view, "cbRange2")->currentIndex(), 0);  // unset range became x1

        auto* interval = Control<QLineEdit>(*m_view, "edInterval");
        interval->setFocus();
        interval->selectAll();
        QTest::keyClick(interval, Qt::Key_Delete);
        QTest::keyClicks(interval, "0.2");
        Click("btnStart");
        QCOMPARE(Control<QPushButton>(*m_view, "btnStart")->text(), QString("Stop"));
        for (int tick = 0; tick < 6; ++tick) Tick();
        Click("btnStart");
        Tick();  // the tick armed before Stop still arrives and stores nothing
        QCOMPARE(Control<QPushButton>(*m_view, "btnStart")->text(), QString("Start"));

        const char* const labels[] = {"12.34 uA", "0.500 uA", "", "", "2.500 uA", "40.0 nA", "", ""};
        for (int ch = 0; ch < CTestZorView::kChannels; ++ch) {
            QCOMPARE(Control<QLabel>(*m_view, Numbered("stOutput", ch + 1))->text(), QString(labels[ch]));
        }
        QCOMPARE(m_doc->m_nCount, 3);
        const double values[] = {12.34, 0.5, 0.0, 0.0, 2.5, 0.04};
        for (int point = 0; point < 3; ++point) {
            for (int ch : {0, 1, 4, 5}) {
                QCOMPARE(m_doc->m_dValue[ch][point], values[ch]);
                QCOMPARE(m_doc->m_dTime[ch][point], 0.2 * point);
            }
        }
    }

private:
    // Presses without a trip through the event loop, which could run the armed timer out of step.
    void Click(const char* button) { Control<QPushButton>(*m_view, button)->click(); }

    // The reading goes through the device thread; the tick is over once the form has taken it back.
    void Tick() {
        m_bench->AdvanceTick();
        m_view->OnTimer(CTestZorView::kAcquisitionTimer);
        m_view->DrainDevices();
    }

    kel::test::usb::EmulatedBench* m_bench = nullptr;
    KelDeviceCtrl::CZorCtrl m_zor;
    CPdaCtrlEx m_pda;
    zor::DeviceObjects m_devices;
    std::unique_ptr<ProfileSandbox> m_profile;
    std::unique_ptr<CTestZorDoc> m_doc;
    std::unique_ptr<CTestZorView> m_view;
};

QTEST_MAIN(UsbFormTest)
#include "UsbFormTest.moc"
