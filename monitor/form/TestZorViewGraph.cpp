// The graph and what resets or rescales it: drawing, the limits, Clear, the interval edit, and the
// warning backgrounds of the reading labels.
#include <QLineEdit>

#include "ClassicNumber.h"
#include "GraphScene.h"
#include "GraphWidget.h"
#include "OutputLabelColour.h"
#include "PlainMessageBox.h"
#include "TestZorView.h"
#include "TestZorViewLabel.h"

namespace {

// Zero-based indexes into m_crChannel: a warning background borrows the graph colour of the second
// or third channel.
constexpr int kWarningRedChannel = 1;
constexpr int kWarningGreenChannel = 2;

// The lowest byte is red, then green, then blue, so 0x0000FF gives (255, 0, 0) and 0xFF0000 gives
// pure blue.
QColor ColourOf(std::uint32_t colorref) {
    return QColor(static_cast<int>(colorref & 0xFF), static_cast<int>((colorref >> 8) & 0xFF),
                  static_cast<int>((colorref >> 16) & 0xFF));
}

double ParseEdit(const QLineEdit* edit) { return zor::ParseClassicDouble(edit->text().toStdString()); }

}  // namespace

// Gathers the form's and the record's current state anew for each draw; which channels count as
// present comes from RecordChannels(), not directly from the detection flags.
zor::GraphScene CTestZorView::GraphSceneNow() const {
    zor::GraphScene scene;
    scene.width = m_stGraph->width();
    scene.height = m_stGraph->height();
    scene.currentMode = m_bCurrentMode != 0;
    scene.upper = m_doc.m_dUpper;
    scene.lower = m_doc.m_dLower;
    scene.magnification = m_dMagnification;
    scene.count = m_doc.m_nCount;
    scene.elapsed = m_dElapsed;
    for (int ch = 0; ch < kChannels; ++ch) {
        scene.reference[ch] = m_dReference[ch];
        scene.present[ch] = RecordChannels()[ch] != 0;
        scene.values[ch] = m_doc.m_dValue[ch];
        scene.colour[ch] = m_crChannel[ch];
    }
    return scene;
}

void CTestZorView::DrawGraph() { m_stGraph->Draw(GraphSceneNow()); }

void CTestZorView::DrawGraphOfAppendedPoints() { m_stGraph->DrawAppended(GraphSceneNow()); }

// ShowTick also calls this before drawing the appended points, so limits typed but not yet applied
// take effect at a run's first redraw. A NaN limit never equals itself, so it forces a full redraw
// on each call.
void CTestZorView::OnBnClickedUpdate() {
    const double upper = ParseEdit(m_edUpper);
    const double lower = ParseEdit(m_edLower);
    // != also counts a limit that is not a number as changed.
    if (upper != m_doc.m_dUpper || lower != m_doc.m_dLower) {
        m_doc.m_dUpper = upper;
        m_doc.m_dLower = lower;
        DrawGraph();
    }
}

void CTestZorView::OnBnClickedClear() {
    if (zor::ExecMessageBox(QMessageBox::Warning, MessageBoxTitle(), LoadFormString(8),
                            QMessageBox::Ok | QMessageBox::Cancel, this) != QMessageBox::Ok) {
        return;
    }
    // Called while m_nCount and m_dElapsed still describe the old record; OnEnChangeInterval makes
    // its journal call after zeroing them.
    JournalRecordCleared();
    ForgetRestoredChannels();
    m_doc.m_nCount = 0;
    m_dElapsed = 0.0;
    DrawGraph();
}

// Empties the record as Clear does, but without asking first.
void CTestZorView::OnEnChangeInterval() {
    ForgetRestoredChannels();
    m_doc.m_nCount = 0;
    m_dElapsed = 0.0;
    JournalRecordEmptied();
    DrawGraph();
}

void CTestZorView::SetOutputText(int ch, const QString& text) {
    zor::OutputLabel* label = m_stOutput[ch];
    label->setText(text);
    // The warning is judged from m_doc, not from the text, so m_doc must be current before this
    // call; KeepTick finishes the tick before showing it.
    const zor::OutputWarning warning = zor::OutputLabelWarning(ch, m_doc, m_devices.m_pPdaCtrl);
    if (warning == zor::OutputWarning::None) {
        label->setAutoFillBackground(false);
        label->setPalette(QPalette());
        return;
    }
    QPalette palette = label->palette();
    const int colourChannel = warning == zor::OutputWarning::Red ? kWarningRedChannel : kWarningGreenChannel;
    palette.setColor(QPalette::Window, ColourOf(m_crChannel[colourChannel]));
    label->setPalette(palette);
    // Without auto-fill the label would not paint the Window colour set above.
    label->setAutoFillBackground(true);
}
