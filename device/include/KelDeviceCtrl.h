// Public interface of the KelDeviceCtrl device-control library.
//
// The library owns all USB traffic to photomultiplier modules (CZorCtrl, module index 0 to 9) and
// acquisition boards (CPdaCtrl, board index 0 to 7). The classes carry no state: every device entry lives
// in process-wide tables inside the library, so any object of a class drives the same devices.
// Nothing here throws, logs or allocates memory that crosses the boundary; every outcome is a result.
#ifndef KELDEVICECTRL_H
#define KELDEVICECTRL_H

#if defined(_WIN32) && defined(KELDEVICECTRL_STATIC)
#  define KELDEVICECTRL_API
#elif defined(_WIN32)
#  if defined(KELDEVICECTRL_BUILD)
#    define KELDEVICECTRL_API __declspec(dllexport)
#  else
#    define KELDEVICECTRL_API __declspec(dllimport)
#  endif
#else
#  define KELDEVICECTRL_API __attribute__((visibility("default")))
#endif

// Result of every CPdaCtrl method; 0 means success, every other value is a failure.
enum Kel_Status : int {
    Status_Success = 0,
    Status_InvalidHandle = 3,  // board not open, or a transfer failed with an invalid-handle error
    Status_NoMemory = 4,       // a transfer failed for lack of memory
    Status_Timeout = 5,        // a transfer's pipe time-out expired
    Status_InvalidData = 7,    // GetSerial: blank serial (first byte 0xFF); SetSerial: text too long
    Status_DeviceError = 8,    // OpenUsb failed, or any other transfer failure
};

enum KelLedStatus : int {
    LedOff = 0,
    LedOn = 1,
};

// The following three are sent to the board unchanged; the board defines what the values mean.
enum PdaRangePorts : int {
    PdaRangePort0 = 0,
    PdaRangePort1 = 1,
    PdaRangePort2 = 2,
};

enum PdaInputPorts : int {
    PdaInputPortsNone = 0,
    PdaInputPorts1 = 1,
};

enum PdaLedType : int {
    PdaLed0 = 0,
    PdaLed1 = 1,
};

// One queued sample exactly as the board delivers it: 28 bytes, arrays have a stride of 28.
#pragma pack(push, 1)
struct Kel_QueueData2 {
    double Value;                 // the sample, IEEE-754 binary64, little-endian on the wire
    unsigned char Reserved[16];   // board data, not interpreted
    unsigned char Flags;          // status bits; 0x20 and 0x40 are read by the monitor
    unsigned char Reserved2[3];   // not interpreted
};
#pragma pack(pop)

static_assert(sizeof(Kel_QueueData2) == 28, "Kel_QueueData2 must be packed to 28 bytes");

namespace KelDeviceCtrl {

// Photomultiplier modules. Every method takes the module index (0 to 9) first.
class KELDEVICECTRL_API CZorCtrl {
public:
    CZorCtrl();
    ~CZorCtrl();
    CZorCtrl& operator=(const CZorCtrl& other);

    long DetectZorDevice(int index);
    long CloseZorDevice(int index);
    long GetZorName(int index, char* text, int capacity);
    long GetZorVer(int index, char* text, int capacity);
    long GetZorSensor(int index, char* text, int capacity);
    long GetZorSerial(int index, char* text, int capacity);
    long GetZorLED(int index);
    long SetZorLED(int index, long on);
    double GetZorData(int index);
    double GetZorVolt(int index);
    double SetZorVolt(int index, double volts);
};

// Acquisition boards. Every method takes the board index (0 to 7) first.
class KELDEVICECTRL_API CPdaCtrl {
public:
    CPdaCtrl();
    ~CPdaCtrl();
    CPdaCtrl& operator=(const CPdaCtrl& other);

    Kel_Status OpenUsb(int index);
    Kel_Status CloseUsb(int index);
    Kel_Status GetFirmwareVersion(int index, unsigned int* version);
    Kel_Status SetRange(int index, PdaRangePorts port, int range);
    Kel_Status GetRange(int index, PdaRangePorts port, int* range);
    Kel_Status SetInputPorts(int index, PdaInputPorts ports);
    Kel_Status GetInputPorts(int index, PdaInputPorts* ports);
    Kel_Status GetQueueCount(int index, unsigned int* count);
    Kel_Status ReadQueue2(int index, Kel_QueueData2* records, unsigned int count);
    Kel_Status ClearQueue(int index);
    Kel_Status GetSerial(int index, char* serial);
    Kel_Status SetSerial(int index, char* serial);
    Kel_Status AcquireDark(int index);
    Kel_Status SetDarkCorrection(int index, int setting);
    Kel_Status GetDarkCorrection(int index, int* value);
    Kel_Status GetDIn(int index, int* value);
    Kel_Status ClearTimeStamp(int index);
    Kel_Status SetLed(int index, PdaLedType led, KelLedStatus status);
    Kel_Status GetLed(int index, PdaLedType led, KelLedStatus* status);
};

}  // namespace KelDeviceCtrl

#endif  // KELDEVICECTRL_H
