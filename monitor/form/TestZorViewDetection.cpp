// Detection and release: the core finds and closes the devices; the form fills the found channels'
// controls and derives the enabled rows from the flags.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "TestZorView.h"

zor::FormDevices* CTestZorView::Devices() {
    if (m_devices.m_pZorCtrl == nullptr || m_devices.m_pPdaCtrl == nullptr) return nullptr;
    if (!m_pFormDevices || !m_pFormDevices->MadeFor(m_devices)) {
        m_pFormDevices = std::make_unique<zor::FormDevices>(m_devices, *this, m_doc);
    }
    // A run keeps the journal it started with.
    if (!m_bRunning) m_pFormDevices->cycle.SetRunLog(m_devices.m_pRunLog);
    return m_pFormDevices.get();
}

void CTestZorView::OnBnClickedDetect() {
    if (zor::FormDevices* devices = Devices()) {
        if (!m_bDetected) {
            ShowDetectedChannels(zor::DetectChannels(*this, devices->modules, devices->boards));
            // The form looks as before when nothing is found; the status bar says so and where to look.
            emit StatusText(m_bDetected ? QString() : NothingFoundText());
        } else {
            // The labels, edits, boxes and lists keep what they show; they are only disabled.
            zor::ReleaseChannels(*this, devices->modules, devices->boards);
        }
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
