// Devices for the core's tests: programmable readings and answers, and a log of every call in order.
#ifndef ZOR_TESTS_MONITOR_CORE_FAKEDEVICES_H
#define ZOR_TESTS_MONITOR_CORE_FAKEDEVICES_H

#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AcquisitionDevices.h"
#include "AcquisitionReader.h"
#include "MonitorState.h"
#include "TestZorDoc.h"
#include "TickSchedule.h"

namespace zor::test {

inline std::string Arg(int value) { return std::to_string(value); }
inline std::string Arg(long value) { return std::to_string(value); }
inline std::string Arg(unsigned value) { return std::to_string(value); }
inline std::string Arg(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// "Name(a,b,c)": how the fakes log a call and how tests spell the calls they expect.
template <class... Args>
std::string Call(const char* name, Args... args) {
    std::string text = std::string(name) + '(';
    bool first = true;
    ((text += (first ? "" : ","), text += Arg(args), first = false), ...);
    return text + ')';
}

using CallLog = std::vector<std::string>;

class FakeModules : public ModuleAccess {
public:
    static constexpr int kIndexes = 10;

    CallLog log;
    long found[kIndexes] = {};           // DetectZorDevice's answer per index
    double reading[kIndexes] = {};       // GetZorData when nothing is queued
    std::deque<double> queued[kIndexes]; // GetZorData takes these first, in order
    double volt[kIndexes] = {};
    long led[kIndexes] = {};
    std::string name[kIndexes], version[kIndexes], sensor[kIndexes], serial[kIndexes];

    long DetectZorDevice(int i) override { return Logged(Call("DetectZorDevice", i), found[i]); }
    long CloseZorDevice(int i) override { return Logged(Call("CloseZorDevice", i), 1L); }
    long GetZorName(int i, char* t, int c) override { return Text(Call("GetZorName", i, c), name[i], t, c); }
    long GetZorVer(int i, char* t, int c) override { return Text(Call("GetZorVer", i, c), version[i], t, c); }
    long GetZorSensor(int i, char* t, int c) override { return Text(Call("GetZorSensor", i, c), sensor[i], t, c); }
    long GetZorSerial(int i, char* t, int c) override { return Text(Call("GetZorSerial", i, c), serial[i], t, c); }
    long GetZorLED(int i) override { return Logged(Call("GetZorLED", i), led[i]); }
    long SetZorLED(int i, long on) override { return Logged(Call("SetZorLED", i, on), 1L); }
    double GetZorVolt(int i) override { return Logged(Call("GetZorVolt", i), volt[i]); }
    double SetZorVolt(int i, double v) override { return Logged(Call("SetZorVolt", i, v), v); }
    // Readings are not logged: a run makes thousands of them.
    double GetZorData(int i) override {
        if (queued[i].empty()) return reading[i];
        const double value = queued[i].front();
        queued[i].pop_front();
        return value;
    }

private:
    template <class T>
    T Logged(std::string call, T result) {
        log.push_back(std::move(call));
        return result;
    }
    // An empty text stands for a query that fails and leaves the buffer alone.
    long Text(std::string call, const std::string& text, char* buffer, int capacity) {
        log.push_back(std::move(call));
        if (text.empty()) return 0;
        std::strncpy(buffer, text.c_str(), static_cast<std::size_t>(capacity) - 1);
        return 1;
    }
};

class FakeBoards : public BoardAccess {
public:
    static constexpr int kIndexes = 8;

    CallLog log;
    std::set<std::string> failing;             // "Op:port" answers Status_DeviceError
    unsigned queueCount[kIndexes] = {};        // GetQueueCount's raw answer
    std::vector<Kel_QueueData2> queue[kIndexes];  // ReadQueue2 copies from the front, cycling
    int range[kIndexes] = {};
    KelLedStatus led[kIndexes] = {};
    std::string serial[kIndexes];
    unsigned firmware[kIndexes] = {};
    unsigned lastReadCount[kIndexes] = {};

    void Fail(const char* op, int port) { failing.insert(std::string(op) + ':' + Arg(port)); }

    // n records of one value and flags byte.
    void Fill(int port, unsigned count, double value, unsigned char flags = 0) {
        queueCount[port] = count;
        Kel_QueueData2 record{};
        record.Value = value;
        record.Flags = flags;
        queue[port].assign(count & 0x1FF ? count & 0x1FF : 1, record);
    }

    Kel_Status OpenUsb(int i) override { return Logged("OpenUsb", i, Call("OpenUsb", i)); }
    Kel_Status CloseUsb(int i) override { return Logged("CloseUsb", i, Call("CloseUsb", i)); }
    Kel_Status GetFirmwareVersion(int i, unsigned* v) override {
        *v = firmware[i];
        return Logged("GetFirmwareVersion", i, Call("GetFirmwareVersion", i));
    }
    Kel_Status SetRange(int i, PdaRangePorts p, int r) override {
        return Logged("SetRange", i, Call("SetRange", i, static_cast<int>(p), r));
    }
    Kel_Status GetRange(int i, PdaRangePorts p, int* r) override {
        *r = range[i];
        return Logged("GetRange", i, Call("GetRange", i, static_cast<int>(p)));
    }
    Kel_Status GetQueueCount(int i, unsigned* c) override {
        *c = queueCount[i];
        return Status("GetQueueCount", i);
    }
    Kel_Status ReadQueue2(int i, Kel_QueueData2* records, unsigned n) override {
        lastReadCount[i] = n;
        for (unsigned k = 0; k < n; ++k) records[k] = queue[i][k % queue[i].size()];
        return Status("ReadQueue2", i);
    }
    Kel_Status ClearQueue(int i) override { return Logged("ClearQueue", i, Call("ClearQueue", i)); }
    Kel_Status GetSerial(int i, char* s) override {
        std::memcpy(s, serial[i].data(), serial[i].size());
        return Logged("GetSerial", i, Call("GetSerial", i));
    }
    Kel_Status ClearTimeStamp(int i) override { return Logged("ClearTimeStamp", i, Call("ClearTimeStamp", i)); }
    Kel_Status SetLed(int i, PdaLedType t, KelLedStatus s) override {
        return Logged("SetLed", i, Call("SetLed", i, static_cast<int>(t), static_cast<int>(s)));
    }
    Kel_Status GetLed(int i, PdaLedType t, KelLedStatus* s) override {
        if (!failing.count("GetLed:" + Arg(i))) *s = led[i];
        return Logged("GetLed", i, Call("GetLed", i, static_cast<int>(t)));
    }

private:
    Kel_Status Status(const char* op, int port) const {
        return failing.count(std::string(op) + ':' + Arg(port)) ? Status_DeviceError : Status_Success;
    }
    Kel_Status Logged(const char* op, int port, std::string call) {
        log.push_back(std::move(call));
        return Status(op, port);
    }
};

// The board object's display state, as the program's board object starts it.
struct FakeBoardDisplay {
    bool flagA[kBoardDisplayPorts] = {};
    bool flagB[kBoardDisplayPorts] = {};
    double factor[kBoardDisplayPorts] = {1000.0, 1000.0, 1000.0, 1000.0, 1000.0, 1000.0, 1000.0, 1000.0};
    BoardDisplay Refs() { return BoardDisplay{flagA, flagB, factor}; }
};

// A monotonic clock that moves only when the test moves it.
struct FakeClock {
    std::chrono::steady_clock::time_point now{std::chrono::steady_clock::duration(123456789)};
    TickSchedule::Clock Reader() {
        return [this] { return now; };
    }
};

// Fake devices behind the program's channel reader, with the form state and a real record: what the
// cycle and the output controls work on.
struct FakeRig {
    FakeModules modules;
    FakeBoards boards;
    FakeBoardDisplay display;
    ChannelReader reader{modules, boards, display.Refs()};
    MonitorState state;
    std::unique_ptr<CTestZorDoc> doc = std::make_unique<CTestZorDoc>();
};

}  // namespace zor::test

#endif  // ZOR_TESTS_MONITOR_CORE_FAKEDEVICES_H
