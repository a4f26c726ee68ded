// Noise and slow drift for simulated currents. The drift's phase follows the device's place on the bench, so
// a bench drifts the same way on every run; the noise follows its own seed, which differs from run to run
// unless the bench file fixes one.
#ifndef KEL_SIM_NOISE_H
#define KEL_SIM_NOISE_H

#include <cmath>
#include <cstdint>

namespace kel::sim {

class Noise {
public:
    Noise(unsigned phase, std::uint64_t seed)
        : seed_(phase), state_((0x9E3779B97F4A7C15ull ^ (seed + 1ull) * 0xBF58476D1CE4E5B9ull) | 1ull) {}

    // Uniform in [-1, 1).
    double Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return static_cast<double>(state_ >> 11) / 4503599627370496.0 - 1.0;
    }

    // current + swing·sin(2π·t/period) + noise·uniform, phase-shifted per device by its seed.
    double Level(double current, double swing, double period, double noise, double seconds) {
        constexpr double kTwoPi = 6.283185307179586;
        const double drift = swing * std::sin(kTwoPi * seconds / period + seed_);
        return current + drift + (noise != 0.0 ? noise * Next() : 0.0);
    }

private:
    unsigned seed_;
    std::uint64_t state_;
};

}  // namespace kel::sim

#endif  // KEL_SIM_NOISE_H
