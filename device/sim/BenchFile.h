// The simulated bench file: which modules and boards the simulation presents and how they behave.
// A small library of its own, so the program can check a bench file at start-up and show what is wrong.
//
//   # comment (a '#' starts a comment anywhere on a line)
//   [module]             adds a module, in enumeration order
//   name = ZOR-M100      key = value lines set the properties of the device above them
//   [board]
//   current_na = 2500
#ifndef KEL_SIM_BENCHFILE_H
#define KEL_SIM_BENCHFILE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace kel::sim {

enum class ModuleEndpoints { Bulk, None, Isochronous };
enum class BoardEndpoints { Bulk, InOnly, OutOnly };

struct ModuleSpec {
    std::string name = "ZOR-M100";
    std::string version = "1.00";
    std::string sensor = "R-PMT";
    std::string serial = "M000000";
    bool led = false;
    std::uint32_t controlMillivolts = 800;
    std::string reading;  // fixed reading text at reply byte 4; empty: generated from the values below
    double currentMicroamps = 1.0;
    double noiseMicroamps = 0.0;
    double swingMicroamps = 0.0;  // amplitude of a slow sine on top of the current
    double swingSeconds = 60.0;   // its period
    // The current follows the control voltage as a photomultiplier's gain follows its high voltage: a power
    // law V^(k·n) for n dynodes whose secondary emission grows as E^k. A ten-stage tube with k = 0.75 (the
    // handbooks give 0.7 to 0.8) has 7.5. At the starting control voltage the current is current_ua; the dark
    // current (about a nanoampere for a typical anode) does not follow the gain.
    double gainExponent = 7.5;
    double darkMicroamps = 0.001;
    ModuleEndpoints endpoints = ModuleEndpoints::Bulk;
    bool silent = false;
    double unplugSeconds = 0.0;  // > 0: pulled out this long after the bench starts; 0: stays
    double hangSeconds = 0.0;    // > 0: stops answering this long after the bench starts; 0: never
};

struct BoardSpec {
    std::array<std::uint8_t, 32> serial{};
    std::uint32_t firmware = 0x00100203;
    std::int32_t range = 0;
    std::int32_t inputPorts = 0;
    bool led = false;
    double currentNanoamps = 100.0;
    double noiseNanoamps = 0.0;
    double swingNanoamps = 0.0;
    double swingSeconds = 60.0;
    std::uint8_t flags = 0;
    double periodMs = 100.0;          // record period on the board's own clock; 105 is a clock 5 % slow
    std::uint32_t recordsPerTick = 1;  // records queued per period
    BoardEndpoints endpoints = BoardEndpoints::Bulk;
    bool silent = false;
    std::uint32_t fragment = 0;  // 0: replies in one piece; n: pieces of at most n bytes
    double unplugSeconds = 0.0;  // as for modules
    double hangSeconds = 0.0;    // as for modules
};

struct Bench {
    std::vector<ModuleSpec> modules;
    std::vector<BoardSpec> boards;
    // The noise's seed: fixed by a "seed = N" line before the first section, so that runs repeat their
    // readings; otherwise new for every bench made.
    std::optional<std::uint64_t> seed;
};

struct BenchError {
    std::string file;
    int line = 0;  // 0 when the file could not be read at all
    std::string message;
    std::error_code reason;  // the system's, for a file that could not be read

    // "file:line: message", or "file: message[: the system's reason]" for a file that could not be read.
    std::string Describe() const;
};

// Parses the text of a bench file; false with the first error found.
bool ParseBench(std::string_view text, const std::string& fileName, Bench& bench, BenchError& error);

// A bench file is a few lines of text; anything larger is not one.
inline constexpr std::size_t kMaxBenchFileBytes = 1024 * 1024;

// Reads and parses a bench file. Only a regular file (or a link to one) of at most kMaxBenchFileBytes is
// read: a folder, a device such as /dev/zero or a pipe is refused before anything is read from it.
bool LoadBenchFile(const std::string& path, Bench& bench, BenchError& error);

// The serial text as the board keeps it: its characters, NUL-padded to 32 bytes (longer texts are cut).
std::array<std::uint8_t, 32> SerialField(std::string_view text);

}  // namespace kel::sim

#endif  // KEL_SIM_BENCHFILE_H
