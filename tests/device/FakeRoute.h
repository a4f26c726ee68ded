// How a test's FakePlatform is reached from the library. Directly, it is the library's backend; on
// Windows it can also be the device side behind the emulating winusb.dll, with the library's own WinUSB
// backend and the real Win32 entry points in between. The same test then checks both ways.
#ifndef KEL_TESTS_DEVICE_FAKEROUTE_H
#define KEL_TESTS_DEVICE_FAKEROUTE_H

#include "FakePlatform.h"

#include <memory>

namespace kel::test {

// Holds the route for one test; destroying it releases every device entry and restores the backend.
class FakeRoute {
public:
    virtual ~FakeRoute() = default;
};

// Defined once per test program: DirectRoute.cpp or winusb/WinUsbRoute.cpp.
std::unique_ptr<FakeRoute> RouteTo(FakePlatform& fake);

}  // namespace kel::test

#endif  // KEL_TESTS_DEVICE_FAKEROUTE_H
