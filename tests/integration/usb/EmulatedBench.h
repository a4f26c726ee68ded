// Modules and boards on an emulated USB bus whose firmware is the simulated bench's device side, so they
// answer every command over usbdevfs as real ones do. The boards queue their records by a clock that the
// test advances, which makes every queue count exact without waiting.
//
// The library keeps one libusb context for the life of the process, so the bench is plugged before the
// first device call and stays until static destruction.
#ifndef KEL_TESTS_INTEGRATION_USB_EMULATEDBENCH_H
#define KEL_TESTS_INTEGRATION_USB_EMULATEDBENCH_H

#include "EmulatedUsb.h"

#include "sim/SimBoard.h"
#include "sim/SimModule.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace kel::test::usb {

inline constexpr char kModuleIds[] = "1209:0d01";
inline constexpr char kBoardIds[] = "1209:0d02";

class EmulatedBench {
public:
    // Each device takes the next port of the root hub, so enumeration follows the order of the calls.
    EmulatedDevice& AddModule(const sim::ModuleSpec& config);
    EmulatedDevice& AddBoard(const sim::BoardSpec& config);
    // A device the device map does not name; nothing may talk to it.
    EmulatedDevice& AddStranger();

    // Moves the boards' clock on by one 100 ms tick of theirs.
    void AdvanceTick() { ++ticks_; }
    // Pulls a module or board out of the bus, as a cable that comes loose, and plugs it back in.
    void UnplugModule(std::size_t n) { bus_.Unplug(*moduleDevices_.at(n)); }
    void ReplugModule(std::size_t n) { bus_.Replug(*moduleDevices_.at(n)); }
    void UnplugBoard(std::size_t n) { bus_.Unplug(*boardDevices_.at(n)); }
    void ReplugBoard(std::size_t n) { bus_.Replug(*boardDevices_.at(n)); }

private:
    DeviceSpec Next(std::uint16_t productId);
    // Half-way into the current tick of boards that started at 0, so that the boards' sums of tenths,
    // rounded either way, still count every tick once.
    double Seconds() const { return (ticks_.load() + 0.5) * sim::SimBoard::kTickSeconds; }

    std::atomic<int> ticks_{0};
    std::deque<sim::SimModule> modules_;  // a deque keeps their addresses while more are added
    std::deque<sim::SimBoard> boards_;
    std::vector<EmulatedDevice*> moduleDevices_;
    std::vector<EmulatedDevice*> boardDevices_;
    EmulatedBus bus_;  // last, so its devices stop answering before the firmware goes
    std::uint8_t nextPort_ = 1;
};

// Once per process: sets the device map to the emulated devices' ids and plugs a bench of fixed readings: modules
// M0001 (+012.34uA, 0.75 V, LED on) and M0002 (+000.50uA), an unlisted device between them, and boards
// A0001 (2,500 nA, one record per 100 ms, range 3) and A0002 (40 nA, three records per 100 ms, range unset).
EmulatedBench& PlugFixedBench();

}  // namespace kel::test::usb

#endif  // KEL_TESTS_INTEGRATION_USB_EMULATEDBENCH_H
