// The byte-level contract of both device protocols as one table, shared by every backend's tests.
//
// Each ProtocolCase names one call on CZorCtrl or CPdaCtrl, the exact OUT transfers the library must make
// for it (in order, each a separate transfer), the bytes the device answers on its IN pipe, and the
// result and out-values the caller must see. The table knows nothing about backends; a test drives it
// against whatever device it can emulate:
//
//   for (const ProtocolCase& c : ProtocolCases()) {
//       // 1. Put one device of c.device kind at index 0 and detect it (CZorCtrl::DetectZorDevice(0)) or
//       //    open it (CPdaCtrl::OpenUsb(0)). Forget the transfers of opening (OpenUsb sends a queue clear).
//       // 2. Arrange the device side: when c.reply == ReplyMode::Answer the device answers the request
//       //    with c.replyBytes (modules: one 64-byte packet; boards: exactly these bytes, in one piece or
//       //    several); when ReplyMode::Silent its IN pipe never delivers (the read times out).
//       Outcome got = RunProtocolCall(c, 0);
//       // 3. Compare: the OUT transfers the device received with c.writes (modules on pipe 0x01, boards on
//       //    their bulk OUT pipe), and DescribeMismatch(c, got) must be empty. A silent module case also
//       //    expects the IN pipe to be flushed when c.expectFlush is set.
//   }
//
// A backend that cannot emulate a silent device skips the cases with ReplyMode::Silent.
#ifndef KEL_TESTS_DEVICE_PROTOCOLCASES_H
#define KEL_TESTS_DEVICE_PROTOCOLCASES_H

#include <KelDeviceCtrl.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace kel::test {

using Bytes = std::vector<std::uint8_t>;

enum class DeviceKind { Module, Board };

enum class Call {
    // CZorCtrl
    GetZorName, GetZorVer, GetZorSensor, GetZorSerial, GetZorLED, SetZorLED, GetZorData, GetZorVolt,
    SetZorVolt,
    // CPdaCtrl
    GetFirmwareVersion, SetRange, GetRange, SetInputPorts, GetInputPorts, GetQueueCount, ReadQueue2,
    ClearQueue, GetSerial, SetSerial, AcquireDark, SetDarkCorrection, GetDarkCorrection, GetDIn,
    ClearTimeStamp, SetLed, GetLed,
};

enum class ReplyMode { Answer, Silent };

// How the result of the call is compared.
enum class ResultKind {
    Flag,    // long: only zero / non-zero matters
    Long,    // long: exact value
    Double,  // double: exact value (the decodes are exact for these inputs)
    Status,  // Kel_Status: exact value
};

// Out buffers start filled with this byte, so a test sees what the library wrote and what it left alone.
inline constexpr std::uint8_t kSentinel = 0x5A;
inline constexpr std::size_t kTextBufferSize = 20;    // module texts: the library writes at most 16 bytes
inline constexpr std::size_t kSerialBufferSize = 36;  // board serial: the library writes exactly 32 bytes

struct ProtocolCase {
    const char* name;
    DeviceKind device;
    Call call;
    // Arguments after the index, as the call takes them.
    long arg1 = 0;
    long arg2 = 0;
    double volts = 0.0;
    std::string text{};  // SetSerial
    std::vector<Bytes> writes{};  // expected OUT transfers; empty when nothing may be sent
    ReplyMode reply = ReplyMode::Answer;
    Bytes replyBytes{};
    ResultKind kind = ResultKind::Status;
    double expected = 0.0;  // the result (Kel_Status and long results as numbers)
    // Expected 32-bit out-value of board getters; nullopt when not checked.
    std::optional<std::int64_t> expectOut{};
    // Expected leading bytes of the out buffer (texts, serial, records); bytes after them must still hold
    // kSentinel. Empty with checkBuffer set means the buffer is untouched.
    Bytes expectBuffer{};
    bool checkBuffer = false;
    bool expectFlush = false;
};

// What the caller saw.
struct Outcome {
    double result = 0.0;
    std::int64_t out = 0;  // 32-bit out-value, sign as the parameter's type gives it
    Bytes buffer;          // the whole out buffer after the call (texts, serial, records)
};

namespace detail {

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

inline Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }

inline Bytes Le32(std::uint32_t v) {
    return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}

}  // namespace detail

// The 8-byte header that opens every board frame.
inline Bytes BoardHeader() { return {0xAA, 0xAA, 0x55, 0xAA, 0x55, 0x55, 0xAA, 0x55}; }

// The OUT transfers of one board frame: header, code and length, payload when there is one.
inline std::vector<Bytes> BoardFrame(std::uint16_t code, const Bytes& payload = {}) {
    const auto n = static_cast<std::uint16_t>(payload.size());
    std::vector<Bytes> frame{BoardHeader(), {std::uint8_t(code), std::uint8_t(code >> 8), std::uint8_t(n),
                                             std::uint8_t(n >> 8)}};
    if (!payload.empty()) frame.push_back(payload);
    return frame;
}

// A 64-byte module request: command letter, query flag, optional value bytes 4 to 7.
inline Bytes ModuleRequest(char letter, bool query, const Bytes& value = {}) {
    Bytes r(64, 0);
    r[0] = static_cast<std::uint8_t>(letter);
    r[1] = query ? 0x01 : 0x00;
    for (std::size_t i = 0; i < value.size() && i < 4; ++i) r[4 + i] = value[i];
    return r;
}

// A 64-byte module reply with bytes placed from offset on, zero elsewhere.
inline Bytes ModuleReply(std::size_t offset, const Bytes& bytes) {
    Bytes r(64, 0);
    for (std::size_t i = 0; i < bytes.size() && offset + i < 64; ++i) r[offset + i] = bytes[i];
    return r;
}

inline Bytes QueueRecords(unsigned count) {
    Bytes all;
    for (unsigned i = 0; i < count; ++i) {
        double value = 1.25 * (i + 1);
        std::uint8_t record[28] = {};
        std::memcpy(record, &value, sizeof value);
        for (int b = 8; b < 24; ++b) record[b] = static_cast<std::uint8_t>(b + i);
        record[24] = static_cast<std::uint8_t>(0x20 * (i % 3));
        all.insert(all.end(), record, record + 28);
    }
    return all;
}

// The table. Every case runs on index 0 of a device that was just detected or opened.
inline const std::vector<ProtocolCase>& ProtocolCases() {
    static const std::vector<ProtocolCase> cases = [] {
        using detail::Concat;
        using detail::Le32;
        using detail::Text;
        using K = ResultKind;
        const DeviceKind M = DeviceKind::Module;
        const DeviceKind B = DeviceKind::Board;
        const ReplyMode silent = ReplyMode::Silent;
        const Bytes blank15 = Text("ABCDEFGHIJKLMNOPQRST");  // 20 characters, no NUL
        const Bytes serial = Concat({Text("KB-000123"), Bytes(23, 0)});
        const Bytes blankSerial = Concat({Bytes{0xFF, 0x12}, Bytes(30, 0xFF)});
        const Bytes records = QueueRecords(3);

        return std::vector<ProtocolCase>{
            // Module texts: copied up to and including the NUL, at most 15 characters plus a NUL.
            {.name = "ModuleName", .device = M, .call = Call::GetZorName,
             .writes = {ModuleRequest('N', true)}, .replyBytes = ModuleReply(0, Text("ZOR-100")),
             .kind = K::Flag, .expected = 1, .expectBuffer = Concat({Text("ZOR-100"), {0}}), .checkBuffer = true},
            {.name = "ModuleNameCutTo15", .device = M, .call = Call::GetZorName,
             .writes = {ModuleRequest('N', true)}, .replyBytes = ModuleReply(0, blank15),
             .kind = K::Flag, .expected = 1, .expectBuffer = Concat({Text("ABCDEFGHIJKLMNO"), {0}}),
             .checkBuffer = true},
            {.name = "ModuleVersion", .device = M, .call = Call::GetZorVer,
             .writes = {ModuleRequest('V', true)}, .replyBytes = ModuleReply(0, Text("2.10")),
             .kind = K::Flag, .expected = 1, .expectBuffer = Concat({Text("2.10"), {0}}), .checkBuffer = true},
            {.name = "ModuleSensorFromByte4", .device = M, .call = Call::GetZorSensor,
             .writes = {ModuleRequest('X', true)}, .replyBytes = ModuleReply(0, Text("XXXXR9880U")),
             .kind = K::Flag, .expected = 1, .expectBuffer = Concat({Text("R9880U"), {0}}), .checkBuffer = true},
            {.name = "ModuleSerial", .device = M, .call = Call::GetZorSerial,
             .writes = {ModuleRequest('Y', true)}, .replyBytes = ModuleReply(0, Text("SN0042")),
             .kind = K::Flag, .expected = 1, .expectBuffer = Concat({Text("SN0042"), {0}}), .checkBuffer = true},
            {.name = "ModuleNameSilentLeavesBuffer", .device = M, .call = Call::GetZorName,
             .writes = {ModuleRequest('N', true)}, .reply = silent, .kind = K::Flag, .expected = 0,
             .checkBuffer = true, .expectFlush = true},

            // LED: byte 4 widened with its sign; any non-zero argument switches on with 0x01.
            {.name = "ModuleLedOn", .device = M, .call = Call::GetZorLED, .writes = {ModuleRequest('L', true)},
             .replyBytes = ModuleReply(4, {0x01}), .kind = K::Long, .expected = 1},
            {.name = "ModuleLedSignWidened", .device = M, .call = Call::GetZorLED,
             .writes = {ModuleRequest('L', true)}, .replyBytes = ModuleReply(4, {0xFF}), .kind = K::Long,
             .expected = -1},
            {.name = "ModuleLedSilentReadsOff", .device = M, .call = Call::GetZorLED,
             .writes = {ModuleRequest('L', true)}, .reply = silent, .kind = K::Long, .expected = 0},
            {.name = "ModuleSetLedAnyNonZero", .device = M, .call = Call::SetZorLED, .arg1 = 5,
             .writes = {ModuleRequest('L', false, {0x01})}, .replyBytes = ModuleReply(0, {}), .kind = K::Flag,
             .expected = 1},
            {.name = "ModuleSetLedOff", .device = M, .call = Call::SetZorLED, .arg1 = 0,
             .writes = {ModuleRequest('L', false)}, .replyBytes = ModuleReply(0, {}), .kind = K::Flag,
             .expected = 1},
            {.name = "ModuleSetLedSilent", .device = M, .call = Call::SetZorLED, .arg1 = 1,
             .writes = {ModuleRequest('L', false, {0x01})}, .reply = silent, .kind = K::Flag, .expected = 0},

            // Reading decode: byte 4 never counts, a letter at byte 11 or 12 ends the number.
            {.name = "ModuleDataExponentDropped", .device = M, .call = Call::GetZorData,
             .writes = {ModuleRequest('D', true)}, .replyBytes = ModuleReply(4, Text("+1.2345E-3")),
             .kind = K::Double, .expected = 1.2345},
            {.name = "ModuleDataUnitDropped", .device = M, .call = Call::GetZorData,
             .writes = {ModuleRequest('D', true)}, .replyBytes = ModuleReply(4, Text("+012.34uA")),
             .kind = K::Double, .expected = 12.34},
            {.name = "ModuleDataMinusIgnored", .device = M, .call = Call::GetZorData,
             .writes = {ModuleRequest('D', true)}, .replyBytes = ModuleReply(4, Text("-012.34uA")),
             .kind = K::Double, .expected = 12.34},
            {.name = "ModuleDataAllZero", .device = M, .call = Call::GetZorData,
             .writes = {ModuleRequest('D', true)}, .replyBytes = ModuleReply(0, {}), .kind = K::Double,
             .expected = 0.0},
            {.name = "ModuleDataSilent", .device = M, .call = Call::GetZorData, .writes = {ModuleRequest('D', true)},
             .reply = silent, .kind = K::Double, .expected = 0.0, .expectFlush = true},

            // Voltages: unsigned little-endian millivolts, truncated toward zero on the way out.
            {.name = "ModuleVolt1V", .device = M, .call = Call::GetZorVolt, .writes = {ModuleRequest('S', true)},
             .replyBytes = ModuleReply(4, {0xE8, 0x03, 0x00, 0x00}), .kind = K::Double, .expected = 1.0},
            {.name = "ModuleVoltUnsigned", .device = M, .call = Call::GetZorVolt,
             .writes = {ModuleRequest('S', true)}, .replyBytes = ModuleReply(4, {0xFF, 0xFF, 0xFF, 0xFF}),
             .kind = K::Double, .expected = 4294967.295},
            {.name = "ModuleVoltSilent", .device = M, .call = Call::GetZorVolt, .writes = {ModuleRequest('S', true)},
             .reply = silent, .kind = K::Double, .expected = -1.0, .expectFlush = true},
            {.name = "ModuleSetVoltTruncates", .device = M, .call = Call::SetZorVolt, .volts = 1.005,
             .writes = {ModuleRequest('S', false, {0xEC, 0x03, 0x00, 0x00})},
             .replyBytes = ModuleReply(4, {0xEC, 0x03, 0x00, 0x00}), .kind = K::Double, .expected = 1.004},
            {.name = "ModuleSetVoltUpperBound", .device = M, .call = Call::SetZorVolt, .volts = 1.1,
             .writes = {ModuleRequest('S', false, {0x4C, 0x04, 0x00, 0x00})},
             .replyBytes = ModuleReply(4, {0x4C, 0x04, 0x00, 0x00}), .kind = K::Double, .expected = 1.1},
            {.name = "ModuleSetVoltLowerBound", .device = M, .call = Call::SetZorVolt, .volts = 0.5,
             .writes = {ModuleRequest('S', false, {0xF4, 0x01, 0x00, 0x00})},
             .replyBytes = ModuleReply(4, {0xF4, 0x01, 0x00, 0x00}), .kind = K::Double, .expected = 0.5},
            {.name = "ModuleSetVoltReportsModuleValue", .device = M, .call = Call::SetZorVolt, .volts = 0.7,
             .writes = {ModuleRequest('S', false, {0xBC, 0x02, 0x00, 0x00})},
             .replyBytes = ModuleReply(4, {0x20, 0x03, 0x00, 0x00}), .kind = K::Double, .expected = 0.8},
            {.name = "ModuleSetVoltAboveRange", .device = M, .call = Call::SetZorVolt, .volts = 1.2,
             .kind = K::Double, .expected = -1.0},
            {.name = "ModuleSetVoltBelowRange", .device = M, .call = Call::SetZorVolt, .volts = 0.4,
             .kind = K::Double, .expected = -1.0},
            {.name = "ModuleSetVoltNaN", .device = M, .call = Call::SetZorVolt,
             .volts = std::numeric_limits<double>::quiet_NaN(), .kind = K::Double, .expected = -1.0},
            {.name = "ModuleSetVoltSilent", .device = M, .call = Call::SetZorVolt, .volts = 0.7,
             .writes = {ModuleRequest('S', false, {0xBC, 0x02, 0x00, 0x00})}, .reply = silent, .kind = K::Double,
             .expected = -1.0, .expectFlush = true},

            // Board commands without a reply.
            {.name = "BoardSetRange", .device = B, .call = Call::SetRange, .arg1 = 2, .arg2 = 3,
             .writes = BoardFrame(0x7B, Concat({Le32(2), Le32(3)})), .expected = Status_Success},
            {.name = "BoardSetInputPorts", .device = B, .call = Call::SetInputPorts, .arg1 = 1,
             .writes = BoardFrame(0x7D, Le32(1)), .expected = Status_Success},
            {.name = "BoardClearQueue", .device = B, .call = Call::ClearQueue, .writes = BoardFrame(0x83),
             .expected = Status_Success},
            {.name = "BoardClearTimeStamp", .device = B, .call = Call::ClearTimeStamp, .writes = BoardFrame(0x8C),
             .expected = Status_Success},
            {.name = "BoardAcquireDark", .device = B, .call = Call::AcquireDark, .writes = BoardFrame(0x8F),
             .expected = Status_Success},
            {.name = "BoardSetLed", .device = B, .call = Call::SetLed, .arg1 = 1, .arg2 = 1,
             .writes = BoardFrame(0x8D, Concat({Le32(1), Le32(1)})), .expected = Status_Success},
            {.name = "BoardSetSerial", .device = B, .call = Call::SetSerial, .text = "KB-0000042",
             .writes = BoardFrame(0x85, Text("KB-0000042")), .expected = Status_Success},
            {.name = "BoardSetSerialEmpty", .device = B, .call = Call::SetSerial, .text = "",
             .writes = BoardFrame(0x85), .expected = Status_Success},
            {.name = "BoardSetSerial63", .device = B, .call = Call::SetSerial, .text = std::string(63, 'S'),
             .writes = BoardFrame(0x85, Bytes(63, 'S')), .expected = Status_Success},
            {.name = "BoardSetSerialTooLong", .device = B, .call = Call::SetSerial, .text = std::string(64, 'S'),
             .expected = Status_InvalidData},
            {.name = "BoardDarkCorrection0", .device = B, .call = Call::SetDarkCorrection, .arg1 = 0,
             .writes = BoardFrame(0x90, {0x30, 0, 0, 0}), .expected = Status_Success},
            {.name = "BoardDarkCorrection1", .device = B, .call = Call::SetDarkCorrection, .arg1 = 1,
             .writes = BoardFrame(0x90, {0x31, 0, 0, 0}), .expected = Status_Success},
            {.name = "BoardDarkCorrectionMinus1", .device = B, .call = Call::SetDarkCorrection, .arg1 = -1,
             .writes = BoardFrame(0x90, {0x2D, 0x31, 0, 0}), .expected = Status_Success},
            {.name = "BoardDarkCorrection1000", .device = B, .call = Call::SetDarkCorrection, .arg1 = 1000,
             .writes = BoardFrame(0x90, {0x31, 0x30, 0x30, 0x30}), .expected = Status_Success},
            {.name = "BoardDarkCorrection12345", .device = B, .call = Call::SetDarkCorrection, .arg1 = 12345,
             .writes = BoardFrame(0x90, {0x31, 0x32, 0x33, 0x34}), .expected = Status_Success},

            // Board queries.
            {.name = "BoardGetRange", .device = B, .call = Call::GetRange, .arg1 = 0,
             .writes = BoardFrame(0x7A, Le32(0)), .replyBytes = Le32(3), .expected = Status_Success,
             .expectOut = 3},
            {.name = "BoardGetInputPorts", .device = B, .call = Call::GetInputPorts, .writes = BoardFrame(0x7C),
             .replyBytes = Le32(1), .expected = Status_Success, .expectOut = 1},
            {.name = "BoardGetLed", .device = B, .call = Call::GetLed, .arg1 = 1,
             .writes = BoardFrame(0x8E, Le32(1)), .replyBytes = Le32(1), .expected = Status_Success,
             .expectOut = 1},
            {.name = "BoardGetQueueCount", .device = B, .call = Call::GetQueueCount, .writes = BoardFrame(0x81),
             .replyBytes = Le32(517), .expected = Status_Success, .expectOut = 517},
            {.name = "BoardReadQueue3", .device = B, .call = Call::ReadQueue2, .arg1 = 3,
             .writes = BoardFrame(0x89, Le32(3)), .replyBytes = records, .expected = Status_Success,
             .expectBuffer = records, .checkBuffer = true},
            {.name = "BoardGetSerial", .device = B, .call = Call::GetSerial, .writes = BoardFrame(0x86),
             .replyBytes = serial, .expected = Status_Success, .expectBuffer = serial, .checkBuffer = true},
            {.name = "BoardGetSerialBlank", .device = B, .call = Call::GetSerial, .writes = BoardFrame(0x86),
             .replyBytes = blankSerial, .expected = Status_InvalidData, .expectBuffer = blankSerial,
             .checkBuffer = true},
            {.name = "BoardGetDarkCorrection", .device = B, .call = Call::GetDarkCorrection,
             .writes = BoardFrame(0x96), .replyBytes = Le32(0xFFFFFFFE), .expected = Status_Success,
             .expectOut = -2},
            {.name = "BoardGetDIn", .device = B, .call = Call::GetDIn, .writes = BoardFrame(0x96),
             .replyBytes = Le32(6), .expected = Status_Success, .expectOut = 6},
            {.name = "BoardFirmwareVersion", .device = B, .call = Call::GetFirmwareVersion,
             .writes = BoardFrame(0x97), .replyBytes = Le32(0x00100203), .expected = Status_Success,
             .expectOut = 0x00100203},

            // Board queries whose reply never comes.
            {.name = "BoardGetQueueCountSilent", .device = B, .call = Call::GetQueueCount,
             .writes = BoardFrame(0x81), .reply = silent, .expected = Status_Timeout},
            {.name = "BoardFirmwareVersionSilent", .device = B, .call = Call::GetFirmwareVersion,
             .writes = BoardFrame(0x97), .reply = silent, .expected = Status_Timeout},
            {.name = "BoardGetRangeSilentStillSucceeds", .device = B, .call = Call::GetRange, .arg1 = 0,
             .writes = BoardFrame(0x7A, Le32(0)), .reply = silent, .expected = Status_Success},
            {.name = "BoardGetInputPortsSilentStillSucceeds", .device = B, .call = Call::GetInputPorts,
             .writes = BoardFrame(0x7C), .reply = silent, .expected = Status_Success},
            {.name = "BoardGetLedSilentStillSucceeds", .device = B, .call = Call::GetLed, .arg1 = 1,
             .writes = BoardFrame(0x8E, Le32(1)), .reply = silent, .expected = Status_Success},
            {.name = "BoardGetSerialSilent", .device = B, .call = Call::GetSerial, .writes = BoardFrame(0x86),
             .reply = silent, .expected = Status_Timeout},
        };
    }();
    return cases;
}

// Test frameworks that print parameters (GoogleTest's PrintTo) show the case by its name.
inline void PrintTo(const ProtocolCase& c, std::ostream* os) { *os << c.name; }

// Makes the call of a case on the given index with fresh objects (they carry no state) and collects what
// the caller sees. Out buffers start as kSentinel bytes.
inline Outcome RunProtocolCall(const ProtocolCase& c, int index) {
    KelDeviceCtrl::CZorCtrl zor;
    KelDeviceCtrl::CPdaCtrl pda;
    Outcome o;
    std::uint32_t word = 0x5A5A5A5A;
    auto outWord = [&]() -> std::int64_t { return static_cast<std::int64_t>(word); };
    auto asInt = [&]() -> std::int64_t {
        std::int32_t v;
        std::memcpy(&v, &word, 4);
        return v;
    };
    auto status = [&](Kel_Status s) { o.result = static_cast<double>(s); };
    auto textCall = [&](long (KelDeviceCtrl::CZorCtrl::*get)(int, char*, int)) {
        o.buffer.assign(kTextBufferSize, kSentinel);
        o.result = static_cast<double>((zor.*get)(index, reinterpret_cast<char*>(o.buffer.data()), 17));
    };
    switch (c.call) {
    case Call::GetZorName: textCall(&KelDeviceCtrl::CZorCtrl::GetZorName); break;
    case Call::GetZorVer: textCall(&KelDeviceCtrl::CZorCtrl::GetZorVer); break;
    case Call::GetZorSensor: textCall(&KelDeviceCtrl::CZorCtrl::GetZorSensor); break;
    case Call::GetZorSerial: textCall(&KelDeviceCtrl::CZorCtrl::GetZorSerial); break;
    case Call::GetZorLED: o.result = static_cast<double>(zor.GetZorLED(index)); break;
    case Call::SetZorLED: o.result = static_cast<double>(zor.SetZorLED(index, c.arg1)); break;
    case Call::GetZorData: o.result = zor.GetZorData(index); break;
    case Call::GetZorVolt: o.result = zor.GetZorVolt(index); break;
    case Call::SetZorVolt: o.result = zor.SetZorVolt(index, c.volts); break;
    case Call::GetFirmwareVersion: {
        unsigned int v = word;
        status(pda.GetFirmwareVersion(index, &v));
        word = v;
        o.out = outWord();
        break;
    }
    case Call::SetRange: status(pda.SetRange(index, PdaRangePorts(c.arg1), int(c.arg2))); break;
    case Call::GetRange: {
        int v = int(word);
        status(pda.GetRange(index, PdaRangePorts(c.arg1), &v));
        std::memcpy(&word, &v, 4);
        o.out = asInt();
        break;
    }
    case Call::SetInputPorts: status(pda.SetInputPorts(index, PdaInputPorts(c.arg1))); break;
    case Call::GetInputPorts: {
        PdaInputPorts v{};
        std::memcpy(&v, &word, 4);
        status(pda.GetInputPorts(index, &v));
        std::memcpy(&word, &v, 4);
        o.out = asInt();
        break;
    }
    case Call::GetQueueCount: {
        unsigned int v = word;
        status(pda.GetQueueCount(index, &v));
        word = v;
        o.out = outWord();
        break;
    }
    case Call::ReadQueue2: {
        const auto count = static_cast<unsigned>(c.arg1);
        o.buffer.assign((count + 1) * sizeof(Kel_QueueData2), kSentinel);
        status(pda.ReadQueue2(index, reinterpret_cast<Kel_QueueData2*>(o.buffer.data()), count));
        break;
    }
    case Call::ClearQueue: status(pda.ClearQueue(index)); break;
    case Call::GetSerial:
        o.buffer.assign(kSerialBufferSize, kSentinel);
        status(pda.GetSerial(index, reinterpret_cast<char*>(o.buffer.data())));
        break;
    case Call::SetSerial: {
        std::string copy = c.text;
        status(pda.SetSerial(index, copy.data()));
        break;
    }
    case Call::AcquireDark: status(pda.AcquireDark(index)); break;
    case Call::SetDarkCorrection: status(pda.SetDarkCorrection(index, int(c.arg1))); break;
    case Call::GetDarkCorrection:
    case Call::GetDIn: {
        int v = int(word);
        status(c.call == Call::GetDIn ? pda.GetDIn(index, &v) : pda.GetDarkCorrection(index, &v));
        std::memcpy(&word, &v, 4);
        o.out = asInt();
        break;
    }
    case Call::ClearTimeStamp: status(pda.ClearTimeStamp(index)); break;
    case Call::SetLed: status(pda.SetLed(index, PdaLedType(c.arg1), KelLedStatus(c.arg2))); break;
    case Call::GetLed: {
        KelLedStatus v{};
        std::memcpy(&v, &word, 4);
        status(pda.GetLed(index, PdaLedType(c.arg1), &v));
        std::memcpy(&word, &v, 4);
        o.out = asInt();
        break;
    }
    }
    return o;
}

// Empty when the outcome is what the case expects; otherwise a readable account of the difference.
inline std::string DescribeMismatch(const ProtocolCase& c, const Outcome& o) {
    std::ostringstream why;
    bool same = false;
    switch (c.kind) {
    case ResultKind::Flag: same = (o.result != 0.0) == (c.expected != 0.0); break;
    case ResultKind::Double:
        same = o.result == c.expected || (std::isnan(o.result) && std::isnan(c.expected));
        break;
    case ResultKind::Long:
    case ResultKind::Status: same = o.result == c.expected; break;
    }
    if (!same) why << "result " << o.result << ", expected " << c.expected << ". ";
    if (c.expectOut && o.out != *c.expectOut) why << "out-value " << o.out << ", expected " << *c.expectOut << ". ";
    if (c.checkBuffer) {
        for (std::size_t i = 0; i < o.buffer.size(); ++i) {
            const std::uint8_t want = i < c.expectBuffer.size() ? c.expectBuffer[i] : kSentinel;
            if (o.buffer[i] != want) {
                why << "buffer byte " << i << " is " << int(o.buffer[i]) << ", expected " << int(want) << ". ";
                break;
            }
        }
    }
    return why.str();
}

}  // namespace kel::test

#endif  // KEL_TESTS_DEVICE_PROTOCOLCASES_H
