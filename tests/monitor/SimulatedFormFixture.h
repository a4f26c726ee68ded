// The form on the simulated bench, as the form tests build it: the program's device objects over the
// library, a record, the profile in a sandbox, and the form shown. A test class derives from it.
#ifndef ZOR_TESTS_SIMULATEDFORMFIXTURE_H
#define ZOR_TESTS_SIMULATEDFORMFIXTURE_H

#include <QPushButton>
#include <QtTest>

#include <memory>

#include "DeviceObjects.h"
#include "FormControls.h"
#include "PdaCtrlEx.h"
#include "ProfileSandbox.h"
#include "TestZorDoc.h"
#include "TestZorView.h"

class SimulatedFormFixture : public QObject {
protected:
    // The library takes its backend and bench from the environment at its first device call, so this
    // comes before any: once per test program.
    void UseBench(const char* benchFile) {
        qputenv("KEL_DEVICE_BACKEND", "sim");
        qputenv("KEL_SIM_BENCH", benchFile);
        m_zor = std::make_unique<KelDeviceCtrl::CZorCtrl>();
        m_pda = std::make_unique<CPdaCtrlEx>();
        m_devices.m_pZorCtrl = m_zor.get();
        m_devices.m_pPdaCtrl = m_pda.get();
    }

    void MakeForm() {
        DestroyForm();
        m_profile = std::make_unique<ProfileSandbox>();
        m_doc = std::make_unique<CTestZorDoc>();
        m_view = std::make_unique<CTestZorView>(*m_doc, m_devices);
        m_view->OnInitialUpdate();
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }

    void DestroyForm() {
        // The form closes modules when it goes, but not board ports.
        if (m_view && m_view->m_bDetected) Click("btnDetect");
        m_view.reset();
        m_doc.reset();
        m_profile.reset();
    }

    void Click(const char* button) { QTest::mouseClick(Control<QPushButton>(*m_view, button), Qt::LeftButton); }

    std::unique_ptr<KelDeviceCtrl::CZorCtrl> m_zor;
    std::unique_ptr<CPdaCtrlEx> m_pda;
    zor::DeviceObjects m_devices;
    std::unique_ptr<ProfileSandbox> m_profile;
    std::unique_ptr<CTestZorDoc> m_doc;
    std::unique_ptr<CTestZorView> m_view;
};

#endif  // ZOR_TESTS_SIMULATEDFORMFIXTURE_H
