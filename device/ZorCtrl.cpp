// CZorCtrl: each method is one module exchange between a request builder and a reply decoder, on a copy of
// the module's entry, so that the tables are not held while the module answers.
#include "DeviceTables.h"
#include "ModuleProtocol.h"
#include "Transport.h"

#include <KelDeviceCtrl.h>

#include <optional>

namespace KelDeviceCtrl {

namespace {

using kel::ModuleCopy;
using kel::ModuleEntry;
using kel::ModulePause;
using kel::module::Command;
using kel::module::Packet;

// Starts out as a failure with a zeroed reply. The reply is meaningful only when `ok` is true, so
// each caller tests that before decoding.
struct Exchange {
    bool ok = false;
    Packet reply{};
};

// One exchange; on a failed read the IN pipe is flushed when the method asks for it.
enum class FlushOnFailure { No, Yes };

// `ok` tells only whether the reply was read; a request that could not be written shows up as a
// missing reply. The flush comes after the failed read, so that an answer arriving late is not
// taken for the reply to the next request.
Exchange Run(const ModuleEntry& module, const Packet& request, ModulePause pause, FlushOnFailure flush) {
    Exchange exchange;
    exchange.ok = kel::ExchangeModulePacket(module, request, exchange.reply, pause);
    if (!exchange.ok && flush == FlushOnFailure::Yes) kel::FlushModuleInput(module);
    return exchange;
}

// Gives 1 when text was copied and 0 otherwise, in which case `text` is left untouched. CopyText
// can write 15 characters and a NUL, so the buffer needs 16 bytes.
long TextQuery(int index, Command command, std::size_t offset, char* text) {
    const std::optional<ModuleEntry> module = ModuleCopy(index);
    if (!module || text == nullptr) return 0;
    const Exchange exchange = Run(*module, kel::module::BuildQuery(command), ModulePause::None, FlushOnFailure::Yes);
    if (!exchange.ok) return 0;
    kel::module::CopyText(exchange.reply, offset, text);
    return 1;
}

// Voltage exchanges answer with the control voltage the module now has.
double VoltExchange(int index, const Packet& request, ModulePause pause) {
    const std::optional<ModuleEntry> module = ModuleCopy(index);
    // -1.0 cannot be mistaken for a voltage, because DecodeVolts works on unsigned millivolts and
    // never goes below zero.
    if (!module) return -1.0;
    const Exchange exchange = Run(*module, request, pause, FlushOnFailure::Yes);
    return exchange.ok ? kel::module::DecodeVolts(exchange.reply) : -1.0;
}

}  // namespace

long CZorCtrl::DetectZorDevice(int index) { return kel::DetectZorDevice(index); }

long CZorCtrl::CloseZorDevice(int index) { return kel::CloseZorDevice(index); }

long CZorCtrl::GetZorName(int index, char* text, int) {
    return TextQuery(index, Command::Name, kel::module::kTextOffset, text);
}

long CZorCtrl::GetZorVer(int index, char* text, int) {
    return TextQuery(index, Command::Version, kel::module::kTextOffset, text);
}

long CZorCtrl::GetZorSensor(int index, char* text, int) {
    // The sensor text begins at byte 4, so at most bytes 4 to 18 are copied; the other three text
    // getters start at byte 0.
    return TextQuery(index, Command::Sensor, kel::module::kSensorTextOffset, text);
}

long CZorCtrl::GetZorSerial(int index, char* text, int) {
    return TextQuery(index, Command::Serial, kel::module::kTextOffset, text);
}

long CZorCtrl::GetZorLED(int index) {
    const std::optional<ModuleEntry> module = ModuleCopy(index);
    if (!module) return 0;
    const Exchange exchange =
        Run(*module, kel::module::BuildQuery(Command::Led), ModulePause::None, FlushOnFailure::No);
    // A result of 0 can mean a missing module, a failed read or a reply byte of 0; the caller
    // cannot tell them apart.
    return exchange.ok ? kel::module::DecodeLed(exchange.reply) : 0;
}

long CZorCtrl::SetZorLED(int index, long on) {
    const std::optional<ModuleEntry> module = ModuleCopy(index);
    if (!module) return 0;
    // Any non-zero `on` is sent as 1. The reply's content is not examined: 1 means only that a
    // reply arrived.
    return Run(*module, kel::module::BuildSetLed(on), ModulePause::None, FlushOnFailure::No).ok ? 1 : 0;
}

double CZorCtrl::GetZorData(int index) {
    const std::optional<ModuleEntry> module = ModuleCopy(index);
    if (!module) return 0.0;
    // The module gets one millisecond between the request and the read, as in GetZorVolt.
    const Exchange exchange =
        Run(*module, kel::module::BuildQuery(Command::Data), ModulePause::OneMillisecond, FlushOnFailure::Yes);
    // 0.0 also stands for a failed exchange and for a reply without a number, so it is not proof
    // of a zero reading.
    return exchange.ok ? kel::module::DecodeReading(exchange.reply) : 0.0;
}

double CZorCtrl::GetZorVolt(int index) {
    // Uses the same command byte as SetZorVolt. The query has 0x01 in byte 1 and zeros in bytes 4
    // to 7, while the setting leaves byte 1 at zero and carries the millivolts in bytes 4 to 7.
    return VoltExchange(index, kel::module::BuildQuery(Command::Volt), ModulePause::OneMillisecond);
}

double CZorCtrl::SetZorVolt(int index, double volts) {
    const auto millivolts = kel::module::VoltsToMillivolts(volts);
    // An out-of-range or NaN request ends here, before the module is contacted, with the same -1.0
    // as a failed exchange.
    if (!millivolts) return -1.0;
    // Returns what the module reports, not the argument: asking for 0.7509 V sends 750, and a
    // module that answers 750 gives 0.75.
    return VoltExchange(index, kel::module::BuildSetting(Command::Volt, *millivolts), ModulePause::None);
}

}  // namespace KelDeviceCtrl
