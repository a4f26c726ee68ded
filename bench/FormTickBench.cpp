// One whole tick as the form does it, offscreen: the form's timer handler has the device thread read the
// eight channels of the library's simulated bench (four modules, four board ports; the fake devices answer in process), averages
// and stores a point, sets the eight reading labels, runs the limits' Update and redraws the graph, and
// Qt then repaints what changed. Measured with the record near empty (N = 1,000) and at its capacity (the
// last 200 points up to 1,000,000), interleaved in rounds (RoundReport.h). The module exchange's 1 ms
// pause is a sleep; the CPU time leaves it out, the wall-clock time has it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "DeviceObjects.h"
#include "PdaCtrlEx.h"
#include "RoundReport.h"
#include "TestZorDoc.h"
#include "TestZorView.h"

namespace {

constexpr int kTicks = 200;

// The form on the simulated bench, detected, interval 0.1 s (a point at every tick). Made once and never
// destroyed: the record's destructor would write the operator's profile.
struct Form {
    KelDeviceCtrl::CZorCtrl modules;
    CPdaCtrlEx boards;
    zor::DeviceObjects devices{&modules, &boards};
    CTestZorDoc* doc = new CTestZorDoc;
    CTestZorView* view = new CTestZorView(*doc, devices);

    Form() {
        view->resize(900, 600);
        view->show();
        view->OnInitialUpdate();
        view->OnBnClickedDetect();
        view->findChild<QLineEdit*>(QStringLiteral("edInterval"))->setText(QStringLiteral("0.1"));
        for (int ch = 0; ch < CTestZorDoc::kChannels; ++ch) {
            for (int n = 0; n < CTestZorDoc::kMaxPoints; ++n) {
                doc->m_dValue[ch][n] = 1.0 + ch + 0.3 * std::sin(n * 0.01 + ch);
                doc->m_dTime[ch][n] = n * 0.1;
            }
        }
        doc->m_dUpper = 12.0;
        view->findChild<QLineEdit*>(QStringLiteral("edUpper"))->setText(QStringLiteral("12"));
        QCoreApplication::sendPostedEvents();
    }
};

Form& TheForm() {
    static Form* const form = new Form;
    return *form;
}

void BM_FormTick(benchmark::State& state) {
    Form& form = TheForm();
    int present = 0;
    for (int ch = 0; ch < CTestZorDoc::kChannels; ++ch) present += form.view->m_bPresent[ch] != 0;
    if (present != CTestZorDoc::kChannels) {
        state.SkipWithError("the simulated bench has fewer than eight channels");
        return;
    }
    form.doc->m_nCount = static_cast<int>(state.range(0)) - kTicks;
    form.view->DrawGraph();
    form.view->OnBnClickedStart();
    for (auto _ : state) {
        form.view->OnTimer(CTestZorView::kAcquisitionTimer);
        form.view->DrainDevices();  // the reading comes back from the device thread
        // The repaint Qt would run next; posted events only, so the re-armed timer never fires here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    }
    form.view->OnBnClickedStart();
    if (form.doc->m_nCount != state.range(0)) state.SkipWithError("a tick stored no point");
}
BENCHMARK(BM_FormTick)->Arg(1000)->Arg(CTestZorDoc::kMaxPoints)->Iterations(kTicks)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Before the first device call and before Qt reads the profile's place.
    setenv("KEL_DEVICE_BACKEND", "sim", 1);
    unsetenv("KEL_SIM_BENCH");
    QTemporaryDir profile;
    if (!profile.isValid()) return 1;
    qputenv("XDG_CONFIG_HOME", profile.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    using zor::bench::Ratio;
    const std::vector<Ratio> ratios = {
        {"form tick N=1,000,000 / N=1,000", "BM_FormTick/1000000", "BM_FormTick/1000", 2.0},
    };
    return zor::bench::RunRounds(argc, argv, ratios);
}
