// The bench file: every key reaches its device, and every kind of mistake is refused with its line.
#include "sim/BenchFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace kel::sim {
namespace {

// A single text sets the keys across two modules and two boards, because some keys exclude each
// other within one section: reading contradicts current_ua, and serial contradicts serial_hex.
// Each half of such a pair therefore needs a section of its own. The keys left out in one section
// are used to check the defaults.
TEST(BenchFile, ReadsEveryKey) {
    // seed has to stand before the first section, since inside [module] it is an unknown key. The
    // comment after ZOR-X1 checks that both the # text and the spaces before it are dropped from
    // the value.
    const char* text = R"(# two modules and two boards
seed = 1234
[module]
name = ZOR-X1   # trailing comment
version = 2.01
sensor = R9880U-110
serial = SN-1
led = 1
control_mv = 950
reading = +012.34uA
endpoints = none
silent = 1

[module]
current_ua = -3.5
noise_ua = 0.25
swing_ua = 1
swing_s = 30
endpoints = iso
unplug_s = 2.5
hang_s = 4
gain_exponent = 6.25
dark_ua = 0.002

[board]
serial = KB-42
firmware = 0x00200105
range = 3
input_ports = 1
led = 1
current_na = 2500.5
noise_na = 10
swing_na = 5
swing_s = 12.5
flags = 0x60
period_ms = 104.5
records_per_tick = 7
endpoints = in-only
silent = 1
fragment = 3
unplug_s = 0.5
hang_s = 1.5
[board]
serial_hex = FF 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E
endpoints = out-only
)";
    Bench bench;
    BenchError error;
    ASSERT_TRUE(ParseBench(text, "bench.txt", bench, error)) << error.Describe();
    // These counts are asserted, not merely expected, because the lines below index into both
    // vectors and would read past the end if a section were lost.
    ASSERT_EQ(bench.modules.size(), 2u);
    ASSERT_EQ(bench.boards.size(), 2u);
    const ModuleSpec& m = bench.modules[0];
    EXPECT_EQ(m.name, "ZOR-X1");
    EXPECT_EQ(m.version, "2.01");
    EXPECT_EQ(m.sensor, "R9880U-110");
    EXPECT_EQ(m.serial, "SN-1");
    EXPECT_TRUE(m.led);
    EXPECT_EQ(m.controlMillivolts, 950u);
    EXPECT_EQ(m.reading, "+012.34uA");
    EXPECT_EQ(m.endpoints, ModuleEndpoints::None);
    EXPECT_TRUE(m.silent);
    const ModuleSpec& generated = bench.modules[1];
    // Exact comparison of doubles is meant here: the value parsed from the text must be the same
    // double the compiler makes from the same digits, even for 0.002, which has no exact binary
    // form.
    EXPECT_EQ(generated.currentMicroamps, -3.5);
    EXPECT_EQ(generated.noiseMicroamps, 0.25);
    EXPECT_EQ(generated.gainExponent, 6.25);
    EXPECT_EQ(generated.darkMicroamps, 0.002);
    EXPECT_EQ(bench.seed, 1234u);
    EXPECT_EQ(generated.swingMicroamps, 1.0);
    EXPECT_EQ(generated.swingSeconds, 30.0);
    EXPECT_EQ(generated.endpoints, ModuleEndpoints::Isochronous);
    EXPECT_EQ(generated.unplugSeconds, 2.5);
    EXPECT_EQ(generated.hangSeconds, 4.0);
    EXPECT_EQ(m.hangSeconds, 0.0) << "never hangs";
    EXPECT_EQ(m.unplugSeconds, 0.0) << "stays plugged in";
    // The second module gives no serial, so it gets a generated one; the number in it matches the
    // module's index, 1.
    EXPECT_EQ(generated.serial, "M000001") << "distinct default serials";
    const BoardSpec& b = bench.boards[0];
    EXPECT_EQ(b.serial, SerialField("KB-42"));
    EXPECT_EQ(b.firmware, 0x00200105u);
    EXPECT_EQ(b.range, 3);
    EXPECT_EQ(b.inputPorts, 1);
    EXPECT_TRUE(b.led);
    EXPECT_EQ(b.currentNanoamps, 2500.5);
    EXPECT_EQ(b.noiseNanoamps, 10.0);
    EXPECT_EQ(b.swingNanoamps, 5.0);
    EXPECT_EQ(b.swingSeconds, 12.5);
    EXPECT_EQ(b.flags, 0x60);
    EXPECT_EQ(b.periodMs, 104.5);
    EXPECT_EQ(b.recordsPerTick, 7u);
    EXPECT_EQ(b.endpoints, BoardEndpoints::InOnly);
    EXPECT_TRUE(b.silent);
    EXPECT_EQ(b.fragment, 3u);
    EXPECT_EQ(b.unplugSeconds, 0.5);
    EXPECT_EQ(b.hangSeconds, 1.5);
    // The hex serial is FF followed by 00 to 1E, which makes 1 + 31 = 32 bytes. Checking the first
    // and the last byte shows that none was lost or shifted, and that the 00 in second place did
    // not end the serial.
    EXPECT_EQ(bench.boards[1].serial[0], 0xFF);
    EXPECT_EQ(bench.boards[1].serial[31], 0x1E);
    EXPECT_EQ(bench.boards[1].endpoints, BoardEndpoints::OutOnly);
    EXPECT_EQ(bench.boards[1].periodMs, 100.0) << "a board's clock keeps time unless told";
}

// Hex is taken as the 32-bit pattern of the word, decimal as its signed value. So 0xFFFFFFFF gives
// -1 and 0x80000000 gives INT32_MIN, while decimal 2147483648 is refused in the mistakes table
// below.
TEST(BenchFile, SignedBoardWordsMayBeWrittenInHex) {
    struct Case {
        const char* text;
        std::int32_t range;
        std::int32_t inputPorts;
    } cases[] = {
        {"[board]\nrange = 0x10\ninput_ports = 0X1\n", 16, 1},
        {"[board]\nrange = 0xFFFFFFFF\ninput_ports = 0x80000000\n", -1, INT32_MIN},
        {"[board]\nrange = -7\ninput_ports = 2147483647\n", -7, INT32_MAX},
    };
    for (const Case& c : cases) {
        Bench bench;
        BenchError error;
        ASSERT_TRUE(ParseBench(c.text, "bench.txt", bench, error)) << c.text << " -> " << error.Describe();
        ASSERT_EQ(bench.boards.size(), 1u);
        EXPECT_EQ(bench.boards[0].range, c.range) << c.text;
        EXPECT_EQ(bench.boards[0].inputPorts, c.inputPorts) << c.text;
    }
}

TEST(BenchFile, AnEmptyFileIsABenchWithoutDevices) {
    // The bench starts with one module, so the test also shows that a successful parse replaces
    // the old contents instead of adding to them.
    Bench bench = {{ModuleSpec{}}, {}, {}};
    BenchError error;
    ASSERT_TRUE(ParseBench("# nothing here\n\n   \n", "empty.txt", bench, error));
    EXPECT_TRUE(bench.modules.empty() && bench.boards.empty());
}

TEST(BenchFile, RefusesMistakesNamingTheLine) {
    struct Case {
        const char* text;
        int line;
        const char* words;  // part of the message
    } cases[] = {
        {"name = x\n", 1, "before any [module] or [board]"},
        {"seed = x\n", 1, "'seed': not a whole number"},
        {"seed = 1\nseed = 2\n", 2, "'seed' repeats"},
        {"[module]\nseed = 1\n", 2, "unknown module key 'seed'"},
        {"[module]\ngain_exponent = 31\n", 2, "'gain_exponent': number above 30"},
        {"[module]\ndark_ua = -0.1\n", 2, "'dark_ua': number below 0"},
        {"[module]\n[sensor]\n", 2, "unknown section"},
        {"[module]\nvoltage = 1\n", 2, "unknown module key 'voltage'"},
        {"[board]\nname = x\n", 2, "unknown board key 'name'"},
        {"[module]\njust words\n", 2, "key = value"},
        {"[module]\nled = 2\n", 2, "0 or 1"},
        {"[module]\ncontrol_mv = -5\n", 2, "whole number"},
        {"[module]\ncontrol_mv = 4294967296\n", 2, "above"},
        {"[module]\ncontrol_mv = 12abc\n", 2, "whole number"},
        {"[module]\ncurrent_ua = 1,5\n", 2, "not a number"},
        {"[module]\nnoise_ua = -1\n", 2, "below"},
        {"[board]\nunplug_s = -1\n", 2, "'unplug_s': number below 0"},
        {"[module]\nhang_s = -0.5\n", 2, "'hang_s': number below 0"},
        {"[module]\ncurrent_ua = nan\n", 2, "not a number"},
        {"[module]\nreading = +0123456789012\n", 2, "longer than 12"},
        {"[module]\nreading = +1.0uA\ncurrent_ua = 2\n", 3, "contradicts"},
        {"[module]\nname = a\nname = b\n", 3, "repeats"},
        {"[module]\nendpoints = interrupt\n", 2, "bulk, none or iso"},
        {"[board]\nendpoints = none\n", 2, "bulk, in-only or out-only"},
        {"[board]\nflags = 256\n", 2, "above 255"},
        {"[board]\nrecords_per_tick = 5000\n", 2, "above 1000"},
        {"[board]\nperiod_ms = 0\n", 2, "'period_ms': number below 1"},
        {"[board]\nperiod_ms = -100\n", 2, "number below 1"},
        {"[board]\nperiod_ms = 60001\n", 2, "'period_ms': number above 60000"},
        {"[board]\nperiod_ms = 1e400\n", 2, "not a number"},
        {"[board]\nperiod_ms = 105ms\n", 2, "not a number"},
        {"[board]\nperiod_ms = 95\nperiod_ms = 105\n", 3, "repeats"},
        {"[board]\nserial = 0123456789012345678901234567890123\n", 2, "longer than 32"},
        {"[board]\nserial_hex = 00\n", 2, "64 hex digits"},
        {"[board]\nserial = a\nserial_hex = 00\n", 3, "contradicts"},
        {"[board]\nrange = 2147483648\n", 2, "32-bit"},
        {"[board]\nrange = 0x100000000\n", 2, "above 4294967295"},
        {"[board]\ninput_ports = 0x\n", 2, "whole number"},
        {"[board]\n\n# fine so far\nfirmware = 0xZZ\n", 4, "whole number"},
    };
    // The row with serial = a and then serial_hex = 00 holds two mistakes, a contradiction and too
    // few digits; expecting "contradicts" fixes which of them is reported.
    for (const Case& c : cases) {
        Bench bench = {{ModuleSpec{}}, {}, {}};
        BenchError error;
        EXPECT_FALSE(ParseBench(c.text, "bench.txt", bench, error)) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text;
        EXPECT_NE(error.message.find(c.words), std::string::npos) << c.text << " -> " << error.message;
        // rfind with position 0 can match only at the start, so this is a prefix test: file name,
        // line and message, in that order.
        EXPECT_EQ(error.Describe().rfind("bench.txt:" + std::to_string(c.line) + ": ", 0), 0u) << error.Describe();
        // The [board] rows carry the weight here. Had the parser written into bench directly after
        // clearing it, they would leave no modules, whereas a [module] row would still end with
        // one.
        EXPECT_EQ(bench.modules.size(), 1u) << "a refused file changes nothing";
    }
    Bench bench;
    BenchError error;
    // Kept out of the table because the whole message is compared, not a part of it: a search for
    // "below 0.1" would also accept 0.100000.
    ASSERT_FALSE(ParseBench("[module]\nswing_s = 0.05\n", "bench.txt", bench, error));
    EXPECT_EQ(error.message, "'swing_s': number below 0.1") << "the bound as written, not with six decimals";
}

// A bench file is a regular file of at most 1 MB: a folder is not an empty bench, and a device or a pipe
// that never ends is refused before it is read.
TEST(BenchFile, OnlyARegularFileOfBoundedSizeIsRead) {
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "bench_file_kinds";
    // Leftovers of an aborted run must go first, since create_symlink and mkfifo both fail when
    // the name already exists.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "folder");
    const std::string comment = "# a comment line filling the file\n";  // 34 bytes
    // Writes a valid bench of exactly size bytes: the section line, whole comment lines, then
    // newlines for the rest. For 1048576 that is 9 + 30840 * 34 + 7. The size must be at least 9,
    // or the subtraction below wraps around.
    auto write = [&](const std::string& name, std::size_t size) {
        std::string text = "[module]\n";
        while (text.size() + comment.size() <= size) text += comment;
        text.append(size - text.size(), '\n');
        // Binary mode keeps each newline one byte on Windows too, so the size stays exact. The
        // temporary stream closes at the end of the statement, so the file is complete before its
        // path is returned.
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    };
    // The two files differ by one byte and so pin the limit as inclusive.
    const std::string atLimit = write("at_limit.txt", kMaxBenchFileBytes);
    const std::string aboveLimit = write("above_limit.txt", kMaxBenchFileBytes + 1);
#if !defined(_WIN32)
    std::filesystem::create_symlink(atLimit, dir / "link.txt");
    const std::string fifo = (dir / "fifo").string();
    // Nothing ever writes to this pipe, so opening it for reading in the ordinary way would block;
    // the loader has to look at the kind of file first, or the test hangs.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
#endif

    struct Case {
        std::string path;
        const char* words;  // nullptr: read as a bench with one module
    } cases[] = {
        {atLimit, nullptr},
        {aboveLimit, "is larger than 1 MB (1048576 bytes)"},
        {(dir / "folder").string(), "is a folder, not a bench file"},
#if !defined(_WIN32)
        {(dir / "link.txt").string(), nullptr},
        {"/dev/zero", "is not a regular file"},
        {fifo, "is not a regular file"},
#endif
        {"/nonexistent/bench.txt", "cannot be read: No such file or directory"},
    };
    for (const Case& c : cases) {
        Bench bench;
        BenchError error;
        const bool read = LoadBenchFile(c.path, bench, error);
        if (c.words == nullptr) {
            EXPECT_TRUE(read) << c.path << " -> " << error.Describe();
            EXPECT_EQ(bench.modules.size(), 1u) << c.path;
            continue;
        }
        EXPECT_FALSE(read) << c.path;
        // The entire text is compared. A file refused as a whole has no line number after its
        // path, unlike a mistake found while parsing.
        EXPECT_EQ(error.Describe(), c.path + ": " + c.words) << c.path;
        EXPECT_TRUE(bench.modules.empty()) << c.path;
    }
    // A failed ASSERT returns before this point and leaves the folder behind, which the removal at
    // the top then clears.
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kel::sim
