// The monitor form: every operator action happens here. The layout comes from res/TestZorView.ui; the
// handlers live in one file per concern (TestZorView*.cpp) and share the state of MonitorState.
#ifndef ZOR_MONITOR_TESTZORVIEW_H
#define ZOR_MONITOR_TESTZORVIEW_H

#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <deque>
#include <mutex>

#include "DeviceLoss.h"
#include "DeviceObjects.h"
#include "DeviceLanes.h"
#include "TickReader.h"
#include "GraphScene.h"
#include "MonitorState.h"
#include "RunLog.h"
#include "TestZorDoc.h"
#include "TestZorViewDevices.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPen;
class QPushButton;

namespace Ui {
class TestZorViewForm;
}
namespace zor {
class GraphWidget;
class OutputLabel;
}

class CTestZorView : public QWidget, public zor::MonitorState {
    Q_OBJECT

public:
    static constexpr int kChannels = zor::kChannelCount;
    static constexpr int kBoardPorts = 4;
    static constexpr int kAcquisitionTimer = 1;  // 100 ms tick of a run
    static constexpr int kFirstPaintTimer = 2;   // draws the graph once the window is shown
    static constexpr int kTimerPeriodMs = 100;
    static constexpr int kClosedModuleIndexes = 10;  // modules 0 to 9 are closed when the form goes

    CTestZorView(CTestZorDoc& doc, const zor::DeviceObjects& devices, QWidget* parent = nullptr);
    ~CTestZorView() override;

    CTestZorDoc* GetDocument() const { return &m_doc; }

    // Runs at start-up and whenever the form gets a new or newly opened record; each run restores the
    // start-up state of the lists and the graph mode.
    void OnInitialUpdate();

    // Texts of the form's string table, by number (1 "Detected" to 15 "Get"), in the user's language.
    static QString LoadFormString(int id);
    static QString VoltRangeText();      // string 6 + " 0.5～1.0"
    static QString IntervalRangeText();  // string 6 + " 0.1～999"
    static QString CsvFilterText();      // "csv file(*.csv)"
    static QString CsvCreateFailedText(const QString& path);
    static QString CsvWriteFailedText(const QString& path);
    static QString CsvCloseFailedText(const QString& path);
    static QString RecordFullText();     // status bar, once per run
    static QString NothingFoundText();   // status bar, after a detection that found no device
    static QString FallingBehindText();  // status bar, once per run
    static QString JournalNoticeText(zor::JournalNotice notice);  // status bar, once per run each
    // Status bar: a device action waits for the exchange in flight with output (1 to 8).
    static QString WaitingForOutputText(int output);
    // Status bar: during a run, output (1 to 8) has failed or held its exchanges for a second.
    static QString OutputNotAnsweringText(int output);
    static QString MessageBoxTitle();    // the application's name, as the framework titles its boxes

    // Blocks until the device thread has done what it was given and the form has taken its answers (a
    // tick's reading included); for measurements of the form without its event loop.
    void DrainDevices();

    // Detection and release.
    void OnBnClickedDetect();
    void ApplyDetectionState();

    // Acquisition.
    void OnBnClickedStart();
    void OnTimer(int nIDEvent);
    double ReadChannel(int ch);
    double ReadBoardQueue(int port);
    void ArmBoardPorts();
    void SetTimer(int nIDEvent, int periodMs);
    void KillTimer(int nIDEvent);

    // Output controls.
    void OnBnClickedLed1();
    void OnBnClickedLed2();
    void OnBnClickedLed3();
    void OnBnClickedLed4();
    void OnBnClickedLed5();
    void OnBnClickedLed6();
    void OnBnClickedLed7();
    void OnBnClickedLed8();
    void OnBnClickedSet1();
    void OnBnClickedSet2();
    void OnBnClickedSet3();
    void OnBnClickedSet4();
    void OnBnClickedSet5();
    void OnBnClickedSet6();
    void OnBnClickedSet7();
    void OnBnClickedSet8();
    void OnCbnSelchangeRange1();
    void OnCbnSelchangeRange2();
    void OnCbnSelchangeRange3();
    void OnCbnSelchangeRange4();
    void OnBnClickedGet();
    void OnBnClickedCurrent();
    void OnCbnSelchangeMagnification();

    // Graph, limits, clearing, the interval edit and the reading labels' warning backgrounds.
    void DrawGraph();
    // DrawGraph after the tick stored a point: only the points appended since the last drawing are read
    // anew, so the redraw costs the same however full the record is. Any other change of the record's
    // points needs DrawGraph.
    void DrawGraphOfAppendedPoints();
    void OnBnClickedUpdate();
    void OnBnClickedClear();
    void OnEnChangeInterval();
    // Sets a reading label's text and its warning background: red when the newest stored point of a
    // module channel (index m_nCount - 1; none before the first point) is above 10.0 uA; for a board
    // port red when the last queue read saw status bit 0x20, green when it saw 0x40 (green wins).
    // Call it after the interval's point has been counted.
    void SetOutputText(int ch, const QString& text);

    // CSV export.
    void OnBnClickedSave();

    // The run journal: Clear ends the journal's run, and a count reset during a run starts a new one; a
    // record restored from the journal (settings, points and count already in the record) is shown with
    // the points of the channels its run had, and the next run goes on from nextElapsed.
    void JournalRecordCleared();
    void JournalRecordEmptied();
    void ShowRestoredRecord(int count, double nextElapsed, const bool (&present)[zor::kChannelCount]);
    // The channels whose points the record holds: those of a restored run until the next Clear, count
    // reset or Start; otherwise the present ones. The graph draws them and Save writes them.
    using ChannelFlags = int[zor::kChannelCount];
    const ChannelFlags& RecordChannels() const;

    // Channel information.
    void OnStnClickedOutput1();
    void OnStnClickedOutput2();
    void OnStnClickedOutput3();
    void OnStnClickedOutput4();
    void OnStnClickedOutput5();
    void OnStnClickedOutput6();
    void OnStnClickedOutput7();
    void OnStnClickedOutput8();
    QString GetModuleNameText(int index);
    QString GetModuleVersionText(int index);
    QString GetModuleSensorText(int index);
    QString GetModuleSerialText(int index);
    QString GetBoardInfoText(int port);

signals:
    // A text for the main frame's status bar (the record-full, nothing-found and journal notices); empty
    // clears it.
    void StatusText(const QString& text);

protected:
    CTestZorDoc& m_doc;
    const zor::DeviceObjects& m_devices;

    std::uint32_t m_crChannel[kChannels];          // 0x00BBGGRR, trace colours; 1 and 2 also warn
    std::unique_ptr<QPen> m_pChannelPen[kChannels];

    // Controls, bound once from the form template.
    QPushButton* m_btnDetect = nullptr;
    QPushButton* m_btnSave = nullptr;
    zor::OutputLabel* m_stOutput[kChannels] = {};
    QCheckBox* m_chkLed[kChannels] = {};
    QPushButton* m_btnSet[kChannels] = {};
    QLineEdit* m_edVolt[kChannels] = {};
    QPushButton* m_btnStart = nullptr;
    zor::GraphWidget* m_stGraph = nullptr;
    QPushButton* m_btnClear = nullptr;
    QLineEdit* m_edUpper = nullptr;
    QLineEdit* m_edLower = nullptr;
    QPushButton* m_btnUpdate = nullptr;
    QLineEdit* m_edInterval = nullptr;
    QComboBox* m_cbRange[kBoardPorts] = {};
    QPushButton* m_btnGet = nullptr;
    QPushButton* m_btnCurrent = nullptr;
    QLabel* m_stUnit = nullptr;
    QLabel* m_stAxisTitle = nullptr;
    QComboBox* m_cbMagnification = nullptr;
    QLabel* m_stSwatch[kChannels] = {};

private:
    void DoDataExchange();
    void ConnectControls();
    void PaintSwatches();
    void ApplyJapaneseTemplate();
    void FillRangeLists();
    void FillMagnificationList();
    void SetIntervalText(const QString& text);
    QTimer& Timer(int nIDEvent);

    // The device side of detection, acquisition, output controls and channel information; null while
    // the application has not made its device objects. Its library calls are made on m_pDeviceLanes only.
    zor::FormDevices* Devices();
    // Runs job on channel's device lane (-1: on all of them) and waits for it while the window goes on
    // answering; after a moment the status bar says which output the wait is for (the exchange held
    // longest, else channel). False when the window closed meanwhile (or had closed): the job may still
    // run, but nothing of its result may be used, and the handler ends there.
    bool AwaitDevices(int channel, std::function<void()> job);
    // From the device thread: job runs on the GUI thread, after those posted before it, as a queued call
    // would (one job per call, so a job that waits in an event loop sees the later ones). The jobs pass
    // through a queue of ours rather than as Qt's queued calls, so that the hand-over is one that a
    // ThreadSanitizer build can see (Debian's Qt is not built for it).
    void PostToGui(std::function<void()> job);
    Q_INVOKABLE void RunGuiJobs();
    std::string AskDevices(int channel, std::function<std::string(zor::FormDevices&)> query);
    void ReadTick();
    void TakeTickReadings(std::uint64_t tick, int generation);
    void KeepTick(const zor::TickReadings& readings, int generation);
    void WindowClosing();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void WatchDeviceAnswers(const zor::TickReadings& readings, int point);
    void WatchExchangeInFlight();
    void SayOutputNotAnswering(int ch);
    void ShowDetectedChannels(const zor::DetectionResult& found);
    void ShowInputError(const QString& text);
    void LockForRun();
    void UnlockAfterRun();
    void ShowTick(const zor::TickResult& result);
    zor::GraphScene GraphSceneNow() const;
    void ApplyLedBox(int ch);
    void ApplyVoltageEdit(int ch);
    void ApplyRangeList(int port);
    void ShowChannelInformation(int ch);

    void ForgetRestoredChannels();

    std::unique_ptr<Ui::TestZorViewForm> m_ui;
    QTimer m_timerAcquisition;
    QTimer m_timerFirstPaint;
    std::mutex m_guiJobsMutex;                    // before the device thread, so it outlives the thread
    std::deque<std::function<void()>> m_guiJobs;
    std::unique_ptr<zor::FormDevices> m_pFormDevices;
    bool m_bShowRestored = false;                 // the record holds a restored run's points
    int m_bRestoredPresent[kChannels] = {};       // the channels that run had
    std::unique_ptr<zor::TickReader> m_pTickReader;    // the tick's reads on the lanes
    std::unique_ptr<zor::DeviceLanes> m_pDeviceLanes;  // after the devices, so it ends before they go
    QTimer m_timerReadDeadline;   // a tick takes what has answered when it fires
    std::uint64_t m_nOpenTick = 0;  // the tick whose reads are awaited; 0 for none
    bool m_bWindowClosed = false;  // the window has closed: no handler goes on, no run goes on
    int m_nRunGeneration = 0;     // counts Starts: readings of an earlier run are not kept in this one
    bool m_bDetecting = false;    // a detection or release is under way
    QTimer m_timerExchangeWatch;  // during a run: is an exchange held up?
    zor::DeviceLossWatch m_lossWatch;
    int m_nNotAnsweringSaid = -1;  // the channel last named as not answering in this run
    QString m_lastStatusText;      // what the form said last in the status bar
};

#endif  // ZOR_MONITOR_TESTZORVIEW_H
