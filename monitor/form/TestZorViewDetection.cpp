// Detection and release: the core finds and closes the devices on the device thread; the form fills the
// found channels' controls and derives the enabled rows from the flags.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "DeviceBackend.h"
#include "TestZorView.h"

void CTestZorView::OnBnClickedDetect() {
    zor::FormDevices* devices = Devices();
    if (devices != nullptr) {
        // One detection or release at a time; Start waits for its outcome too.
        if (m_bDetecting) return;
        m_bDetecting = true;
        m_btnDetect->setEnabled(false);
        m_btnStart->setEnabled(false);
        // The device thread works on a copy of the flags, which the form takes over once it is done.
        struct Outcome {
            zor::MonitorState flags;
            zor::DetectionResult found;
        };
        auto outcome = std::make_shared<Outcome>();
        outcome->flags = *this;
        const bool detecting = !m_bDetected;
        const bool done = AwaitDevices(-1, [devices, outcome, detecting] {
            if (detecting) {
                outcome->found = zor::DetectChannels(outcome->flags, devices->modules, devices->boards);
            } else {
                zor::ReleaseChannels(outcome->flags, devices->modules, devices->boards);
            }
        });
        if (!done) return;
        m_bDetecting = false;
        m_btnDetect->setEnabled(true);
        std::copy(std::begin(outcome->flags.m_bPresent), std::end(outcome->flags.m_bPresent), std::begin(m_bPresent));
        m_bDetected = outcome->flags.m_bDetected;
        if (detecting) {
            ShowDetectedChannels(outcome->found);
            // The form looks as before when nothing is found; the status bar says so and where to look.
            emit StatusText(m_bDetected ? QString() : NothingFoundText());
            if (m_bDetected) {
                bool present[kChannels];
                for (int ch = 0; ch < kChannels; ++ch) present[ch] = m_bPresent[ch] != 0;
                emit StatusNote(DetectedText(present, zor::SimulatedBenchInUse()));
            }
        }
        // After a release the labels, edits, boxes and lists keep what they show; they are only disabled.
    }
    ApplyDetectionState();
}

void CTestZorView::ShowDetectedChannels(const zor::DetectionResult& found) {
    for (int ch = 0; ch < kChannels; ++ch) {
        if (!m_bPresent[ch]) continue;
        const zor::DetectedChannel& shown = found.channel[ch];
        m_edVolt[ch]->setText(QString::fromStdString(shown.voltText));
        m_chkLed[ch]->setChecked(shown.ledChecked);
        if (ch >= zor::kModuleChannels) m_cbRange[ch - zor::kModuleChannels]->setCurrentIndex(shown.rangeSelection);
    }
}
