// A real run on the simulated bench through the form and its timer, to measure how closely a run keeps to
// the clock: the points stored in a run of the given length against the number its interval promises.
// Not a Google Benchmark (a run takes minutes); scripts/drift.sh builds and runs it.
//
//   drift_run [seconds = 60] [interval = 0.1]
// Exits non-zero when the count is more than 2 points off.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "AcquisitionCycle.h"
#include "DeviceObjects.h"
#include "TestZorDoc.h"
#include "TestZorView.h"

namespace {

void Click(QWidget& form, const char* name) {
    if (auto* button = form.findChild<QPushButton*>(QLatin1String(name))) button->click();
}

}  // namespace

int main(int argc, char** argv) {
    // Before the first device call: the library takes its backend from the environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KEL_DEVICE_BACKEND", "sim");
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    const QString interval = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("0.1");
    const int ticksPerPoint = zor::TicksPerInterval(interval.toDouble());
    if (seconds <= 0 || ticksPerPoint < 1) {
        std::fprintf(stderr, "usage: drift_run [seconds > 0] [interval >= 0.1]\n");
        return 2;
    }
    // The run must not change the profile of whoever measures.
    QTemporaryDir profile;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, profile.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, profile.path());

    KelDeviceCtrl::CZorCtrl modules;
    CPdaCtrlEx boards;
    zor::DeviceObjects devices{&modules, &boards};
    const auto doc = std::make_unique<CTestZorDoc>();
    CTestZorView form(*doc, devices);
    form.OnInitialUpdate();
    form.show();
    QObject::connect(&form, &CTestZorView::StatusText,
                     [](const QString& text) { std::printf("status bar: %s\n", qPrintable(text)); });

    Click(form, "btnDetect");
    form.findChild<QLineEdit*>(QStringLiteral("edInterval"))->setText(interval);
    const auto start = std::chrono::steady_clock::now();
    Click(form, "btnStart");
    // Stopped half a tick after a step, so that the last promised tick cannot race the stop.
    const auto length = std::chrono::milliseconds(std::llround(seconds * 1000)) + std::chrono::milliseconds(50);
    QTimer::singleShot(length, Qt::PreciseTimer, &form, [&] {
        Click(form, "btnStart");
        app.quit();
    });
    app.exec();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    const long long ticks = length / std::chrono::milliseconds(zor::kTickMilliseconds);
    const long long expected = ticks / ticksPerPoint;
    const long long stored = doc->m_nCount;
    std::printf("run of %.3f s at interval %s: %lld points stored, %lld expected, %+lld\n", elapsed,
                qPrintable(interval), stored, expected, stored - expected);
    if (stored > 0) {
        std::printf("last time stamp %.2f s\n", doc->m_dTime[0][stored - 1]);
    }
    Click(form, "btnDetect");  // release the devices
    return std::llabs(stored - expected) <= 2 ? 0 : 1;
}
