// The devices group: the bench as zor-cli scan finds it, the form's output controls, and each operation
// of the device library by its own indexes. Everything is the monitor core's or the library's; this only
// checks the arguments and turns results into statuses.
#include <cstring>
#include <memory>

#include "Bench.h"
#include "ChannelInfo.h"
#include "ClassicNumber.h"
#include "DeviceBackend.h"
#include "OutputControls.h"

namespace zor::capi {
namespace {

// The device library reads its backend once, at the first device call of the process: every bench of
// the process has the backend and bench file of the first.
struct BackendChoice {
    // Stays false until a backend has been selected without failure; from then on g_choice no
    // longer changes.
    bool made = false;
    int backend = ZOR_BACKEND_USB;
    // Empty for USB as well as for the built-in simulated bench, so backend has to be read along
    // with it.
    std::string benchFile;
};

// Guards g_choice for the whole process. The mutex inside a zor_bench cannot do this, because two
// threads opening their first benches share no bench yet.
std::mutex g_choiceMutex;
BackendChoice g_choice;

// Words a settled choice for the ZOR_E_BENCH_FIXED message, so that the caller learns which
// backend the process is held to.
std::string Describe(const BackendChoice& choice) {
    if (choice.backend == ZOR_BACKEND_USB) return "real devices (USB)";
    return choice.benchFile.empty() ? "the built-in simulated bench" : "the simulated bench of " + choice.benchFile;
}

// Settles the backend on the first successful call, and afterwards only compares. A later call
// passes when it asks for the same backend and the same bench file, the names compared as plain
// text: two spellings of one path count as different.
int ChooseBackend(int backend, const std::string& benchFile) {
    if (backend != ZOR_BACKEND_USB && backend != ZOR_BACKEND_SIMULATED) {
        return Fail(ZOR_E_OUT_OF_RANGE, "no backend " + std::to_string(backend));
    }
    // Held across the comparison, the selection and the store, so that two threads opening at once
    // cannot both find made false and select different backends.
    const std::lock_guard lock(g_choiceMutex);
    // The file name is dropped for USB, where it has no meaning. Opening USB with "a.txt" and
    // later with no name thus stores and compares an empty string both times, and the second open
    // is accepted.
    const BackendChoice wanted{true, backend, backend == ZOR_BACKEND_SIMULATED ? benchFile : std::string()};
    if (g_choice.made) {
        if (g_choice.backend == wanted.backend && g_choice.benchFile == wanted.benchFile) return kOk;
        return Fail(ZOR_E_BENCH_FIXED, "this process uses " + Describe(g_choice));
    }
    if (backend == ZOR_BACKEND_SIMULATED) {
        std::string problem;
        // A bench file that cannot be used returns before g_choice is written, so made is still
        // false and the caller may try again with another file or backend.
        if (!SelectSimulatedBench(benchFile, &problem)) return Fail(ZOR_E_BENCH_FILE, problem);
    } else {
        SelectUsbDevices();
    }
    // Recorded last, once the selection has gone through.
    g_choice = wanted;
    return kOk;
}

// Like the other Check functions, returns kOk or the failure with its message already set. Callers
// write "if (const int checked = ...) return checked;", which depends on ZOR_OK being 0.
int CheckModule(int module) {
    if (module < 0 || module >= ZOR_MODULE_INDEXES) return Fail(ZOR_E_OUT_OF_RANGE, "no module index " + std::to_string(module));
    return kOk;
}

int CheckBoard(int board) {
    if (board < 0 || board >= ZOR_BOARD_INDEXES) return Fail(ZOR_E_OUT_OF_RANGE, "no board index " + std::to_string(board));
    return kOk;
}

// For the calls that need a device behind the channel. The range test has to come first, as the
// channel then indexes m_bPresent. Presence is what the last detection found, not a fresh question
// to the device.
int CheckChannel(const zor_bench& bench, int channel) {
    if (!ValidChannel(channel)) return Fail(ZOR_E_OUT_OF_RANGE, "no channel " + std::to_string(channel));
    if (!bench.state.m_bPresent[channel]) {
        return Fail(ZOR_E_NO_DEVICE, "channel " + std::to_string(channel) + ": no device was found there");
    }
    return kOk;
}

// Strictly 0 or 1: any other non-zero value is refused instead of being read as on.
int CheckOnOff(int on) {
    if (on != 0 && on != 1) return Fail(ZOR_E_OUT_OF_RANGE, "on is 0 or 1, not " + std::to_string(on));
    return kOk;
}

// A board port that detection opened and whose handle the library now calls invalid is gone.
int BoardStatus(const zor_bench& bench, int board, Kel_Status status) {
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when Kel_Status gains one. Until it has a case, such a value ends in the ZOR_E_DEVICE return
    // below.
    switch (status) {
    case Status_Success:
        return kOk;
    case Status_InvalidHandle: {
        // Board 1 is looked up at m_bPresent[kModuleChannels + 1], which is channel 5. The test
        // against kBoardPorts comes first because board indexes the monitor has no channel for may
        // get here; for those the answer is ZOR_E_NO_DEVICE.
        const bool opened = board < kBoardPorts && bench.state.m_bPresent[kModuleChannels + board];
        return Fail(opened ? ZOR_E_DEVICE_GONE : ZOR_E_NO_DEVICE, "board " + std::to_string(board));
    }
    case Status_NoMemory:
        return Fail(ZOR_E_NO_MEMORY, "board " + std::to_string(board));
    case Status_Timeout:
        return Fail(ZOR_E_DEVICE_TIMEOUT, "board " + std::to_string(board));
    case Status_InvalidData:
        return Fail(ZOR_E_INVALID_DATA, "board " + std::to_string(board));
    case Status_DeviceError:
        break;
    }
    return Fail(ZOR_E_DEVICE, "board " + std::to_string(board));
}

// Turns the library's convention for modules, 0 for no answer, into a status. Callers that
// recognise a failure in another way pass a literal 0 to get the same status and message.
int ModuleAnswered(long answered, int module) {
    return answered != 0 ? ZOR_OK : Fail(ZOR_E_DEVICE, "module " + std::to_string(module) + " did not answer");
}

using ModuleTextQuery = long (KelDeviceCtrl::CZorCtrl::*)(int, char*, int);

// Shared body of the four text calls, which differ only in the member function passed as query.
// The index, the pointer and the capacity are checked before the module is asked.
int ModuleText(zor_bench* bench, int module, char* text, std::size_t capacity, ModuleTextQuery query) {
    return WithBench(bench, [&](zor_bench& b) {
        if (const int checked = CheckModule(module)) return checked;
        if (text == nullptr) return Fail(ZOR_E_NULL_ARGUMENT, "text is null");
        if (capacity < ZOR_MODULE_TEXT_BYTES) return Fail(ZOR_E_BUFFER_TOO_SMALL, "a module text takes 16 bytes");
        // The library writes into this buffer and not into the caller's, so text keeps its
        // contents when the module does not answer.
        char got[kModuleTextCapacity] = {};
        const long answered = (b.zor.*query)(module, got, kModuleTextCapacity);
        if (answered == 0) return ModuleAnswered(answered, module);
        std::memcpy(text, got, ZOR_MODULE_TEXT_BYTES);
        // Ends the text even if the bytes copied fill the whole field without a NUL.
        text[ZOR_MODULE_TEXT_BYTES - 1] = '\0';
        return kOk;
    });
}

template <typename Body>
int OnBoard(zor_bench* bench, int board, Body&& body) {
    // The body runs with the bench's lock held and the index already in range. It must not call
    // another zor_ function on the same bench: the mutex is not recursive, so the thread would
    // wait for itself.
    return WithBench(bench, [&](zor_bench& b) {
        if (const int checked = CheckBoard(board)) return checked;
        return body(b);
    });
}

template <typename Body>
int OnModule(zor_bench* bench, int module, Body&& body) {
    // The module counterpart of OnBoard, with the same rule for the body: no zor_ call on the same
    // bench from inside it.
    return WithBench(bench, [&](zor_bench& b) {
        if (const int checked = CheckModule(module)) return checked;
        return body(b);
    });
}

// Mixes two sources: the LED and the control voltage are what the last detection recorded in
// bench.detected, while the four texts are asked of the module again on each call. The caller has
// made sure that the channel is present. Texts longer than their field are cut by CopyField.
void DescribeModule(zor_bench& bench, int ch, zor_channel_info& info) {
    const DetectedChannel& shown = bench.detected.channel[ch];
    info.kind = ZOR_CHANNEL_MODULE;
    info.index = ch;
    info.led = shown.ledChecked ? 1 : 0;
    // Detection keeps the voltage as the text shown for it, so the number is parsed back from
    // there.
    info.control_volts = ParseClassicDouble(shown.voltText);
    CopyField(GetModuleSerialText(bench.modules, ch), info.serial);
    CopyField(GetModuleNameText(bench.modules, ch), info.name);
    CopyField(GetModuleSensorText(bench.modules, ch), info.sensor);
    CopyField(GetModuleVersionText(bench.modules, ch), info.version);
}

void DescribeBoard(zor_bench& bench, int ch, zor_channel_info& info) {
    // Board channels follow the module channels: channel 6 is port 2. The library's calls take the
    // port, bench.detected takes the channel.
    const int port = ch - kModuleChannels;
    const DetectedChannel& shown = bench.detected.channel[ch];
    info.kind = ZOR_CHANNEL_BOARD;
    info.index = port;
    info.led = shown.ledChecked ? 1 : 0;
    info.range = shown.rangeSelection;
    CopyField(GetBoardSerialText(bench.boards, port), info.serial);
    unsigned int firmware = 0;
    // An unreadable version is reported as 0, and the text below is then made from 0 too; the rest
    // of the description stays usable.
    if (bench.boards.GetFirmwareVersion(port, &firmware) != Status_Success) firmware = 0;
    info.firmware = firmware;
    CopyField(FirmwareVersionText(firmware), info.firmware_text);
}

}  // namespace
}  // namespace zor::capi

using namespace zor;
using namespace zor::capi;

extern "C" {

ZOR_API int zor_bench_open(int backend, const char* bench_file, zor_bench** bench) {
    // Uses Guarded directly, since there is no bench yet whose lock WithBench could take.
    return Guarded([&]() -> int {
        if (bench == nullptr) return Fail(ZOR_E_NULL_ARGUMENT, "bench is null");
        // Comes before the bench is made and its devices are detected, because the first device
        // call fixes the library's backend. A null bench_file is treated as an empty name, which
        // with the simulated backend means the built-in bench.
        if (const int chosen = ChooseBackend(backend, bench_file != nullptr ? bench_file : "")) return chosen;
        // Owned by the unique_ptr until detection is through: if that throws, the bench is freed
        // and the caller's pointer is left as it was. Finding no device at a channel is no failure
        // here; zor_bench_present tells which ones answered.
        auto made = std::make_unique<zor_bench>();
        made->detected = DetectChannels(made->state, made->modules, made->boards);
        *bench = made.release();
        return kOk;
    });
}

ZOR_API int zor_bench_close(zor_bench* bench) {
    // Closing null succeeds, as free() does with a null pointer; WithBench would report it as a
    // null argument.
    if (bench == nullptr) return kOk;
    const int released = WithBench(bench, [](zor_bench& b) {
        if (b.state.m_bDetected) ReleaseChannels(b.state, b.modules, b.boards);
        return kOk;
    });
    // The bench survives this return and its handle stays valid. Fail is called a second time to
    // add the message, as WithBench reports ZOR_E_BUSY without one.
    if (released == ZOR_E_BUSY) return Fail(ZOR_E_BUSY, "release the bench's session first");
    // Has to wait until WithBench has returned: its lock_guard unlocks a mutex that is part of the
    // bench. After a failure other than ZOR_E_BUSY the bench is deleted all the same, so the
    // handle must not be used again whatever that status says.
    delete bench;
    return released;
}

ZOR_API int zor_bench_detect(zor_bench* bench) {
    return WithBench(bench, [](zor_bench& b) {
        // What the previous detection holds is released before the devices are looked for again.
        // On a bench where nothing is marked as detected this step is skipped.
        if (b.state.m_bDetected) ReleaseChannels(b.state, b.modules, b.boards);
        b.detected = DetectChannels(b.state, b.modules, b.boards);
        return kOk;
    });
}

ZOR_API int zor_bench_present(zor_bench* bench, int channel, int* present) {
    return WithBench(bench, [&](zor_bench& b) {
        // Does not use CheckChannel, since an absent device is an answer here and not a failure.
        if (!ValidChannel(channel)) return Fail(ZOR_E_OUT_OF_RANGE, "no channel " + std::to_string(channel));
        if (present == nullptr) return Fail(ZOR_E_NULL_ARGUMENT, "present is null");
        *present = b.state.m_bPresent[channel] ? 1 : 0;
        return kOk;
    });
}

ZOR_API int zor_bench_channel(zor_bench* bench, int channel, zor_channel_info* info) {
    return WithBench(bench, [&](zor_bench& b) {
        if (!ValidChannel(channel)) return Fail(ZOR_E_OUT_OF_RANGE, "no channel " + std::to_string(channel));
        if (info == nullptr) return Fail(ZOR_E_NULL_ARGUMENT, "info is null");
        // Filled in a local and copied out at the end, so that an exception on the way leaves the
        // caller's struct unchanged. A channel without a device also returns kOk, with only its
        // number and a range of -1 set and the rest zero.
        zor_channel_info described = {};
        described.channel = channel;
        // Means that there is no range. It remains for modules and absent channels; DescribeBoard
        // overwrites it.
        described.range = -1;
        if (b.state.m_bPresent[channel]) {
            if (channel < kModuleChannels) {
                DescribeModule(b, channel, described);
            } else {
                DescribeBoard(b, channel, described);
            }
        }
        *info = described;
        return kOk;
    });
}

ZOR_API int zor_bench_channel_text(zor_bench* bench, int channel, char* text, size_t capacity) {
    return WithBench(bench, [&](zor_bench& b) {
        if (const int checked = CheckChannel(b, channel)) return checked;
        if (text == nullptr) return Fail(ZOR_E_NULL_ARGUMENT, "text is null");
        const std::string info = channel < kModuleChannels ? ModuleInfoText(b.modules, channel)
                                                           : GetBoardInfoText(b.boards, channel - kModuleChannels);
        // The text is copied whole or not at all. A text of 40 characters needs a capacity of 41,
        // and the message gives that figure, so a caller can retry with a larger buffer.
        if (!CopyText(info, text, capacity)) {
            return Fail(ZOR_E_BUFFER_TOO_SMALL, "the text takes " + std::to_string(info.size() + 1) + " bytes");
        }
        return kOk;
    });
}

ZOR_API int zor_bench_set_led(zor_bench* bench, int channel, int on) {
    return WithBench(bench, [&](zor_bench& b) {
        if (const int checked = CheckChannel(b, channel)) return checked;
        if (const int checked = CheckOnOff(on)) return checked;
        // Nothing that ApplyLed does enters the status: kOk says that the arguments were valid and
        // the channel present. zor_module_set_led and zor_board_set_led pass on the device's own
        // answer.
        ApplyLed(channel, on == 1, b.modules, b.boards);
        return kOk;
    });
}

ZOR_API int zor_bench_set_control_voltage(zor_bench* bench, int channel, double volts) {
    return WithBench(bench, [&](zor_bench& b) {
        // Tested before presence, so that channel 5 is always reported as out of range, whether or
        // not a board is attached there.
        if (!ValidChannel(channel) || channel >= kModuleChannels) {
            return Fail(ZOR_E_OUT_OF_RANGE, "channel " + std::to_string(channel) + " is no module channel (0 to 3)");
        }
        if (const int checked = CheckChannel(b, channel)) return checked;
        double taken = 0.0;
        if (!ControlVoltageFromValue(volts, &taken)) return Fail(ZOR_E_OUT_OF_RANGE, "the control voltage is 0.5 to 1.0 V");
        // Sends the value that ControlVoltageFromValue handed back, not the caller's argument.
        SendControlVoltage(channel, taken, b.modules);
        return kOk;
    });
}

ZOR_API int zor_bench_set_range(zor_bench* bench, int channel, int range) {
    return WithBench(bench, [&](zor_bench& b) {
        if (!ValidChannel(channel) || channel < kModuleChannels) {
            return Fail(ZOR_E_OUT_OF_RANGE, "channel " + std::to_string(channel) + " is no board channel (4 to 7)");
        }
        if (const int checked = CheckChannel(b, channel)) return checked;
        // The range is checked here because ApplyRangeSelection returns nothing that this call
        // could turn into a status.
        if (range < ZOR_RANGE_X1 || range > ZOR_RANGE_X10000) return Fail(ZOR_E_OUT_OF_RANGE, "no range " + std::to_string(range));
        ApplyRangeSelection(channel - kModuleChannels, range, b.boards);
        return kOk;
    });
}

ZOR_API int zor_bench_read(zor_bench* bench, int channel, double* microamps) {
    return WithBench(bench, [&](zor_bench& b) {
        if (const int checked = CheckChannel(b, channel)) return checked;
        // Checked ahead of Take, so that a call which could not deliver its result does not read
        // the device.
        if (microamps == nullptr) return Fail(ZOR_E_NULL_ARGUMENT, "microamps is null");
        const ChannelReader::Reading reading = b.reader.Take(channel);
        // The reader is told of each reading, failed ones included, so this stays above the two
        // returns for failures.
        b.reader.Note(channel, reading);
        if (reading.outcome == ChannelReader::Outcome::Gone) return Fail(ZOR_E_DEVICE_GONE, "channel " + std::to_string(channel));
        if (reading.outcome == ChannelReader::Outcome::Failed) return Fail(ZOR_E_DEVICE, "channel " + std::to_string(channel));
        *microamps = reading.value;
        return kOk;
    });
}

// Modules.

ZOR_API int zor_module_detect(zor_bench* bench, int module) {
    // Goes straight to the library and leaves bench.state alone. The zor_bench_ calls therefore go
    // on judging a channel by the last zor_bench_detect, whatever is detected or closed by index
    // here.
    return OnModule(bench, module, [&](zor_bench& b) {
        return b.zor.DetectZorDevice(module) != 0 ? ZOR_OK : Fail(ZOR_E_NO_DEVICE, "module " + std::to_string(module));
    });
}

ZOR_API int zor_module_close(zor_bench* bench, int module) {
    return OnModule(bench, module, [&](zor_bench& b) { return ModuleAnswered(b.zor.CloseZorDevice(module), module); });
}

ZOR_API int zor_module_name(zor_bench* bench, int module, char* text, size_t capacity) {
    return ModuleText(bench, module, text, capacity, &KelDeviceCtrl::CZorCtrl::GetZorName);
}
ZOR_API int zor_module_version(zor_bench* bench, int module, char* text, size_t capacity) {
    return ModuleText(bench, module, text, capacity, &KelDeviceCtrl::CZorCtrl::GetZorVer);
}
ZOR_API int zor_module_sensor(zor_bench* bench, int module, char* text, size_t capacity) {
    return ModuleText(bench, module, text, capacity, &KelDeviceCtrl::CZorCtrl::GetZorSensor);
}
ZOR_API int zor_module_serial(zor_bench* bench, int module, char* text, size_t capacity) {
    return ModuleText(bench, module, text, capacity, &KelDeviceCtrl::CZorCtrl::GetZorSerial);
}

ZOR_API int zor_module_get_led(zor_bench* bench, int module, int* on) {
    return OnModule(bench, module, [&](zor_bench& b) {
        if (on == nullptr) return Fail(ZOR_E_NULL_ARGUMENT, "on is null");
        *on = b.zor.GetZorLED(module) != 0 ? 1 : 0;
        return kOk;
    });
}

ZOR_API int zor_module_set_led(zor_bench* bench, int module, int on) {
    return OnModule(bench, module, [&](zor_bench& b) {
        if (const int checked = CheckOnOff(on)) return checked;
        return ModuleAnswered(b.zor.SetZorLED(module, on), module);
    });
}

ZOR_API int zor_module_reading(zor_bench* bench, int module, double* value) {
    return OnModule(bench, module, [&](zor_bench& b) {
        if (value == nullptr) return Fail(ZOR_E_NULL_ARGUMENT, "value is null");
        *value = b.zor.GetZorData(module);
        return kOk;
    });
}

ZOR_API int zor_module_get_volts(zor_bench* bench, int module, double* volts) {
    return OnModule(bench, module, [&](zor_bench& b) {
        if (volts == nullptr) return Fail(ZOR_E_NULL_ARGUMENT, "volts is null");
        const double got = b.zor.GetZorVolt(module);
        // The library reports a missing answer as exactly -1.0, which a double holds without
        // rounding, so the equality test is reliable. The caller's volts is not written then.
        if (got == -1.0) return ModuleAnswered(0, module);
        *volts = got;
        return kOk;
    });
}

ZOR_API int zor_module_set_volts(zor_bench* bench, int module, double volts, double* reported) {
    // The bound is written as a negated "inside" test so that NaN is refused too: comparisons with
    // NaN are false, and "volts < 0.5 || volts > 1.1" would let it through.
    return OnModule(bench, module, [&](zor_bench& b) {
        // The library's own bound; it sends nothing outside it either.
        if (!(volts >= 0.5 && volts <= 1.1)) return Fail(ZOR_E_OUT_OF_RANGE, "the module takes 0.5 to 1.1 V");
        const double back = b.zor.SetZorVolt(module, volts);
        if (back == -1.0) return ModuleAnswered(0, module);
        // The voltage reported back is optional: a caller who only wants the status passes null.
        if (reported != nullptr) *reported = back;
        return kOk;
    });
}

// Boards.

ZOR_API int zor_board_open(zor_bench* bench, int board) {
    return OnBoard(bench, board, [&](zor_bench& b) {
        const Kel_Status status = b.pda.OpenUsb(board);
        // Any failure to open counts as no device. BoardStatus is not used, as it could call a
        // port that detection had opened earlier gone.
        return status == Status_Success ? ZOR_OK : Fail(ZOR_E_NO_DEVICE, "board " + std::to_string(board));
    });
}

ZOR_API int zor_board_close(zor_bench* bench, int board) {
    return OnBoard(bench, board, [&](zor_bench& b) { return BoardStatus(b, board, b.pda.CloseUsb(board)); });
}

ZOR_API int zor_board_firmware(zor_bench* bench, int board, unsigned int* version) {
    return OnBoard(bench, board, [&](zor_bench& b) {
        if (version == nullptr) return Fail(ZOR_E_NULL_ARGUMENT, "version is null");
        unsigned int got = 0;
        const int status = BoardStatus(b, board, b.pda.GetFirmwareVersion(board, &got));
        // Written on success only. The other board getters follow the same pattern, so a caller's
        // variable keeps its value when the call fails.
        if (status == ZOR_OK) *version = got;
        return status;
    });
}

ZOR_API int zor_board_set_range(zor_bench* bench, int board, int port, int range) {
    return OnBoard(bench, board, [&](zor_bench& b) {
        // Port and range are handed on as they are, and the library's status decides about them.
        // zor_bench_set_range, in contrast, checks the range itself.
        return BoardStatus(b, board, b.pda.SetRange(board, static_cast<PdaRangePorts>(port), range));
    });
}

ZOR_API int zor_board_get_range(zor_bench* bench, int board, int port, int* range) {
    return OnBoard(bench, board, [&](zor_bench& b) {
        if (range == nullptr) return Fail(ZOR_E_NULL_ARGUMENT, "range is null");
        int got = 0;
        const int status = BoardStatus(b, board, b.pda.GetRange(board, static_cast<PdaRangePorts>(port), &got));
        if (status == ZOR_OK) *range = got;
        return status;
    });
}

ZOR_API int zor_board_set_input_ports(zor_bench* bench, int board, int ports) {
    return OnBoard(bench, board, [&](zor_bench& b) {
        return BoardStatus(b, board, b.pda.SetInputPorts(board, static_cast<PdaInputPorts>(ports)));
    });
}

ZOR_API int zor_board_get_input_ports(zor_bench* bench, int board, int* ports) {
    return OnBoard(bench, board, [&](zor_bench& b) {
        if (ports == nullptr) return Fail(ZOR_E_NULL_ARGUMENT, "ports is null");
        PdaInputPorts got = PdaInputPortsNone;
        const int status = BoardStatus(b, board, b.pda.GetInputPorts(board, &got));
        if (status == ZOR_OK) *ports = got;
        return status;
    });
}

ZOR_API int zor_board_queue_count(zor_bench* bench, int board, unsigned int* count) {
    return OnBoard(bench, board, [&](zor_bench& b) {
        if (count == nullptr) return Fail(ZOR_E_NULL_ARGUMENT, "count is null");
        unsigned int got = 0;
        const int status = BoardStatus(b, board, b.pda.GetQueueCount(board, &got));
        if (status == ZOR_OK) *count = got;
        return status;
    });
}

ZOR_API int zor_board_read_queue(zor_bench* bench, int board, zor_queue_record* records, size_t capacity,
                                 unsigned int count) {
    // The records are copied as raw bytes further down, so the public struct must match the
    // library's in size. Whoever changes zor_queue_record has to keep its fields in the same
    // layout too, which this does not check.
    static_assert(sizeof(zor_queue_record) == sizeof(Kel_QueueData2));
    return OnBoard(bench, board, [&](zor_bench& b) {
        if (records == nullptr) return Fail(ZOR_E_NULL_ARGUMENT, "records is null");
        // Refused before the queue is read: with count 20 and capacity 10 the library is not
        // called at all.
        if (count > capacity) return Fail(ZOR_E_BUFFER_TOO_SMALL, "records holds fewer than count");
        // The library writes only what a successful read brought; a failed one leaves the array alone.
        std::unique_ptr<Kel_QueueData2[]> got(new Kel_QueueData2[count == 0 ? 1 : count]);
        // A count of 0 still reaches the library, with a one-element buffer behind the pointer,
        // and its status is returned; the copy below then moves no bytes.
        const int status = BoardStatus(b, board, b.pda.ReadQueue2(board, got.get(), count));
        if (status == ZOR_OK) std::memcpy(records, got.get(), sizeof(Kel_QueueData2) * count);
        return status;
    });
}

ZOR_API int zor_board_clear_queue(zor_bench* bench, int board) {
    return OnBoard(bench, board, [&](zor_bench& b) { return BoardStatus(b, board, b.pda.ClearQueue(board)); });
}

ZOR_API int zor_board_get_serial(zor_bench* bench, int board, unsigned char* serial, size_t capacity) {
    return OnBoard(bench, board, [&](zor_bench& b) {
        if (serial == nullptr) return Fail(ZOR_E_NULL_ARGUMENT, "serial is null");
        if (capacity < ZOR_BOARD_SERIAL_BYTES) return Fail(ZOR_E_BUFFER_TOO_SMALL, "a board serial takes 32 bytes");
        char got[ZOR_BOARD_SERIAL_BYTES] = {};
        const Kel_Status read = b.pda.GetSerial(board, got);
        // A blank serial's bytes are copied all the same, as the library copies them.
        if (read == Status_Success || read == Status_InvalidData) std::memcpy(serial, got, sizeof got);
        // For a blank serial the caller gets ZOR_E_INVALID_DATA and yet a filled buffer, the one
        // failure here after which the output has been written. The bytes are raw, with no NUL
        // added.
        return BoardStatus(b, board, read);
    });
}

ZOR_API int zor_board_set_serial(zor_bench* bench, int board, const char* serial) {
    return OnBoard(bench, board, [&](zor_bench& b) {
        if (serial == nullptr) return Fail(ZOR_E_NULL_ARGUMENT, "serial is null");
        std::string text(serial);  // the library takes a mutable buffer, and writes nothing into it
        return BoardStatus(b, board, b.pda.SetSerial(board, text.data()));
    });
}

ZOR_API int zor_board_acquire_dark(zor_bench* bench, int board) {
    return OnBoard(bench, board, [&](zor_bench& b) { return BoardStatus(b, board, b.pda.AcquireDark(board)); });
}

ZOR_API int zor_board_set_dark_correction(zor_bench* bench, int board, int setting) {
    return OnBoard(bench, board, [&](zor_bench& b) { return BoardStatus(b, board, b.pda.SetDarkCorrection(board, setting)); });
}

using BoardWordQuery = Kel_Status (KelDeviceCtrl::CPdaCtrl::*)(int, int*);

// Shared body of the getters that read one int from a board. It stands outside the unnamed
// namespace, so static is what keeps it local to this source.
static int BoardWord(zor_bench* bench, int board, int* value, BoardWordQuery query) {
    return OnBoard(bench, board, [&](zor_bench& b) {
        if (value == nullptr) return Fail(ZOR_E_NULL_ARGUMENT, "value is null");
        int got = 0;
        // The pointer names a member of the library's CPdaCtrl and is applied to the bench's
        // CPdaCtrlEx, which works because that class derives from it.
        const int status = BoardStatus(b, board, (b.pda.*query)(board, &got));
        if (status == ZOR_OK) *value = got;
        return status;
    });
}

ZOR_API int zor_board_get_dark_correction(zor_bench* bench, int board, int* value) {
    return BoardWord(bench, board, value, &KelDeviceCtrl::CPdaCtrl::GetDarkCorrection);
}

ZOR_API int zor_board_get_din(zor_bench* bench, int board, int* value) {
    return BoardWord(bench, board, value, &KelDeviceCtrl::CPdaCtrl::GetDIn);
}

ZOR_API int zor_board_clear_time_stamp(zor_bench* bench, int board) {
    return OnBoard(bench, board, [&](zor_bench& b) { return BoardStatus(b, board, b.pda.ClearTimeStamp(board)); });
}

ZOR_API int zor_board_set_led(zor_bench* bench, int board, int led, int on) {
    return OnBoard(bench, board, [&](zor_bench& b) {
        // Checked here because the conversion below would otherwise turn any value but 1 silently
        // into LedOff.
        if (const int checked = CheckOnOff(on)) return checked;
        return BoardStatus(b, board, b.pda.SetLed(board, static_cast<PdaLedType>(led), on == 1 ? LedOn : LedOff));
    });
}

ZOR_API int zor_board_get_led(zor_bench* bench, int board, int led, int* on) {
    return OnBoard(bench, board, [&](zor_bench& b) {
        if (on == nullptr) return Fail(ZOR_E_NULL_ARGUMENT, "on is null");
        KelLedStatus got = LedOff;
        const int status = BoardStatus(b, board, b.pda.GetLed(board, static_cast<PdaLedType>(led), &got));
        // Every state other than LedOff is reported as 1, so the result is always 0 or 1.
        if (status == ZOR_OK) *on = got != LedOff ? 1 : 0;
        return status;
    });
}

}  // extern "C"
