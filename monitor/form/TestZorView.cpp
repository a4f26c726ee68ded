// The form's construction, control binding, initialisation and destruction, and the two small operations
// the initialisation relies on: the detection-dependent enabled states and the graph-mode toggle.
#include "TestZorView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPen>
#include <QPixmap>
#include <QPushButton>
#include <QValidator>

#include "ChannelColours.h"
#include "ClassicNumber.h"
#include "GraphWidget.h"
#include "OutputControls.h"
#include "TestZorViewLabel.h"
#include "ui_TestZorView.h"

namespace {

using Form = Ui::TestZorViewForm;
using Handler = void (CTestZorView::*)();

using zor::kChannelColour;
// The legend swatches show the trace colours, except that ch 7's is a lighter brown than its pen.
constexpr std::uint32_t kSwatchColour[CTestZorView::kChannels] = {
    0xFF0000, 0x0000FF, 0x00FF00, 0xFF0080, 0x0080FF, 0x00FFFF, 0xFF80FF, 0x474793,
};
constexpr int kSwatchPixels = 10;

constexpr const char* kMagnificationTexts[] = {"2", "5", "10", "100"};
constexpr double kStartMagnification = 2.0;
constexpr int kIntervalMaxChars = 3;

zor::OutputLabel* Form::*const kOutputControls[] = {&Form::stOutput1, &Form::stOutput2, &Form::stOutput3,
                                                     &Form::stOutput4, &Form::stOutput5, &Form::stOutput6,
                                                     &Form::stOutput7, &Form::stOutput8};
QCheckBox* Form::*const kLedControls[] = {&Form::chkLed1, &Form::chkLed2, &Form::chkLed3, &Form::chkLed4,
                                          &Form::chkLed5, &Form::chkLed6, &Form::chkLed7, &Form::chkLed8};
QPushButton* Form::*const kSetControls[] = {&Form::btnSet1, &Form::btnSet2, &Form::btnSet3, &Form::btnSet4,
                                            &Form::btnSet5, &Form::btnSet6, &Form::btnSet7, &Form::btnSet8};
QLineEdit* Form::*const kVoltControls[] = {&Form::edVolt1, &Form::edVolt2, &Form::edVolt3, &Form::edVolt4,
                                           &Form::edVolt5, &Form::edVolt6, &Form::edVolt7, &Form::edVolt8};
QLabel* Form::*const kSwatchControls[] = {&Form::stSwatch1, &Form::stSwatch2, &Form::stSwatch3, &Form::stSwatch4,
                                          &Form::stSwatch5, &Form::stSwatch6, &Form::stSwatch7, &Form::stSwatch8};
QComboBox* Form::*const kRangeControls[] = {&Form::cbRange1, &Form::cbRange2, &Form::cbRange3, &Form::cbRange4};

constexpr Handler kOutputHandlers[] = {
    &CTestZorView::OnStnClickedOutput1, &CTestZorView::OnStnClickedOutput2, &CTestZorView::OnStnClickedOutput3,
    &CTestZorView::OnStnClickedOutput4, &CTestZorView::OnStnClickedOutput5, &CTestZorView::OnStnClickedOutput6,
    &CTestZorView::OnStnClickedOutput7, &CTestZorView::OnStnClickedOutput8,
};
constexpr Handler kLedHandlers[] = {
    &CTestZorView::OnBnClickedLed1, &CTestZorView::OnBnClickedLed2, &CTestZorView::OnBnClickedLed3,
    &CTestZorView::OnBnClickedLed4, &CTestZorView::OnBnClickedLed5, &CTestZorView::OnBnClickedLed6,
    &CTestZorView::OnBnClickedLed7, &CTestZorView::OnBnClickedLed8,
};
constexpr Handler kSetHandlers[] = {
    &CTestZorView::OnBnClickedSet1, &CTestZorView::OnBnClickedSet2, &CTestZorView::OnBnClickedSet3,
    &CTestZorView::OnBnClickedSet4, &CTestZorView::OnBnClickedSet5, &CTestZorView::OnBnClickedSet6,
    &CTestZorView::OnBnClickedSet7, &CTestZorView::OnBnClickedSet8,
};
constexpr Handler kRangeHandlers[] = {
    &CTestZorView::OnCbnSelchangeRange1, &CTestZorView::OnCbnSelchangeRange2,
    &CTestZorView::OnCbnSelchangeRange3, &CTestZorView::OnCbnSelchangeRange4,
};

// The controls the template creates without the visible style; nothing in the program shows them.
constexpr const char* kHiddenControls[] = {"grpSelection", "btnCurrent",   "grpMagnification",
                                           "cbMagnification", "grpReference", "btnGet"};

// Where the Japanese template places a control differently, in dialog units (-1: as in the English one).
struct JapanesePlace {
    const char* control;
    int x, y, width, height;
};
const JapanesePlace kJapanesePlaces[] = {
    {"btnDetect", -1, -1, 28, -1},
    {"stIntervalTitle", -1, -1, 45, -1},
    {"grpGraph", -1, -1, 71, -1},
    {"stUpper", -1, -1, 17, -1},
    {"stLower", -1, -1, 17, -1},
    {"edUpper", 419, -1, -1, -1},
    {"edLower", 419, -1, -1, -1},
    {"btnUpdate", 411, -1, -1, -1},
    {"stAxisTitle", 13, 119, 9, 68},
    {"stSeconds", 295, 261, 25, 12},
    {"stOutput8", 353, 265, -1, -1},
    {"stRange1", -1, -1, 17, -1},
    {"stRange2", -1, -1, 17, -1},
    {"stRange3", -1, -1, 17, -1},
    {"stRange4", -1, -1, 17, -1},
};

int DluToPixelsX(int dlu) { return static_cast<int>(dlu * 1.75 + 0.5); }
int DluToPixelsY(int dlu) { return static_cast<int>(dlu * 1.875 + 0.5); }

QColor ColourOf(std::uint32_t colorref) {
    return QColor(static_cast<int>(colorref & 0xFF), static_cast<int>((colorref >> 8) & 0xFF),
                  static_cast<int>((colorref >> 16) & 0xFF));
}

QString Fixed(double value, int precision, int width) {
    return QString::fromStdString(zor::FormatFixed(value, precision, width));
}

// The interval edit takes at most three typed characters; a longer text the program sets stays whole
// (QLineEdit's own maximum length would cut it). The validator refuses longer pastes into a valid text;
// the key filter refuses typing into a text that already has the program's longer value.
class TypedTextLimit : public QValidator {
public:
    TypedTextLimit(int maxChars, QLineEdit* edit) : QValidator(edit), m_maxChars(maxChars) {
        edit->setValidator(this);
        edit->installEventFilter(this);
    }
    State validate(QString& text, int&) const override { return text.size() <= m_maxChars ? Acceptable : Invalid; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->text().isEmpty() || !key->text().front().isPrint()) return false;
        const auto* edit = static_cast<QLineEdit*>(watched);
        return edit->text().size() - edit->selectedText().size() + key->text().size() > m_maxChars;
    }

private:
    int m_maxChars;
};

}  // namespace

CTestZorView::CTestZorView(CTestZorDoc& doc, const zor::DeviceObjects& devices, QWidget* parent)
    : QWidget(parent), m_doc(doc), m_devices(devices), m_ui(std::make_unique<Form>()) {
    m_ui->setupUi(this);
    m_dElapsed = 0.0;
    for (int ch = 0; ch < kChannels; ++ch) {
        m_bPresent[ch] = 0;
        m_crChannel[ch] = kChannelColour[ch];
        m_pChannelPen[ch] = std::make_unique<QPen>(ColourOf(m_crChannel[ch]), 1, Qt::SolidLine);
        m_dReference[ch] = 0.0;
    }
    m_bDetected = 0;
    m_bRunning = 0;
    m_bCurrentMode = 0;
    m_dMagnification = kStartMagnification;

    m_timerAcquisition.setSingleShot(true);
    m_timerFirstPaint.setSingleShot(true);
    connect(&m_timerAcquisition, &QTimer::timeout, this, [this] { OnTimer(kAcquisitionTimer); });
    connect(&m_timerFirstPaint, &QTimer::timeout, this, [this] { OnTimer(kFirstPaintTimer); });
    m_timerReadDeadline.setSingleShot(true);
    m_timerReadDeadline.setTimerType(Qt::PreciseTimer);
    connect(&m_timerReadDeadline, &QTimer::timeout, this, [this] { TakeTickReadings(m_nOpenTick, m_nRunGeneration); });
    connect(this, &CTestZorView::StatusText, this, [this](const QString& text) { m_lastStatusText = text; });

    DoDataExchange();
    if (QLocale().language() == QLocale::Japanese) ApplyJapaneseTemplate();
    for (const char* hidden : kHiddenControls) findChild<QWidget*>(QLatin1String(hidden))->hide();
    // The labels show readings and translations, never markup: Qt would guess rich text from a '<'.
    for (QLabel* label : findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
    PaintSwatches();
    ConnectControls();
}

// The modules are closed on the device lanes after the exchanges in flight, if any; what was still queued
// behind them is dropped, so the form goes within the bound of the exchanges in flight.
CTestZorView::~CTestZorView() {
    m_timerAcquisition.stop();
    m_timerExchangeWatch.stop();
    m_timerReadDeadline.stop();
    for (auto& pen : m_pChannelPen) pen.reset();
    if (!m_pFormDevices) {
        // Nothing was ever exchanged: the modules are closed here. Making the lanes' eight threads only to
        // close them cost a program that never reached a device 2 ms at its end.
        if (m_devices.m_pZorCtrl == nullptr) return;
        for (int index = 0; index < kClosedModuleIndexes; ++index) m_devices.m_pZorCtrl->CloseZorDevice(index);
    } else if (zor::FormDevices* devices = Devices()) {
        m_pDeviceLanes->Finish([devices] {
            for (int index = 0; index < kClosedModuleIndexes; ++index) devices->modules.CloseZorDevice(index);
        });
    }
}

void CTestZorView::DoDataExchange() {
    Form& ui = *m_ui;
    m_btnDetect = ui.btnDetect;
    m_btnSave = ui.btnSave;
    for (int ch = 0; ch < kChannels; ++ch) {
        m_stOutput[ch] = ui.*kOutputControls[ch];
        m_chkLed[ch] = ui.*kLedControls[ch];
        m_btnSet[ch] = ui.*kSetControls[ch];
        m_edVolt[ch] = ui.*kVoltControls[ch];
        m_stSwatch[ch] = ui.*kSwatchControls[ch];
    }
    m_btnStart = ui.btnStart;
    m_stGraph = ui.stGraph;
    m_btnClear = ui.btnClear;
    m_edUpper = ui.edUpper;
    m_edLower = ui.edLower;
    m_btnUpdate = ui.btnUpdate;
    m_edInterval = ui.edInterval;
    for (int port = 0; port < kBoardPorts; ++port) m_cbRange[port] = ui.*kRangeControls[port];
    m_btnGet = ui.btnGet;
    m_btnCurrent = ui.btnCurrent;
    m_stUnit = ui.stUnit;
    m_stAxisTitle = ui.stAxisTitle;
    m_cbMagnification = ui.cbMagnification;
    new TypedTextLimit(kIntervalMaxChars, m_edInterval);
}

// Clicks of buttons, check boxes and labels; list selections only when the operator makes them, so the
// program filling a list never reaches a device.
void CTestZorView::ConnectControls() {
    const struct {
        QAbstractButton* button;
        Handler handler;
    } buttons[] = {
        {m_btnDetect, &CTestZorView::OnBnClickedDetect}, {m_btnStart, &CTestZorView::OnBnClickedStart},
        {m_btnClear, &CTestZorView::OnBnClickedClear},   {m_btnSave, &CTestZorView::OnBnClickedSave},
        {m_btnUpdate, &CTestZorView::OnBnClickedUpdate}, {m_btnGet, &CTestZorView::OnBnClickedGet},
        {m_btnCurrent, &CTestZorView::OnBnClickedCurrent},
    };
    for (const auto& route : buttons) connect(route.button, &QAbstractButton::clicked, this, route.handler);
    for (int ch = 0; ch < kChannels; ++ch) {
        connect(m_stOutput[ch], &zor::OutputLabel::clicked, this, kOutputHandlers[ch]);
        connect(m_chkLed[ch], &QAbstractButton::clicked, this, kLedHandlers[ch]);
        connect(m_btnSet[ch], &QAbstractButton::clicked, this, kSetHandlers[ch]);
    }
    for (int port = 0; port < kBoardPorts; ++port) {
        connect(m_cbRange[port], &QComboBox::activated, this, kRangeHandlers[port]);
    }
    connect(m_cbMagnification, &QComboBox::activated, this, &CTestZorView::OnCbnSelchangeMagnification);
    connect(m_edInterval, &QLineEdit::textChanged, this, &CTestZorView::OnEnChangeInterval);
}

void CTestZorView::PaintSwatches() {
    for (int ch = 0; ch < kChannels; ++ch) {
        QPixmap swatch(kSwatchPixels, kSwatchPixels);
        swatch.fill(ColourOf(kSwatchColour[ch]));
        m_stSwatch[ch]->setPixmap(swatch);
    }
}

void CTestZorView::ApplyJapaneseTemplate() {
    for (const JapanesePlace& place : kJapanesePlaces) {
        QWidget* control = findChild<QWidget*>(QLatin1String(place.control));
        QRect geometry = control->geometry();
        if (place.x >= 0) geometry.moveLeft(DluToPixelsX(place.x));
        if (place.y >= 0) geometry.moveTop(DluToPixelsY(place.y));
        if (place.width >= 0) geometry.setWidth(DluToPixelsX(place.width));
        if (place.height >= 0) geometry.setHeight(DluToPixelsY(place.height));
        control->setGeometry(geometry);
    }
}

void CTestZorView::OnInitialUpdate() {
    m_edUpper->setText(Fixed(m_doc.m_dUpper, 2, 4));
    m_edLower->setText(Fixed(m_doc.m_dLower, 2, 4));
    SetIntervalText(Fixed(m_doc.m_dInterval, 1, 4));
    for (int ch = 0; ch < kChannels; ++ch) m_edVolt[ch]->setText(Fixed(m_doc.m_dControlVolt[ch], 2, 4));
    // Board ports have no control voltage on the form.
    for (int ch = zor::kModuleChannels; ch < kChannels; ++ch) {
        m_edVolt[ch]->hide();
        m_btnSet[ch]->hide();
    }
    FillRangeLists();
    FillMagnificationList();
    m_dMagnification = kStartMagnification;
    // Every initialisation ends in current mode, as the first one does.
    m_bCurrentMode = 0;
    m_btnCurrent->setChecked(false);
    OnBnClickedCurrent();
    SetTimer(kFirstPaintTimer, kTimerPeriodMs);
    ApplyDetectionState();
}

// Setting the interval text always counts as a change of the edit, even when the text stays the same,
// so the record's points are emptied on every initialisation.
void CTestZorView::SetIntervalText(const QString& text) {
    if (m_edInterval->text() == text) {
        OnEnChangeInterval();
    } else {
        m_edInterval->setText(text);
    }
}

void CTestZorView::FillRangeLists() {
    for (QComboBox* list : m_cbRange) {
        list->clear();
        for (const char* text : zor::kRangeTexts) list->addItem(QString::fromLatin1(text));
        list->setCurrentIndex(-1);
    }
}

void CTestZorView::FillMagnificationList() {
    m_cbMagnification->clear();
    for (const char* text : kMagnificationTexts) m_cbMagnification->addItem(QString::fromLatin1(text));
    m_cbMagnification->setCurrentIndex(0);
}

void CTestZorView::ApplyDetectionState() {
    m_btnDetect->setText(LoadFormString(m_bDetected ? 2 : 1));
    m_btnStart->setEnabled(m_bDetected != 0);
    m_btnGet->setEnabled(m_bDetected != 0);
    for (int ch = 0; ch < kChannels; ++ch) {
        const bool present = m_bPresent[ch] != 0;
        m_stOutput[ch]->setEnabled(present);
        m_chkLed[ch]->setEnabled(present);
        m_edVolt[ch]->setEnabled(present);
        m_btnSet[ch]->setEnabled(present);
        if (ch >= zor::kModuleChannels) m_cbRange[ch - zor::kModuleChannels]->setEnabled(present);
    }
}

void CTestZorView::OnBnClickedCurrent() {
    m_bCurrentMode = m_bCurrentMode ? 0 : 1;
    if (m_bCurrentMode) {
        m_btnCurrent->setText(LoadFormString(11));
        m_stUnit->setText(QStringLiteral("[") + LoadFormString(7) + QStringLiteral("]"));
        m_stAxisTitle->setText(LoadFormString(13));
    } else {
        m_btnCurrent->setText(LoadFormString(9));
        m_stUnit->setText(LoadFormString(10));
        m_stAxisTitle->setText(LoadFormString(12));
    }
    DrawGraph();
}

void CTestZorView::OnCbnSelchangeMagnification() {
    const int selected = m_cbMagnification->currentIndex();
    if (selected < 0) return;
    m_dMagnification = zor::ParseClassicDouble(m_cbMagnification->itemText(selected).toStdString());
    DrawGraph();
}

QTimer& CTestZorView::Timer(int nIDEvent) {
    return nIDEvent == kAcquisitionTimer ? m_timerAcquisition : m_timerFirstPaint;
}

void CTestZorView::SetTimer(int nIDEvent, int periodMs) { Timer(nIDEvent).start(periodMs); }

void CTestZorView::KillTimer(int nIDEvent) { Timer(nIDEvent).stop(); }
