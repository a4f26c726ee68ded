// The device side of one simulated photomultiplier module: answers each 64-byte request as a module does.
#ifndef KEL_SIM_SIMMODULE_H
#define KEL_SIM_SIMMODULE_H

#include "sim/BenchFile.h"
#include "sim/Noise.h"

#include <array>
#include <cstdint>
#include <optional>

namespace kel::sim {

class SimModule {
public:
    using Packet = std::array<std::uint8_t, 64>;

    // place: the module's place on the bench (its drift's phase); seed: its noise's.
    SimModule(ModuleSpec config, unsigned place, std::uint64_t seed);

    // A request arrived on the OUT pipe at `seconds` since the bench started. An unknown command is
    // ignored: nothing will answer it.
    void Receive(const std::uint8_t* data, std::uint32_t length, double seconds);
    // Hands out the reply waiting for the IN pipe; false when there is none (the read times out).
    bool Deliver(std::uint8_t* data, std::uint32_t length, std::uint32_t& transferred);
    void Flush() { pending_.reset(); }

    const ModuleSpec& Config() const { return spec_; }
    bool Led() const { return led_; }
    std::uint32_t ControlMillivolts() const { return controlMillivolts_; }

    // The reading text at reply byte 4 at that moment, e.g. "+012.34uA".
    std::string ReadingText(double seconds);

private:
    // The anode gain against the starting control voltage's: 1 there.
    double Gain() const;

    Packet Answer(const Packet& request, double seconds, bool& known);

    ModuleSpec spec_;
    Noise noise_;
    bool led_;
    std::uint32_t controlMillivolts_;
    std::optional<Packet> pending_;
};

}  // namespace kel::sim

#endif  // KEL_SIM_SIMMODULE_H
