// The device interfaces over the library's objects. Header-only, so that the plain logic and its tests
// do not link the library unless they use these.
#ifndef ZOR_MONITOR_ACQUISITIONLIBRARYDEVICES_H
#define ZOR_MONITOR_ACQUISITIONLIBRARYDEVICES_H

#include <KelDeviceCtrl.h>

#include "AcquisitionDevices.h"

namespace zor {

class LibraryModules final : public ModuleAccess {
public:
    explicit LibraryModules(KelDeviceCtrl::CZorCtrl& zor) : m_zor(zor) {}
    long DetectZorDevice(int index) override { return m_zor.DetectZorDevice(index); }
    long CloseZorDevice(int index) override { return m_zor.CloseZorDevice(index); }
    long GetZorName(int index, char* text, int capacity) override { return m_zor.GetZorName(index, text, capacity); }
    long GetZorVer(int index, char* text, int capacity) override { return m_zor.GetZorVer(index, text, capacity); }
    long GetZorSensor(int index, char* text, int capacity) override {
        return m_zor.GetZorSensor(index, text, capacity);
    }
    long GetZorSerial(int index, char* text, int capacity) override {
        return m_zor.GetZorSerial(index, text, capacity);
    }
    long GetZorLED(int index) override { return m_zor.GetZorLED(index); }
    long SetZorLED(int index, long on) override { return m_zor.SetZorLED(index, on); }
    double GetZorData(int index) override { return m_zor.GetZorData(index); }
    double GetZorVolt(int index) override { return m_zor.GetZorVolt(index); }
    double SetZorVolt(int index, double volts) override { return m_zor.SetZorVolt(index, volts); }

private:
    KelDeviceCtrl::CZorCtrl& m_zor;
};

class LibraryBoards final : public BoardAccess {
public:
    explicit LibraryBoards(KelDeviceCtrl::CPdaCtrl& pda) : m_pda(pda) {}
    Kel_Status OpenUsb(int index) override { return m_pda.OpenUsb(index); }
    Kel_Status CloseUsb(int index) override { return m_pda.CloseUsb(index); }
    Kel_Status GetFirmwareVersion(int index, unsigned int* version) override {
        return m_pda.GetFirmwareVersion(index, version);
    }
    Kel_Status SetRange(int index, PdaRangePorts port, int range) override { return m_pda.SetRange(index, port, range); }
    Kel_Status GetRange(int index, PdaRangePorts port, int* range) override { return m_pda.GetRange(index, port, range); }
    Kel_Status GetQueueCount(int index, unsigned int* count) override { return m_pda.GetQueueCount(index, count); }
    Kel_Status ReadQueue2(int index, Kel_QueueData2* records, unsigned int count) override {
        return m_pda.ReadQueue2(index, records, count);
    }
    Kel_Status ClearQueue(int index) override { return m_pda.ClearQueue(index); }
    Kel_Status GetSerial(int index, char* serial) override { return m_pda.GetSerial(index, serial); }
    Kel_Status ClearTimeStamp(int index) override { return m_pda.ClearTimeStamp(index); }
    Kel_Status SetLed(int index, PdaLedType led, KelLedStatus status) override { return m_pda.SetLed(index, led, status); }
    Kel_Status GetLed(int index, PdaLedType led, KelLedStatus* status) override {
        return m_pda.GetLed(index, led, status);
    }

private:
    KelDeviceCtrl::CPdaCtrl& m_pda;
};

}  // namespace zor

#endif  // ZOR_MONITOR_ACQUISITIONLIBRARYDEVICES_H
