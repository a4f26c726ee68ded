// The device interfaces over the library's objects. Header-only, so that the plain logic and its tests
// do not link the library unless they use these.
//
// Once told to refuse exchanges (the program is ending), every call fails at once as a device that does not
// answer fails, without reaching the device; only the closing calls still go through. A handler's job in
// flight then ends after the exchange under way instead of after all of its exchanges.
#ifndef ZOR_MONITOR_ACQUISITIONLIBRARYDEVICES_H
#define ZOR_MONITOR_ACQUISITIONLIBRARYDEVICES_H

#include <KelDeviceCtrl.h>

#include <atomic>

#include "AcquisitionDevices.h"

namespace zor {

// Whether the adapters still reach the devices; shared by the two adapters of one program.
class ExchangeGate {
public:
    void Refuse() { m_refused.store(true); }
    bool Refused() const { return m_refused.load(); }

private:
    std::atomic<bool> m_refused{false};
};

class LibraryModules final : public ModuleAccess {
public:
    explicit LibraryModules(KelDeviceCtrl::CZorCtrl& zor, const ExchangeGate* gate = nullptr)
        : m_zor(zor), m_gate(gate) {}
    long DetectZorDevice(int index) override { return Refused() ? 0 : m_zor.DetectZorDevice(index); }
    long CloseZorDevice(int index) override { return m_zor.CloseZorDevice(index); }
    long GetZorName(int index, char* text, int capacity) override {
        return Refused() ? 0 : m_zor.GetZorName(index, text, capacity);
    }
    long GetZorVer(int index, char* text, int capacity) override {
        return Refused() ? 0 : m_zor.GetZorVer(index, text, capacity);
    }
    long GetZorSensor(int index, char* text, int capacity) override {
        return Refused() ? 0 : m_zor.GetZorSensor(index, text, capacity);
    }
    long GetZorSerial(int index, char* text, int capacity) override {
        return Refused() ? 0 : m_zor.GetZorSerial(index, text, capacity);
    }
    long GetZorLED(int index) override { return Refused() ? 0 : m_zor.GetZorLED(index); }
    long SetZorLED(int index, long on) override { return Refused() ? 0 : m_zor.SetZorLED(index, on); }
    double GetZorData(int index) override { return Refused() ? 0.0 : m_zor.GetZorData(index); }
    double GetZorVolt(int index) override { return Refused() ? -1.0 : m_zor.GetZorVolt(index); }
    double SetZorVolt(int index, double volts) override { return Refused() ? -1.0 : m_zor.SetZorVolt(index, volts); }

private:
    bool Refused() const { return m_gate != nullptr && m_gate->Refused(); }

    KelDeviceCtrl::CZorCtrl& m_zor;
    const ExchangeGate* m_gate;
};

// A refused call fails as a board that does not answer fails: with the time-out.
class LibraryBoards final : public BoardAccess {
public:
    explicit LibraryBoards(KelDeviceCtrl::CPdaCtrl& pda, const ExchangeGate* gate = nullptr)
        : m_pda(pda), m_gate(gate) {}
    Kel_Status OpenUsb(int index) override { return Refused() ? Status_Timeout : m_pda.OpenUsb(index); }
    Kel_Status CloseUsb(int index) override { return m_pda.CloseUsb(index); }
    Kel_Status GetFirmwareVersion(int index, unsigned int* version) override {
        return Refused() ? Status_Timeout : m_pda.GetFirmwareVersion(index, version);
    }
    Kel_Status SetRange(int index, PdaRangePorts port, int range) override {
        return Refused() ? Status_Timeout : m_pda.SetRange(index, port, range);
    }
    Kel_Status GetRange(int index, PdaRangePorts port, int* range) override {
        return Refused() ? Status_Timeout : m_pda.GetRange(index, port, range);
    }
    Kel_Status GetQueueCount(int index, unsigned int* count) override {
        return Refused() ? Status_Timeout : m_pda.GetQueueCount(index, count);
    }
    Kel_Status ReadQueue2(int index, Kel_QueueData2* records, unsigned int count) override {
        return Refused() ? Status_Timeout : m_pda.ReadQueue2(index, records, count);
    }
    Kel_Status ClearQueue(int index) override { return Refused() ? Status_Timeout : m_pda.ClearQueue(index); }
    Kel_Status GetSerial(int index, char* serial) override {
        return Refused() ? Status_Timeout : m_pda.GetSerial(index, serial);
    }
    Kel_Status ClearTimeStamp(int index) override { return Refused() ? Status_Timeout : m_pda.ClearTimeStamp(index); }
    Kel_Status SetLed(int index, PdaLedType led, KelLedStatus status) override {
        return Refused() ? Status_Timeout : m_pda.SetLed(index, led, status);
    }
    Kel_Status GetLed(int index, PdaLedType led, KelLedStatus* status) override {
        return Refused() ? Status_Timeout : m_pda.GetLed(index, led, status);
    }

private:
    bool Refused() const { return m_gate != nullptr && m_gate->Refused(); }

    KelDeviceCtrl::CPdaCtrl& m_pda;
    const ExchangeGate* m_gate;
};

}  // namespace zor

#endif  // ZOR_MONITOR_ACQUISITIONLIBRARYDEVICES_H
