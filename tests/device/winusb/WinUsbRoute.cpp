// The fake is the device side behind the emulating winusb.dll; the library talks to it through its own
// WinUSB backend, SetupAPI's enumeration and the program's CreateFileW and CloseHandle.
#include "EmulatedWinUsbEntry.h"
#include "FakeRoute.h"

#include <gtest/gtest.h>

namespace kel::test {
namespace {

class WinUsbRoute final : public FakeRoute {
public:
    explicit WinUsbRoute(FakePlatform& fake)
        : useDevices_(EmulatedWinUsbEntry<KelEmulatedUseDevicesFn>(kKelEmulatedUseDevices)),
          usb_(platform::CreateUsbPlatform()) {
        if (useDevices_ == nullptr) {
            ADD_FAILURE() << kNotEmulated;
            return;
        }
        previousDevices_ = useDevices_(&fake);
        scope_ = std::make_unique<ScopedPlatform>(*usb_);
    }
    ~WinUsbRoute() override {
        scope_.reset();  // releases the entries through WinUSB while the fake still answers
        if (useDevices_ != nullptr) useDevices_(previousDevices_);
    }

private:
    KelEmulatedUseDevicesFn useDevices_;
    void* previousDevices_ = nullptr;
    std::unique_ptr<platform::Platform> usb_;
    std::unique_ptr<ScopedPlatform> scope_;
};

}  // namespace

std::unique_ptr<FakeRoute> RouteTo(FakePlatform& fake) { return std::make_unique<WinUsbRoute>(fake); }

}  // namespace kel::test
