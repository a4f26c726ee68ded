/*
 * Turns the text of a bench file into a Bench of modules and boards, or into the first problem
 * found and its line. LoadBenchFile refuses unsuitable paths, reads a bounded amount and passes
 * the text to ParseBench, which cuts it into lines for ApplyLine. A section line adds a device,
 * and each key line after it is looked up in that device kind's table, whose setter checks the
 * value and stores it. Problems travel back up as strings, where empty means success. Parsing
 * fills a local Bench that replaces the caller's only after the last line, so a failure leaves the
 * caller's bench as it was.
 */
#include "BenchFile.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <limits>
#include <set>

namespace kel::sim {

namespace {

constexpr std::size_t kMaxModuleText = 60;  // the sensor text starts at reply byte 4 of 64
constexpr std::size_t kMaxReadingText = 12;
constexpr std::uint32_t kMaxRecordsPerTick = 1000;
constexpr double kMinPeriodMs = 1.0;
constexpr double kMaxPeriodMs = 60000.0;

using Problem = std::string;  // empty when the value was taken

std::string_view Trim(std::string_view s) {
    // '\r' counts as blank because the file is read in binary and split at '\n', so lines with
    // Windows endings still carry it.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// The limit is inclusive and counts bytes, so a character that UTF-8 stores in two bytes counts
// twice. An empty value is accepted; a key that needs text has to check for that itself.
Problem Text(std::string_view value, std::size_t maxChars, std::string& out) {
    if (value.size() > maxChars) return "text longer than " + std::to_string(maxChars) + " characters";
    out = std::string(value);
    return {};
}

// Takes decimal or 0x-prefixed hex: "0x1F" loses its prefix and is read in base 16 as 31. A sign
// is refused, and so is a bare "0x", which is too short for the prefix test and then stops at the
// x. out may already be written when the number is above max, so use it only if the result is
// empty.
Problem Unsigned(std::string_view value, std::uint64_t max, std::uint64_t& out) {
    int base = 10;
    if (value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) {
        value.remove_prefix(2);
        base = 16;
    }
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), out, base);
    // Comparing end with the end of the text refuses trailing characters: "12ab" would otherwise
    // pass as 12. A number too large for 64 bits arrives here as an error too.
    if (value.empty() || error != std::errc{} || end != value.data() + value.size()) return "not a whole number";
    if (out > max) return "number above " + std::to_string(max);
    return {};
}

// Reads into 64 bits first and narrows only after the range check. max must fit in T, or the cast
// would drop bits; flags, for example, passes 0xFF for its 8-bit field.
template <typename T>
Problem UnsignedInto(std::string_view value, std::uint64_t max, T& out) {
    std::uint64_t n = 0;
    Problem problem = Unsigned(value, max, n);
    if (problem.empty()) out = static_cast<T>(n);
    return problem;
}

// A 0x number is the board's 32-bit word as written, so 0xFFFFFFFF is -1.
Problem Signed32(std::string_view value, std::int32_t& out) {
    if (value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) {
        std::uint32_t word = 0;
        Problem problem = UnsignedInto(value, 0xFFFFFFFFu, word);
        if (problem.empty()) out = static_cast<std::int32_t>(word);
        return problem;
    }
    // Decimal input is parsed directly as a signed value, so from_chars enforces the range:
    // 2147483647 is taken and 2147483648 is refused, while the same bits written as 0x80000000
    // give -2147483648 through the branch above.
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), out);
    if (value.empty() || error != std::errc{} || end != value.data() + value.size()) {
        return "not a 32-bit whole number";
    }
    return {};
}

Problem Flag(std::string_view value, bool& out) {
    if (value != "0" && value != "1") return "expected 0 or 1";
    out = value == "1";
    return {};
}

// A bound as written in a bench file: "0.1", not std::to_string's "0.100000".
std::string BoundText(double bound) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", bound);
    return text;
}

// Both bounds are inclusive, and out is written only when the value passes. max comes last so that
// keys with only a lower bound can omit it.
Problem Number(std::string_view value, double min, double& out, double max = std::numeric_limits<double>::max()) {
    double n = 0.0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
    // from_chars also accepts "inf" and "nan". The isfinite test is needed because a NaN compares
    // false with both bounds and would slip through the range checks.
    if (value.empty() || error != std::errc{} || end != value.data() + value.size() || !std::isfinite(n)) {
        return "not a number";
    }
    if (n < min) return "number below " + BoundText(min);
    if (n > max) return "number above " + BoundText(max);
    out = n;
    return {};
}

// Spaces are dropped before counting, so the bytes may be written in groups: "4B 42" starts the
// serial with 0x4B and 0x42.
Problem SerialHex(std::string_view value, std::array<std::uint8_t, 32>& out) {
    std::string digits;
    for (char c : value) {
        if (c != ' ') digits += c;
    }
    // The exact length is checked first because the loop below reads two digits for each of 32
    // bytes without further bounds checks.
    if (digits.size() != 64) return "serial_hex needs 64 hex digits (32 bytes)";
    for (std::size_t i = 0; i < 32; ++i) {
        const auto [end, error] = std::from_chars(digits.data() + 2 * i, digits.data() + 2 * i + 2, out[i], 16);
        // A pair such as "4G" parses as 4 without an error, so the end position must show that
        // both digits were used.
        if (error != std::errc{} || end != digits.data() + 2 * i + 2) return "serial_hex needs 64 hex digits";
    }
    return {};
}

template <typename Config>
using Setter = std::function<Problem(Config&, std::string_view)>;

// One row of a key table: the key as written in the file, the group it belongs to, and the setter
// that checks and stores its value.
template <typename Config>
struct Key {
    const char* name;
    const char* group;  // keys of one group exclude each other
    Setter<Config> set;
};

// Built once, on first use, and shared by all later calls. reading and current_ua have the same
// group, so a module takes either a fixed text or a generated current, not both. To add a key, add
// a row; give it a group of its own unless it excludes another key.
const std::vector<Key<ModuleSpec>>& ModuleKeys() {
    static const std::vector<Key<ModuleSpec>> keys = {
        {"name", "name", [](ModuleSpec& m, std::string_view v) { return Text(v, kMaxModuleText, m.name); }},
        {"version", "version", [](ModuleSpec& m, std::string_view v) { return Text(v, kMaxModuleText, m.version); }},
        {"sensor", "sensor", [](ModuleSpec& m, std::string_view v) { return Text(v, kMaxModuleText, m.sensor); }},
        {"serial", "serial", [](ModuleSpec& m, std::string_view v) { return Text(v, kMaxModuleText, m.serial); }},
        {"led", "led", [](ModuleSpec& m, std::string_view v) { return Flag(v, m.led); }},
        {"control_mv", "control_mv",
         [](ModuleSpec& m, std::string_view v) { return UnsignedInto(v, 0xFFFFFFFFu, m.controlMillivolts); }},
        {"reading", "reading", [](ModuleSpec& m, std::string_view v) {
             // An empty reading in ModuleSpec means the text is generated from the current, so an
             // empty value here would silently select that instead of a fixed text.
             if (v.empty()) return Problem("reading needs a text");
             return Text(v, kMaxReadingText, m.reading);
         }},
        {"current_ua", "reading",
         [](ModuleSpec& m, std::string_view v) { return Number(v, -1e6, m.currentMicroamps); }},
        {"noise_ua", "noise_ua", [](ModuleSpec& m, std::string_view v) { return Number(v, 0.0, m.noiseMicroamps); }},
        {"swing_ua", "swing_ua", [](ModuleSpec& m, std::string_view v) { return Number(v, 0.0, m.swingMicroamps); }},
        {"swing_s", "swing_s", [](ModuleSpec& m, std::string_view v) { return Number(v, 0.1, m.swingSeconds); }},
        {"gain_exponent", "gain_exponent",
         [](ModuleSpec& m, std::string_view v) { return Number(v, 0.0, m.gainExponent, 30.0); }},
        {"dark_ua", "dark_ua", [](ModuleSpec& m, std::string_view v) { return Number(v, 0.0, m.darkMicroamps); }},
        {"endpoints", "endpoints", [](ModuleSpec& m, std::string_view v) {
             if (v == "bulk") m.endpoints = ModuleEndpoints::Bulk;
             else if (v == "none") m.endpoints = ModuleEndpoints::None;
             else if (v == "iso") m.endpoints = ModuleEndpoints::Isochronous;
             else return Problem("module endpoints are bulk, none or iso");
             return Problem();
         }},
        {"silent", "silent", [](ModuleSpec& m, std::string_view v) { return Flag(v, m.silent); }},
        {"unplug_s", "unplug_s", [](ModuleSpec& m, std::string_view v) { return Number(v, 0.0, m.unplugSeconds); }},
        {"hang_s", "hang_s", [](ModuleSpec& m, std::string_view v) { return Number(v, 0.0, m.hangSeconds); }},
    };
    return keys;
}

// Works as ModuleKeys does, for boards. serial and serial_hex share a group because both write the
// same 32 bytes.
const std::vector<Key<BoardSpec>>& BoardKeys() {
    static const std::vector<Key<BoardSpec>> keys = {
        {"serial", "serial", [](BoardSpec& b, std::string_view v) {
             // Checked here because SerialField cuts longer text without reporting it.
             if (v.size() > b.serial.size()) return Problem("text longer than 32 characters");
             b.serial = SerialField(v);
             return Problem();
         }},
        {"serial_hex", "serial", [](BoardSpec& b, std::string_view v) { return SerialHex(v, b.serial); }},
        {"firmware", "firmware", [](BoardSpec& b, std::string_view v) { return UnsignedInto(v, 0xFFFFFFFFu, b.firmware); }},
        {"range", "range", [](BoardSpec& b, std::string_view v) { return Signed32(v, b.range); }},
        {"input_ports", "input_ports", [](BoardSpec& b, std::string_view v) { return Signed32(v, b.inputPorts); }},
        {"led", "led", [](BoardSpec& b, std::string_view v) { return Flag(v, b.led); }},
        {"current_na", "current_na", [](BoardSpec& b, std::string_view v) { return Number(v, -1e9, b.currentNanoamps); }},
        {"noise_na", "noise_na", [](BoardSpec& b, std::string_view v) { return Number(v, 0.0, b.noiseNanoamps); }},
        {"swing_na", "swing_na", [](BoardSpec& b, std::string_view v) { return Number(v, 0.0, b.swingNanoamps); }},
        {"swing_s", "swing_s", [](BoardSpec& b, std::string_view v) { return Number(v, 0.1, b.swingSeconds); }},
        {"flags", "flags", [](BoardSpec& b, std::string_view v) { return UnsignedInto(v, 0xFF, b.flags); }},
        {"period_ms", "period_ms",
         [](BoardSpec& b, std::string_view v) { return Number(v, kMinPeriodMs, b.periodMs, kMaxPeriodMs); }},
        {"records_per_tick", "records_per_tick",
         [](BoardSpec& b, std::string_view v) { return UnsignedInto(v, kMaxRecordsPerTick, b.recordsPerTick); }},
        {"endpoints", "endpoints", [](BoardSpec& b, std::string_view v) {
             if (v == "bulk") b.endpoints = BoardEndpoints::Bulk;
             else if (v == "in-only") b.endpoints = BoardEndpoints::InOnly;
             else if (v == "out-only") b.endpoints = BoardEndpoints::OutOnly;
             else return Problem("board endpoints are bulk, in-only or out-only");
             return Problem();
         }},
        {"silent", "silent", [](BoardSpec& b, std::string_view v) { return Flag(v, b.silent); }},
        {"fragment", "fragment",
         [](BoardSpec& b, std::string_view v) { return UnsignedInto(v, 0xFFFFFFFFu, b.fragment); }},
        {"unplug_s", "unplug_s", [](BoardSpec& b, std::string_view v) { return Number(v, 0.0, b.unplugSeconds); }},
        {"hang_s", "hang_s", [](BoardSpec& b, std::string_view v) { return Number(v, 0.0, b.hangSeconds); }},
    };
    return keys;
}

// Messages are built by appending: GCC 12 at -O3 misreads "literal" + std::string as an overlapping copy
// (-Wrestrict), which breaks optimised builds.
std::string Join(std::initializer_list<std::string_view> parts) {
    // The parts are views, some of them into temporaries such as a std::to_string result. Those
    // live until the calling expression ends, so the text has to be copied into a string of its
    // own here.
    std::string text;
    for (std::string_view part : parts) text.append(part);
    return text;
}

// Finds the row for name, claims its group and runs its setter on config. groups holds the groups
// used so far in the current section. A setter's problem is passed on with the key's name in
// front, and a name that matches no row is reported as unknown.
template <typename Config>
Problem SetKey(const std::vector<Key<Config>>& keys, const char* kind, Config& config, std::set<std::string>& groups,
               std::string_view name, std::string_view value) {
    for (const Key<Config>& key : keys) {
        if (name != key.name) continue;
        // insert reports false when the group is already present. After current_ua has claimed
        // "reading", both a second current_ua and a reading key are refused here.
        if (!groups.insert(key.group).second) {
            return Join({"'", name, "' repeats or contradicts an earlier key of this ", kind});
        }
        Problem problem = key.set(config, value);
        return problem.empty() ? problem : Join({"'", name, "': ", problem});
    }
    return Join({"unknown ", kind, " key '", name, "'"});
}

enum class Section { None, Module, Board };

// Applies one line to the bench; the problem with it, if any.
Problem ApplyLine(std::string_view line, Bench& bench, Section& section, std::set<std::string>& groups) {
    // The line must not be empty, as front() has no meaning then; ParseBench skips blank lines
    // before calling.
    if (line.front() == '[') {
        // Each section starts with no groups used, so a second [module] may set the same keys as
        // the first.
        groups.clear();
        if (line == "[module]") {
            section = Section::Module;
            bench.modules.emplace_back();
            // The default serial ends in the device's index, so the first module gets M000000 and
            // the third M000002. It claims no group, which leaves a serial key free to replace it.
            bench.modules.back().serial = Join({"M00000", std::to_string(bench.modules.size() - 1)});
            return {};
        }
        if (line == "[board]") {
            section = Section::Board;
            bench.boards.emplace_back();
            bench.boards.back().serial = SerialField(Join({"KB-00000", std::to_string(bench.boards.size() - 1)}));
            return {};
        }
        return Join({"unknown section ", line, " (expected [module] or [board])"});
    }
    // Only the first '=' separates, so a value may contain further ones.
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return "expected [module], [board] or key = value";
    const std::string_view name = Trim(line.substr(0, eq));
    const std::string_view value = Trim(line.substr(eq + 1));
    switch (section) {
    // back() has an element here because section becomes Module or Board only where a device is
    // added; the same holds for the board case.
    case Section::Module: return SetKey(ModuleKeys(), "module", bench.modules.back(), groups, name, value);
    case Section::Board: return SetKey(BoardKeys(), "board", bench.boards.back(), groups, name, value);
    case Section::None: break;
    }
    // seed is recognised only before the first section; inside one it goes to SetKey and is
    // reported as an unknown key. The optional marks whether a seed was given, so a repeat is
    // noticed even after "seed = 0".
    if (name == "seed" && !bench.seed) {
        std::uint64_t seed = 0;
        Problem problem = Unsigned(value, std::numeric_limits<std::uint64_t>::max(), seed);
        if (!problem.empty()) return Join({"'seed': ", problem});
        bench.seed = seed;
        return {};
    }
    if (name == "seed") return "'seed' repeats";
    return Join({"'", name, "' before any [module] or [board] section"});
}

}  // namespace

std::string BenchError::Describe() const {
    // An error_code with value 0 tests false, so a refusal without a system reason, such as a
    // folder, prints no trailing reason.
    if (line == 0) return file + ": " + message + (reason ? ": " + reason.message() : std::string());
    return file + ":" + std::to_string(line) + ": " + message;
}

std::array<std::uint8_t, 32> SerialField(std::string_view text) {
    std::array<std::uint8_t, 32> field{};
    // A text of 32 or more characters fills the whole field and leaves no NUL, so readers must
    // rely on the fixed length.
    for (std::size_t i = 0; i < text.size() && i < field.size(); ++i) field[i] = static_cast<std::uint8_t>(text[i]);
    return field;
}

bool ParseBench(std::string_view text, const std::string& fileName, Bench& bench, BenchError& error) {
    Bench parsed;
    Section section = Section::None;
    std::set<std::string> groups;
    int lineNumber = 0;
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        // The last line may lack a newline. find then gives npos, the whole rest is taken as the
        // line, and removing text.size() characters ends the loop.
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        // Counted before blank and comment lines are skipped, so reported numbers match the file.
        ++lineNumber;
        // The comment goes first and the blanks second, so "led = 1  # on" becomes "led = 1" with
        // no trailing spaces.
        line = Trim(line.substr(0, line.find('#')));
        if (line.empty()) continue;
        Problem problem = ApplyLine(line, parsed, section, groups);
        if (!problem.empty()) {
            error = {fileName, lineNumber, problem, {}};
            return false;
        }
    }
    bench = std::move(parsed);
    return true;
}

namespace {

// Why the path cannot be a bench file, judged before it is opened (opening a pipe would block); empty
// when it may be one. reason receives the system's reason when there is one.
std::string_view RefusedKind(const std::string& path, std::error_code& reason) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) {
        // A missing file gets the standard no-such-file reason, whatever ec holds. Other failures,
        // such as a folder that may not be searched, keep the system's own.
        reason = ec && status.type() != std::filesystem::file_type::not_found
                     ? ec
                     : std::make_error_code(std::errc::no_such_file_or_directory);
        return "cannot be read";
    }
    if (ec) {
        reason = ec;
        return "cannot be read";
    }
    if (std::filesystem::is_directory(status)) return "is a folder, not a bench file";
    // status follows links, so a link to a regular file passes, while pipes, sockets and devices
    // stop here.
    if (!std::filesystem::is_regular_file(status)) return "is not a regular file";
    return {};
}

}  // namespace

bool LoadBenchFile(const std::string& path, Bench& bench, BenchError& error) {
    std::error_code reason;
    if (const std::string_view kind = RefusedKind(path, reason); !kind.empty()) {
        error = {path, 0, std::string(kind), reason};
        return false;
    }
    // Cleared so that a value left by some earlier call is not reported as the reason this open
    // failed.
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        // The stream keeps no reason of its own; the C library's open left it in errno.
        error = {path, 0, "cannot be read", std::error_code(errno, std::generic_category())};
        return false;
    }
    // Read one byte beyond the limit, so a file that grew after the check is still caught.
    std::string text(kMaxBenchFileBytes + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    // Reaching the end of the file before the buffer is full sets the fail and end bits, which is
    // the normal case here. Only bad() means the read itself went wrong.
    if (file.bad()) {
        error = {path, 0, "cannot be read", {}};
        return false;
    }
    // Cuts the zero-filled tail, which would otherwise be parsed as part of the last line.
    text.resize(static_cast<std::size_t>(file.gcount()));
    // A file of exactly 1048576 bytes is taken. A larger one fills the extra byte, giving 1048577,
    // and is refused without reading the rest.
    if (text.size() > kMaxBenchFileBytes) {
        error = {path, 0, Join({"is larger than 1 MB (", std::to_string(kMaxBenchFileBytes), " bytes)"}), {}};
        return false;
    }
    // An empty file is not an error: no line is applied and the result is a bench without devices.
    return ParseBench(text, path, bench, error);
}

}  // namespace kel::sim
