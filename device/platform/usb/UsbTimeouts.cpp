/*
 * Holds one process-wide set of transfer bounds behind a mutex and hands out copies, so no reader
 * sees a half-replaced set.
 */
#include "platform/usb/UsbTimeouts.h"

#include <mutex>

namespace kel::platform::usb {
namespace {

std::mutex g_mutex;
UsbTimeouts g_timeouts;

}  // namespace

UsbTimeouts CurrentUsbTimeouts() {
    std::lock_guard lock(g_mutex);
    return g_timeouts;
}

UsbTimeouts SetUsbTimeoutsForTesting(const UsbTimeouts& timeouts) {
    std::lock_guard lock(g_mutex);
    const UsbTimeouts previous = g_timeouts;
    g_timeouts = timeouts;
    return previous;
}

}  // namespace kel::platform::usb
