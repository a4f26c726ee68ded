// The device operations the monitor's plain logic uses, as two small interfaces named after the library's
// classes. The program passes adapters over the library objects (AcquisitionLibraryDevices.h); tests pass
// fakes, so detection, the cycle and the output controls run without hardware or a window.
#ifndef ZOR_MONITOR_ACQUISITIONDEVICES_H
#define ZOR_MONITOR_ACQUISITIONDEVICES_H

#include <KelDeviceCtrl.h>

namespace zor {

inline constexpr int kBoardPorts = 4;        // board ports 0 to 3 are channels 4 to 7
inline constexpr int kBoardDisplayPorts = 8;  // the board object keeps display state for eight ports

class ModuleAccess {
public:
    virtual ~ModuleAccess() = default;
    virtual long DetectZorDevice(int index) = 0;
    virtual long CloseZorDevice(int index) = 0;
    virtual long GetZorName(int index, char* text, int capacity) = 0;
    virtual long GetZorVer(int index, char* text, int capacity) = 0;
    virtual long GetZorSensor(int index, char* text, int capacity) = 0;
    virtual long GetZorSerial(int index, char* text, int capacity) = 0;
    virtual long GetZorLED(int index) = 0;
    virtual long SetZorLED(int index, long on) = 0;
    virtual double GetZorData(int index) = 0;
    virtual double GetZorVolt(int index) = 0;
    virtual double SetZorVolt(int index, double volts) = 0;
};

class BoardAccess {
public:
    virtual ~BoardAccess() = default;
    virtual Kel_Status OpenUsb(int index) = 0;
    virtual Kel_Status CloseUsb(int index) = 0;
    virtual Kel_Status GetFirmwareVersion(int index, unsigned int* version) = 0;
    virtual Kel_Status SetRange(int index, PdaRangePorts port, int range) = 0;
    virtual Kel_Status GetRange(int index, PdaRangePorts port, int* range) = 0;
    virtual Kel_Status GetQueueCount(int index, unsigned int* count) = 0;
    virtual Kel_Status ReadQueue2(int index, Kel_QueueData2* records, unsigned int count) = 0;
    virtual Kel_Status ClearQueue(int index) = 0;
    virtual Kel_Status GetSerial(int index, char* serial) = 0;
    virtual Kel_Status ClearTimeStamp(int index) = 0;
    virtual Kel_Status SetLed(int index, PdaLedType led, KelLedStatus status) = 0;
    virtual Kel_Status GetLed(int index, PdaLedType led, KelLedStatus* status) = 0;
};

// The per-port display state that a board reading leaves behind for the output labels; it lives in the
// program's board object, which BoardDisplayOf reaches without this library depending on the program.
struct BoardDisplay {
    bool (&m_bQueueFlagA)[kBoardDisplayPorts];       // the last queue read saw status bit 0x20
    bool (&m_bQueueFlagB)[kBoardDisplayPorts];       // the last queue read saw status bit 0x40
    double (&m_dDisplayFactor)[kBoardDisplayPorts];  // reading × factor = displayed nanoamperes
};

template <class BoardObject>
BoardDisplay BoardDisplayOf(BoardObject& board) {
    return BoardDisplay{board.m_bQueueFlagA, board.m_bQueueFlagB, board.m_dDisplayFactor};
}

}  // namespace zor

#endif  // ZOR_MONITOR_ACQUISITIONDEVICES_H
