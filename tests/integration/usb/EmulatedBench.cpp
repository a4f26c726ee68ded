/*
 * Puts simulated modules and boards behind emulated USB devices. Adding one stores its simulator
 * in the bench, plugs a device into the next port and gives it a callback that hands written bytes
 * to the simulator and returns the reply. Modules are given a constant time of 0.0, boards the
 * bench's tick clock. The fixed bench sets the environment before it plugs anything and is built
 * once per process.
 */
#include "EmulatedBench.h"

#include <cstdlib>

namespace kel::test::usb {

// Port and address come from one counter: the first device gets port 1 and address 2, the second
// port 2 and address 3.
DeviceSpec EmulatedBench::Next(std::uint16_t productId) {
    DeviceSpec config;
    config.port = nextPort_;
    config.address = static_cast<std::uint8_t>(nextPort_ + 1);
    ++nextPort_;
    config.vendorId = 0x1209;
    config.productId = productId;
    return config;
}

EmulatedDevice& EmulatedBench::AddModule(const sim::ModuleSpec& config) {
    sim::SimModule& module = modules_.emplace_back(config, static_cast<unsigned>(modules_.size()), modules_.size());
    EmulatedDevice& device = bus_.Plug(Next(0x0d01));
    moduleDevices_.push_back(&device);
    device.AnswerWith([&module](const Bytes& written) {
        module.Receive(written.data(), static_cast<std::uint32_t>(written.size()), 0.0);
        Bytes reply(64);
        std::uint32_t length = 0;
        module.Deliver(reply.data(), static_cast<std::uint32_t>(reply.size()), length);
        reply.resize(length);
        return reply;
    });
    return device;
}

EmulatedDevice& EmulatedBench::AddBoard(const sim::BoardSpec& config) {
    sim::SimBoard& board = boards_.emplace_back(config, static_cast<unsigned>(boards_.size()), boards_.size(), 0.0);
    DeviceSpec usb = Next(0x0d02);
    // The top bit of a USB endpoint address is the direction, so 0x02 carries commands to the
    // board and 0x86 its replies.
    usb.interfaces = {InterfaceSpec{0, {{0x02, EndpointKind::Bulk}, {0x86, EndpointKind::Bulk}}}};
    EmulatedDevice& device = bus_.Plug(usb);
    boardDevices_.push_back(&device);
    device.AnswerWith([&board, this](const Bytes& written) {
        board.Receive(written.data(), static_cast<std::uint32_t>(written.size()), Seconds());
        Bytes reply;
        // The reply is gathered piece by piece until Deliver has no more; an empty piece also ends
        // the loop.
        std::uint8_t piece[512];
        std::uint32_t length = 0;
        while (board.Deliver(piece, sizeof piece, length) && length != 0) reply.insert(reply.end(), piece, piece + length);
        return reply;
    });
    return device;
}

EmulatedDevice& EmulatedBench::AddStranger() { return bus_.Plug(Next(0x0c01)); }

EmulatedBench& PlugFixedBench() {
    static EmulatedBench bench;
    static const bool plugged = [] {
        setenv("KEL_USB_MODULES", kModuleIds, 1);
        setenv("KEL_USB_BOARDS", kBoardIds, 1);
        unsetenv("KEL_DEVICE_BACKEND");
        sim::ModuleSpec first;
        first.name = "ZOR-M100";
        first.version = "1.00";
        first.sensor = "R-PMT";
        first.serial = "M0001";
        first.controlMillivolts = 750;
        first.led = true;
        first.reading = "+012.34uA";
        bench.AddModule(first);
        // The stranger takes port 2, so the second module sits on port 3 but is still module 1.
        bench.AddStranger();
        sim::ModuleSpec second = first;
        second.serial = "M0002";
        second.led = false;
        second.reading = "+000.50uA";
        bench.AddModule(second);

        sim::BoardSpec board;
        board.serial = sim::SerialField("A0001");
        board.firmware = 0x00102003;
        board.range = 3;
        board.currentNanoamps = 2500;
        bench.AddBoard(board);
        // Reuses the first board's spec, so the firmware stays 0x00102003.
        board.serial = sim::SerialField("A0002");
        board.range = 0;
        board.currentNanoamps = 40;
        board.recordsPerTick = 3;
        bench.AddBoard(board);
        return true;
    }();
    static_cast<void>(plugged);
    return bench;
}

}  // namespace kel::test::usb
