// A backend for tests: devices described in plain data, every OUT transfer and every call recorded, and
// replies served from a byte queue, whole or in pieces, or never, on a clock that only reads move.
#ifndef KEL_TESTS_DEVICE_FAKEPLATFORM_H
#define KEL_TESTS_DEVICE_FAKEPLATFORM_H

#include "DeviceTables.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <vector>

namespace kel::test {

using platform::DeviceClass;
using platform::Handle;
using platform::LastError;
using platform::PipeInfo;
using platform::PipeType;

// Describes one device and how it misbehaves. With the defaults it opens and accepts writes, but a
// read that asks for data times out until bytes are put in pending. Tests fill it with designated
// initializers, which must follow the order of declaration, so moving a field can break them.
struct FakeDevice {
    std::vector<PipeInfo> pipes{};
    // Devices left with this default share one path, and OpenPath would then return the first
    // match.
    std::string path = "fake-device";
    bool openFails = false;
    bool initializeFails = false;
    bool speedFails = false;
    int failingQuery = -1;  // endpoint index whose QueryPipe fails
    // Device side of the IN pipe.
    std::deque<std::uint8_t> pending{};
    // Otherwise the most bytes one read may return: 1 turns a 4-byte reply into four reads.
    std::uint32_t fragment = 0;  // 0: whole replies
    // Fails reads even while bytes are pending, and even those of length 0.
    bool silent = false;
    bool emptyReads = false;  // reads succeed without data
    int zeroLengthPackets = 0;  // the next reads that ask for data succeed without any, then data comes
    std::uint32_t readMs = 0;  // time each read takes on the backend's clock; a shorter limit times it out
    // Used when the device is silent or has no bytes left. A read cut off by its time limit
    // reports Timeout whatever is set here.
    LastError readError = LastError::Timeout;
    bool writeFails = false;
    // Counts down with each write while writeFails is set: 2 lets two writes through and fails the
    // third.
    int writesBeforeFailure = 0;
    LastError writeError = LastError::Other;
};

inline std::vector<PipeInfo> ModulePipes() { return {{PipeType::Bulk, 0x81}, {PipeType::Bulk, 0x01}}; }
// Bit 0x80 of an endpoint address marks the IN direction, so 0x86 is read from and 0x02 written
// to.
inline std::vector<PipeInfo> BoardPipes() { return {{PipeType::Bulk, 0x86}, {PipeType::Bulk, 0x02}}; }

// Handles are numbers that encode the device's list and position, so a handle leads back to its
// FakeDevice without a lookup table. The two open sets decide whether a handle is still valid, and
// tests read them to find handles that were not released.
class FakePlatform final : public platform::Platform {
public:
    struct Transfer {
        std::uint8_t pipe;
        std::vector<std::uint8_t> bytes;
    };

    std::vector<FakeDevice> modules;
    std::vector<FakeDevice> boards;
    std::vector<Transfer> writes;
    std::vector<std::string> calls;  // every call after the enumeration, e.g. "Read 86 4", "Flush 81"
    std::vector<std::uint32_t> readLimits;  // the limit each read was given
    std::uint64_t nowMs = 0;                // the backend's clock
    LastError lastError = LastError::None;
    std::set<Handle> openDevices;
    std::set<Handle> openInterfaces;

    // Clears the records alone. Open handles, pending bytes, the last error and the clock carry
    // on.
    void ForgetTraffic() {
        writes.clear();
        calls.clear();
        readLimits.clear();
    }
    // Matches by prefix, so "Read" counts reads on every pipe and of every length.
    int Count(const std::string& prefix) const {
        return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                              [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
    }

    // Not recorded in calls, so tests that expect no traffic still allow a search for devices.
    bool FindDevicePath(DeviceClass cls, unsigned n, std::string& path) override {
        auto& list = cls == DeviceClass::Module ? modules : boards;
        if (n >= list.size()) return Fail(LastError::Other);
        path = list[n].path;
        return true;
    }
    Handle OpenPath(const std::string& path) override {
        // Recorded before the outcome is known, so failed opens count as well.
        calls.push_back("Open");
        for (std::size_t i = 0; i < modules.size(); ++i) {
            // Module 1 gets 0x1010 and board 2 gets 0x2020. The step of 16 leaves the low four
            // bits free for interface handles.
            if (modules[i].path == path && !modules[i].openFails) return Opened(kModuleBase + 16 * i);
        }
        for (std::size_t i = 0; i < boards.size(); ++i) {
            if (boards[i].path == path && !boards[i].openFails) return Opened(kBoardBase + 16 * i);
        }
        Fail(LastError::Other);
        return platform::kInvalidHandle;
    }
    bool Initialize(Handle device, Handle& iface) override {
        calls.push_back("Initialize");
        // Set before anything can fail, so a failed call does not leave an old handle in the
        // caller's variable.
        iface = platform::kInvalidHandle;
        FakeDevice* d = ByHandle(device);
        if (d == nullptr || d->initializeFails) return Fail(LastError::Other);
        // Adds an odd number from 1 to 13 that changes with each call, so a reopened device gets a
        // different interface handle and the old one is not taken for it. For board 0 the first
        // two are 0x2001 and 0x2003. The sum stays below 16, so masking the low bits still gives
        // the device.
        iface = device + 1 + 2 * generation_++ % 14;
        openInterfaces.insert(iface);
        return true;
    }
    bool QueryDeviceSpeed(Handle iface, std::uint8_t& speed) override {
        FakeDevice* d = ByInterface(iface);
        if (d == nullptr || d->speedFails) return Fail(LastError::Other);
        speed = 3;
        return true;
    }
    bool QueryInterfaceSettings(Handle iface, std::uint8_t, std::uint8_t& count) override {
        FakeDevice* d = ByInterface(iface);
        if (d == nullptr) return Fail(LastError::InvalidHandle);
        count = static_cast<std::uint8_t>(d->pipes.size());
        return true;
    }
    bool QueryPipe(Handle iface, std::uint8_t, std::uint8_t index, PipeInfo& pipe) override {
        FakeDevice* d = ByInterface(iface);
        if (d == nullptr || index >= d->pipes.size() || int(index) == d->failingQuery) return Fail(LastError::Other);
        pipe = d->pipes[index];
        return true;
    }
    // Only recorded. How long a read may take is set by the limit passed to ReadPipe.
    bool SetPipeTimeout(Handle, std::uint8_t pipe, std::uint32_t ms) override {
        calls.push_back("Timeout " + Hex(pipe) + " " + std::to_string(ms));
        return true;
    }
    bool WritePipe(Handle iface, std::uint8_t pipe, const std::uint8_t* data, std::uint32_t length,
                   std::uint32_t& transferred) override {
        transferred = 0;
        FakeDevice* d = ByInterface(iface);
        if (d == nullptr) return Fail(LastError::InvalidHandle);
        // The count drops only while writeFails is set, because && stops at a false left side.
        // Starting from 1, the first write passes and leaves 0, and the second fails. A failed
        // write is not added to writes.
        if (d->writeFails && d->writesBeforeFailure-- <= 0) return Fail(d->writeError);
        writes.push_back({pipe, std::vector<std::uint8_t>(data, data + length)});
        transferred = length;
        return true;
    }
    bool ReadPipe(Handle iface, std::uint8_t pipe, std::uint8_t* data, std::uint32_t length,
                  std::uint32_t& transferred, std::uint32_t limitMs) override {
        transferred = 0;
        calls.push_back("Read " + Hex(pipe) + " " + std::to_string(length));
        readLimits.push_back(limitMs);
        FakeDevice* d = ByInterface(iface);
        if (d == nullptr) return Fail(LastError::InvalidHandle);
        // A read that needs exactly its limit succeeds; one that needs more uses up the limit and
        // no further time.
        if (d->readMs > limitMs) {
            nowMs += limitMs;
            return Fail(LastError::Timeout);
        }
        nowMs += d->readMs;
        if (d->emptyReads) return true;
        // A read of length 0 does not use up one of the empty packets.
        if (d->zeroLengthPackets > 0 && length != 0) {
            --d->zeroLengthPackets;
            return true;
        }
        // An empty queue is an error only when data was asked for, so a read of length 0 succeeds.
        if (d->silent || (d->pending.empty() && length != 0)) return Fail(d->readError);
        std::size_t n = std::min<std::size_t>(length, d->pending.size());
        if (d->fragment != 0) n = std::min<std::size_t>(n, d->fragment);
        std::copy_n(d->pending.begin(), n, data);
        // Bytes beyond this read stay queued for the next one, as in a real pipe.
        d->pending.erase(d->pending.begin(), d->pending.begin() + static_cast<std::ptrdiff_t>(n));
        transferred = static_cast<std::uint32_t>(n);
        return true;
    }
    bool FlushPipe(Handle iface, std::uint8_t pipe) override {
        calls.push_back("Flush " + Hex(pipe));
        // Drops reply bytes not yet read. An unknown handle is ignored and the call still
        // succeeds.
        if (FakeDevice* d = ByInterface(iface)) d->pending.clear();
        return true;
    }
    bool FreeInterface(Handle iface) override {
        calls.push_back("Free");
        // erase gives 1 if the handle was open, so a second release of the same handle fails with
        // InvalidHandle.
        return openInterfaces.erase(iface) == 1 || Fail(LastError::InvalidHandle);
    }
    // Does not drop the device's interface handle, so an interface that was not freed stays
    // visible in openInterfaces.
    bool CloseDevice(Handle device) override {
        calls.push_back("Close");
        return openDevices.erase(device) == 1 || Fail(LastError::InvalidHandle);
    }
    // Successful calls do not reset this, so it is the error of the latest failure or the value a
    // test has set.
    LastError GetLastError() override { return lastError; }
    // Recorded without moving the clock, so tests do not really wait.
    void Sleep(unsigned ms) override { calls.push_back("Sleep " + std::to_string(ms)); }
    std::uint64_t MonotonicMs() override { return nowMs; }

private:
    // Module handles start at 0x1000 and board handles at 0x2000, which leaves room for 256
    // modules before the ranges meet.
    static constexpr Handle kModuleBase = 0x1000;
    static constexpr Handle kBoardBase = 0x2000;

    static std::string Hex(std::uint8_t v) {
        const char* digits = "0123456789ABCDEF";
        return {digits[v >> 4], digits[v & 15]};
    }
    bool Fail(LastError error) {
        lastError = error;
        return false;
    }
    Handle Opened(Handle handle) {
        openDevices.insert(handle);
        return handle;
    }
    FakeDevice* ByHandle(Handle device) {
        if (openDevices.count(device) == 0) return nullptr;
        // Clears the low four bits: 0x2013 becomes 0x2010, which is board 1.
        const Handle base = device & ~Handle{15};
        // at() throws if the list has become shorter than the handle's position, instead of
        // reading past its end.
        if (base >= kBoardBase) return &boards.at((base - kBoardBase) / 16);
        return &modules.at((base - kModuleBase) / 16);
    }
    FakeDevice* ByInterface(Handle iface) {
        if (openInterfaces.count(iface) == 0) return nullptr;
        const Handle base = iface & ~Handle{15};
        if (base >= kBoardBase) return &boards.at((base - kBoardBase) / 16);
        return &modules.at((base - kModuleBase) / 16);
    }

    Handle generation_ = 0;
};

// Puts a backend in place for one test and leaves the process-wide tables as they were at load.
class ScopedPlatform {
public:
    explicit ScopedPlatform(platform::Platform& platform) : previous_(platform::SetPlatformForTesting(&platform)) {}
    // The order matters: handles are released while the test's backend is still in place, and the
    // previous one is put back last. Otherwise handles made by the fake would go to a different
    // backend.
    ~ScopedPlatform() {
        Modules().ReleaseAll();
        for (int i = 0; i < kBoardCount; ++i) CloseUsb(i);
        // Clears what a release leaves behind, such as a handle whose close failed, so the next
        // test starts with empty tables.
        Modules().entries.fill({});
        Boards().entries.fill({});
        platform::SetPlatformForTesting(previous_);
    }
    // A copy would release the tables and put the previous backend back a second time.
    ScopedPlatform(const ScopedPlatform&) = delete;
    ScopedPlatform& operator=(const ScopedPlatform&) = delete;

private:
    platform::Platform* previous_;
};

}  // namespace kel::test

#endif  // KEL_TESTS_DEVICE_FAKEPLATFORM_H
