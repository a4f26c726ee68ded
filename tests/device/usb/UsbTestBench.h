// A fixture for tests through the real libusb: an emulated bus, the device map in the environment, short
// backend time-outs, and a fresh libusb backend (its own libusb context) created after the devices.
#ifndef KEL_TESTS_DEVICE_USB_USBTESTBENCH_H
#define KEL_TESTS_DEVICE_USB_USBTESTBENCH_H

#include "EmulatedUsb.h"
#include "ScopedEnvironment.h"

#include "platform/Platform.h"
#include "platform/usb/UsbTimeouts.h"

#include <gtest/gtest.h>

#include <string>

namespace kel::test::usb {

inline constexpr std::uint16_t kModuleVid = 0x1209;
inline constexpr std::uint16_t kModulePid = 0x0d01;
inline constexpr std::uint16_t kBoardVid = 0x1209;
inline constexpr std::uint16_t kBoardPid = 0x0d02;

using kel::test::ScopedEnvironment;

inline DeviceSpec ModuleSpec(std::uint8_t port, std::uint8_t address) {
    DeviceSpec s;
    s.port = port;
    s.address = address;
    s.vendorId = kModuleVid;
    s.productId = kModulePid;
    return s;
}

inline DeviceSpec BoardSpec(std::uint8_t port, std::uint8_t address) {
    DeviceSpec s = ModuleSpec(port, address);
    s.productId = kBoardPid;
    s.interfaces = {InterfaceSpec{0, {{0x02, EndpointKind::Bulk}, {0x86, EndpointKind::Bulk}}}};
    return s;
}

class UsbTestBench : public ::testing::Test {
protected:
    static constexpr std::uint32_t kShortMs = 40;

    void SetUp() override {
        env_.Set("KEL_USB_MODULES", "1209:0d01");
        env_.Set("KEL_USB_BOARDS", "1209:0d02");
        platform::usb::UsbTimeouts quick;
        quick.writeBoundMs = kShortMs;
        quick.readCapMs = kShortMs;
        quick.controlMs = 200;
        quick.drainMs = 5;
        saved_ = platform::usb::SetUsbTimeoutsForTesting(quick);
    }

    void TearDown() override {
        platform_.reset();
        platform::usb::SetUsbTimeoutsForTesting(saved_);
    }

    // The backend; created on first use, after the devices of the test are plugged.
    platform::Platform& Usb() {
        if (!platform_) platform_ = platform::CreateUsbPlatform();
        return *platform_;
    }

    struct Opened {
        platform::Handle device = platform::kInvalidHandle;
        platform::Handle iface = platform::kInvalidHandle;
    };

    Opened OpenNth(platform::DeviceClass cls, unsigned n) {
        Opened o;
        std::string path;
        if (!Usb().FindDevicePath(cls, n, path)) return o;
        o.device = Usb().OpenPath(path);
        if (o.device != platform::kInvalidHandle) Usb().Initialize(o.device, o.iface);
        return o;
    }

    ScopedEnvironment env_;
    EmulatedBus bus_;  // before the backend: the testbed must outlive every libusb context

private:
    platform::usb::UsbTimeouts saved_;
    std::unique_ptr<platform::Platform> platform_;
};

}  // namespace kel::test::usb

#endif  // KEL_TESTS_DEVICE_USB_USBTESTBENCH_H
