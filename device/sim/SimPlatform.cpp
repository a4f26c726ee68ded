/*
 * Stands in for the USB layer by routing pipe calls to simulated modules and boards held in
 * memory. A caller goes from FindDevicePath to OpenPath to Initialize, and the interface handle
 * from the last step is what the pipe calls take. Writes run the device's Receive at once, so a
 * reply is already waiting, if there is to be one, when ReadPipe asks for it. One mutex guards the
 * devices, the handle tables and the pipe time-outs, while the last error is kept per thread.
 * Unplugging and hanging are worked out from the bench clock at each call rather than stored.
 */
#include "sim/SimPlatform.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string_view>
#include <thread>

namespace kel::sim {

using platform::DeviceClass;
using platform::Handle;
using platform::kInvalidHandle;
using platform::LastError;
using platform::PipeInfo;
using platform::PipeType;

namespace {

// Per thread, so a failure on one thread cannot replace the error another is about to read. A
// successful call does not reset it, so it means something only straight after a failure.
thread_local LastError t_lastError = LastError::None;

constexpr std::string_view kModulePrefix = "sim:module/";
constexpr std::string_view kBoardPrefix = "sim:board/";
constexpr std::uint8_t kBoardInPipe = 0x82;
constexpr std::uint8_t kBoardOutPipe = 0x02;
constexpr std::uint8_t kHighSpeed = 3;
// A hung device on a pipe without a time-out would hold its reader for good; the sim bounds even that.
constexpr std::uint32_t kHungReadWithoutTimeoutMs = 60000;

// Accepts one to four decimal digits, so the value stays within 9999 and cannot overflow; "12"
// goes 1, then 12. After a failure index may hold a partial value ("1x" leaves 1), so use it only
// when this returns true.
bool ParseIndex(std::string_view text, std::size_t& index) {
    if (text.empty() || text.size() > 4) return false;
    index = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        index = index * 10 + static_cast<std::size_t>(c - '0');
    }
    return true;
}

}  // namespace

// The start time is captured by value: each call makes a clock with its own zero, and copies of
// one clock agree with each other. A steady clock does not jump when the system time is changed.
Clock SteadyClock() {
    const auto start = std::chrono::steady_clock::now();
    return [start] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
}

Bench DefaultBench() {
    Bench bench;
    const double moduleCurrents[] = {2.5, 6.0, 8.5, 1.2};
    const double moduleSwings[] = {0.8, 2.0, 3.5, 0.4};
    // Each module differs in its steps too: the third (i = 2) starts at 800 mV, swings over 70 s
    // and has 0.17 uA of noise.
    for (std::size_t i = 0; i < 4; ++i) {
        ModuleSpec m;
        m.name = "ZOR-M10" + std::to_string(i);
        m.version = "1.0" + std::to_string(i);
        m.sensor = "R-PMT-" + std::to_string(i + 1);
        m.serial = "M00000" + std::to_string(i);
        m.controlMillivolts = 700 + 50 * static_cast<std::uint32_t>(i);
        m.currentMicroamps = moduleCurrents[i];
        m.swingMicroamps = moduleSwings[i];
        m.swingSeconds = 40.0 + 15.0 * static_cast<double>(i);
        m.noiseMicroamps = 0.02 * moduleCurrents[i];
        bench.modules.push_back(m);
    }
    const double boardCurrents[] = {350.0, 2500.0, 12000.0, 45000.0};
    // Swing and noise are shares of the board's current, so they keep their proportion over the
    // wide range: the last board has 45000 nA, swings by 13500 and has 900 of noise, with 5
    // records per tick.
    for (std::size_t i = 0; i < 4; ++i) {
        BoardSpec b;
        b.serial = SerialField("KB-00000" + std::to_string(i));
        b.currentNanoamps = boardCurrents[i];
        b.swingNanoamps = 0.3 * boardCurrents[i];
        b.swingSeconds = 50.0 + 20.0 * static_cast<double>(i);
        b.noiseNanoamps = 0.02 * boardCurrents[i];
        b.recordsPerTick = 2 + static_cast<std::uint32_t>(i);
        bench.boards.push_back(b);
    }
    return bench;
}

SimPlatform::SimPlatform(const Bench& bench, Clock clock) : clock_(std::move(clock)) {
    // Each run of a bench without a seed of its own gets new noise, as real devices do.
    const std::uint64_t seed = bench.seed ? *bench.seed : (std::uint64_t{std::random_device{}()} << 32) ^ std::random_device{}();
    unsigned place = 0;
    // Read once, so that the boards' sampling starts from the same instant.
    const double now = clock_();
    // Places run on from the modules to the boards, giving each device its own noise seed: with
    // seed 100 and four modules, the first board gets place 4 and seed 104. Adding a module
    // therefore shifts the noise of the boards in a seeded bench.
    for (const ModuleSpec& m : bench.modules) modules_.emplace_back(m, place, seed + place), ++place;
    for (const BoardSpec& b : bench.boards) boards_.emplace_back(b, place, seed + place, now), ++place;
}

// Returns false so that a caller can record the error and fail in one statement, also as the right
// side of an "or" that is reached only on failure.
bool SimPlatform::Fail(LastError error) {
    t_lastError = error;
    return false;
}

LastError SimPlatform::GetLastError() { return t_lastError; }

void SimPlatform::Sleep(unsigned milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Runs without the mutex, so a clock passed to the constructor must bear calls from several
// threads at once.
std::uint64_t SimPlatform::MonotonicMs() {
    const double ms = clock_() * 1000.0;
    // Written as a negation so that a NaN also gives 0, along with zero and negative times.
    if (!(ms > 0.0)) return 0;
    // Converting a double beyond the integer's range is undefined, so times from 1.8e19 on, just
    // below 2^64, give the maximum instead. Fractions are cut: 1.2345 s is 1234 ms.
    return ms < 1.8e19 ? static_cast<std::uint64_t>(ms) : std::numeric_limits<std::uint64_t>::max();
}

bool SimPlatform::FindDevicePath(DeviceClass cls, unsigned n, std::string& path) {
    const std::lock_guard lock(mutex_);
    const bool module = cls == DeviceClass::Module;
    // The range check must come first, because Unplugged indexes the device list without a check.
    // An unplugged device keeps its number, so the paths of the others do not shift.
    if (n >= (module ? modules_.size() : boards_.size()) || Unplugged({cls, n})) return Fail(LastError::Other);
    path = std::string(module ? kModulePrefix : kBoardPrefix) + std::to_string(n);
    return true;
}

Handle SimPlatform::OpenPath(const std::string& path) {
    const std::lock_guard lock(mutex_);
    const std::string_view p = path;
    std::size_t index = 0;
    DeviceRef device{DeviceClass::Module, 0};
    // The index is compared with the list's size here, so each DeviceRef stored in the handle
    // tables is in range; the unchecked indexing elsewhere depends on that. The lists must not
    // shrink after construction.
    if (p.starts_with(kModulePrefix) && ParseIndex(p.substr(kModulePrefix.size()), index) && index < modules_.size()) {
        device = {DeviceClass::Module, index};
    } else if (p.starts_with(kBoardPrefix) && ParseIndex(p.substr(kBoardPrefix.size()), index) &&
               index < boards_.size()) {
        device = {DeviceClass::Board, index};
    } else {
        Fail(LastError::Other);
        return kInvalidHandle;
    }
    if (Unplugged(device)) {
        Fail(LastError::Other);
        return kInvalidHandle;
    }
    // Devices and interfaces draw from one counter, so a device handle is not mistaken for an
    // interface handle. Opening the same path twice gives two handles to the same device state.
    const Handle handle = nextHandle_++;
    devices_.emplace(handle, device);
    return handle;
}

bool SimPlatform::Initialize(Handle device, Handle& iface) {
    const std::lock_guard lock(mutex_);
    iface = kInvalidHandle;
    const auto it = devices_.find(device);
    if (it == devices_.end()) return Fail(LastError::InvalidHandle);
    iface = nextHandle_++;
    // The interface gets its own copy of the device reference, so it goes on working after the
    // device handle is closed.
    interfaces_.emplace(iface, it->second);
    return true;
}

// A device pulled out fails every exchange at once with the invalid-handle error, as the USB backend's
// do once the system reports them gone; its handles can still be given back.
const SimPlatform::DeviceRef* SimPlatform::Interface(Handle iface) {
    // The pointer returned leads into interfaces_ and holds only until that entry is erased, so
    // call this with the mutex held and drop the pointer before releasing it.
    const auto it = interfaces_.find(iface);
    if (it == interfaces_.end() || Unplugged(it->second)) {
        Fail(LastError::InvalidHandle);
        return nullptr;
    }
    return &it->second;
}

bool SimPlatform::Unplugged(const DeviceRef& device) const {
    const double after = device.cls == DeviceClass::Module ? modules_[device.index].Config().unplugSeconds
                                                           : boards_[device.index].Config().unplugSeconds;
    // A time of zero or less means the device is not pulled out; with 5, it is gone from the
    // moment the clock reads 5.
    return after > 0.0 && clock_() >= after;
}

// Only ReadPipe asks this: a hung device still takes writes and answers queries about its pipes.
bool SimPlatform::Hung(const DeviceRef& device) const {
    const double after = device.cls == DeviceClass::Module ? modules_[device.index].Config().hangSeconds
                                                           : boards_[device.index].Config().hangSeconds;
    return after > 0.0 && clock_() >= after;
}

std::uint32_t SimPlatform::PipeTimeoutMs(Handle iface, std::uint8_t pipeId) const {
    const auto it = pipeTimeouts_.find({iface, pipeId});
    return it != pipeTimeouts_.end() ? it->second : 0;
}

// The order here is the endpoint index that QueryPipe uses, and the count is what
// QueryInterfaceSettings reports. The top bit of a pipe's id marks it as IN, which the read and
// write checks rely on.
std::vector<PipeInfo> SimPlatform::Pipes(const DeviceRef& device) const {
    if (device.cls == DeviceClass::Module) {
        switch (modules_[device.index].Config().endpoints) {
        case ModuleEndpoints::Bulk: return {{PipeType::Bulk, 0x81}, {PipeType::Bulk, 0x01}};
        case ModuleEndpoints::None: return {};
        case ModuleEndpoints::Isochronous:
            return {{PipeType::Bulk, 0x81}, {PipeType::Isochronous, 0x83}, {PipeType::Bulk, 0x01}};
        }
        return {};
    }
    switch (boards_[device.index].Config().endpoints) {
    case BoardEndpoints::Bulk: return {{PipeType::Bulk, kBoardInPipe}, {PipeType::Bulk, kBoardOutPipe}};
    case BoardEndpoints::InOnly: return {{PipeType::Bulk, kBoardInPipe}};
    case BoardEndpoints::OutOnly: return {{PipeType::Bulk, kBoardOutPipe}};
    }
    return {};
}

bool SimPlatform::HasPipe(const DeviceRef& device, std::uint8_t pipeId) const {
    for (const PipeInfo& pipe : Pipes(device)) {
        if (pipe.id == pipeId) return true;
    }
    return false;
}

bool SimPlatform::QueryDeviceSpeed(Handle iface, std::uint8_t& speed) {
    const std::lock_guard lock(mutex_);
    if (Interface(iface) == nullptr) return false;
    speed = kHighSpeed;
    return true;
}

bool SimPlatform::QueryInterfaceSettings(Handle iface, std::uint8_t altSetting, std::uint8_t& endpointCount) {
    const std::lock_guard lock(mutex_);
    const DeviceRef* device = Interface(iface);
    if (device == nullptr) return false;
    // Only alternate setting 0 exists.
    if (altSetting != 0) return Fail(LastError::Other);
    endpointCount = static_cast<std::uint8_t>(Pipes(*device).size());
    return true;
}

bool SimPlatform::QueryPipe(Handle iface, std::uint8_t altSetting, std::uint8_t endpointIndex, PipeInfo& pipe) {
    const std::lock_guard lock(mutex_);
    const DeviceRef* device = Interface(iface);
    if (device == nullptr) return false;
    const std::vector<PipeInfo> pipes = Pipes(*device);
    if (altSetting != 0 || endpointIndex >= pipes.size()) return Fail(LastError::Other);
    pipe = pipes[endpointIndex];
    return true;
}

bool SimPlatform::SetPipeTimeout(Handle iface, std::uint8_t pipeId, std::uint32_t milliseconds) {
    const std::lock_guard lock(mutex_);
    const DeviceRef* device = Interface(iface);
    if (device == nullptr) return false;
    if (!HasPipe(*device, pipeId)) return Fail(LastError::Other);
    // Kept per interface and pipe, so two interfaces on one device do not share time-outs. Storing
    // 0 is the same as setting none. The value matters only for reads from a hung device.
    pipeTimeouts_[{iface, pipeId}] = milliseconds;
    return true;
}

bool SimPlatform::WritePipe(Handle iface, std::uint8_t pipeId, const std::uint8_t* data, std::uint32_t length,
                            std::uint32_t& transferred) {
    const std::lock_guard lock(mutex_);
    transferred = 0;
    const DeviceRef* device = Interface(iface);
    if (device == nullptr) return false;
    // A pipe with the top bit set carries data to the host and cannot be written.
    if (!HasPipe(*device, pipeId) || (pipeId & 0x80) != 0) return Fail(LastError::Other);
    if (device->cls == DeviceClass::Module) {
        modules_[device->index].Receive(data, length, clock_());
    } else {
        boards_[device->index].Receive(data, length, clock_());
    }
    // The full length is reported even when the device ignores the request, as a transfer says
    // nothing about whether the command was understood.
    transferred = length;
    return true;
}

// Silence ends the read at once with the time-out error instead of waiting out the pipe's time-out or the
// caller's limit: a simulated device answers at once or never. A hung device is the exception: its reads
// wait out the whole time-out in real time, as a device whose firmware stopped does, so that a program
// can be tried against a device that holds every exchange for its full bound.
bool SimPlatform::ReadPipe(Handle iface, std::uint8_t pipeId, std::uint8_t* data, std::uint32_t length,
                           std::uint32_t& transferred, std::uint32_t limitMs) {
    transferred = 0;
    std::unique_lock lock(mutex_);
    const DeviceRef* device = Interface(iface);
    if (device == nullptr) return false;
    if (!HasPipe(*device, pipeId) || (pipeId & 0x80) == 0) return Fail(LastError::Other);
    // No time left fails before the device is touched, so a waiting reply stays for a later read.
    if (limitMs == 0 && length != 0) return Fail(LastError::Timeout);
    if (Hung(*device)) {
        const std::uint32_t pipeLimit = PipeTimeoutMs(iface, pipeId);
        // The shorter bound wins: a pipe time-out of 2000 ms and a limit of 500 wait 500. With
        // neither set, the wait is the fixed 60000.
        std::uint32_t wait = pipeLimit != 0 ? std::min(pipeLimit, limitMs) : limitMs;
        if (wait == platform::kNoReadLimit) wait = kHungReadWithoutTimeoutMs;
        // The other devices go on answering meanwhile.
        lock.unlock();
        // Another thread may free the interface during this sleep, so device must not be used from
        // here on. Fail needs no lock, since it touches only this thread's error.
        std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        return Fail(LastError::Timeout);
    }
    const bool delivered = device->cls == DeviceClass::Module
                               ? modules_[device->index].Deliver(data, length, transferred)
                               : boards_[device->index].Deliver(data, length, transferred);
    return delivered || Fail(LastError::Timeout);
}

bool SimPlatform::FlushPipe(Handle iface, std::uint8_t pipeId) {
    const std::lock_guard lock(mutex_);
    const DeviceRef* device = Interface(iface);
    if (device == nullptr) return false;
    if (!HasPipe(*device, pipeId)) return Fail(LastError::Other);
    // Either pipe's id clears the device's waiting replies, and they are shared by all interfaces
    // open on that device.
    if (device->cls == DeviceClass::Module) {
        modules_[device->index].Flush();
    } else {
        boards_[device->index].Flush();
    }
    return true;
}

bool SimPlatform::FreeInterface(Handle iface) {
    const std::lock_guard lock(mutex_);
    // Removes the time-outs along with their interface, so the table does not grow as interfaces
    // come and go. This does not go through Interface, which would refuse an unplugged device.
    std::erase_if(pipeTimeouts_, [iface](const auto& entry) { return entry.first.first == iface; });
    return interfaces_.erase(iface) == 1 || Fail(LastError::InvalidHandle);
}

bool SimPlatform::CloseDevice(Handle device) {
    const std::lock_guard lock(mutex_);
    // Erasing tells whether the handle was known, so closing it a second time fails. Interfaces
    // made from it stay until FreeInterface.
    return devices_.erase(device) == 1 || Fail(LastError::InvalidHandle);
}

}  // namespace kel::sim

namespace kel::platform {

// A malformed bench file gives a bench without devices and one line on stderr: the library has no other
// way to say why nothing is found, and this only ever happens under simulation.
std::unique_ptr<Platform> CreateSimPlatform() {
    const char* file = std::getenv("KEL_SIM_BENCH");
    // An empty variable counts as unset, and both give the built-in bench.
    if (file == nullptr || *file == '\0') return std::make_unique<sim::SimPlatform>(sim::DefaultBench());
    sim::Bench bench;
    sim::BenchError error;
    if (!sim::LoadBenchFile(file, bench, error)) {
        std::fprintf(stderr, "KelDeviceCtrl: bench file refused: %s\n", error.Describe().c_str());
        // Drops whatever the loader may have filled in before it failed, so a half-read bench is
        // not simulated.
        bench = {};
    }
    return std::make_unique<sim::SimPlatform>(bench);
}

}  // namespace kel::platform
