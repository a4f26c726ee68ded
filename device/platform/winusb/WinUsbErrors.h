// The system errors the device tables tell apart, shared by the WinUSB backend and its emulation so that
// both read an error code the same way.
#ifndef KEL_PLATFORM_WINUSB_WINUSBERRORS_H
#define KEL_PLATFORM_WINUSB_WINUSBERRORS_H

#include "platform/Platform.h"

#include <cstdint>

namespace kel::platform::winusb {

inline constexpr std::uint32_t kErrorInvalidHandle = 6;     // ERROR_INVALID_HANDLE
inline constexpr std::uint32_t kErrorNotEnoughMemory = 8;   // ERROR_NOT_ENOUGH_MEMORY
inline constexpr std::uint32_t kErrorBadCommand = 22;       // ERROR_BAD_COMMAND
inline constexpr std::uint32_t kErrorGenFailure = 31;       // ERROR_GEN_FAILURE
inline constexpr std::uint32_t kErrorSemTimeout = 121;      // ERROR_SEM_TIMEOUT: an expired pipe time-out
inline constexpr std::uint32_t kErrorNoSuchDevice = 433;    // ERROR_NO_SUCH_DEVICE
inline constexpr std::uint32_t kErrorDeviceNotConnected = 1167;  // ERROR_DEVICE_NOT_CONNECTED

// The errors with which WinUSB reports a device that is gone: a closed handle, and a device pulled out
// while its handles are open, which different calls and system versions report differently.
inline constexpr std::uint32_t kDeviceGoneErrors[] = {kErrorInvalidHandle, kErrorBadCommand, kErrorNoSuchDevice,
                                                      kErrorDeviceNotConnected};

constexpr bool IsDeviceGoneError(std::uint32_t code) {
    for (const std::uint32_t gone : kDeviceGoneErrors) {
        if (code == gone) return true;
    }
    return false;
}

constexpr LastError ClassifySystemError(std::uint32_t code) {
    if (IsDeviceGoneError(code)) return LastError::InvalidHandle;
    switch (code) {
    case kErrorNotEnoughMemory: return LastError::OutOfMemory;
    case kErrorSemTimeout: return LastError::Timeout;
    default: return LastError::Other;
    }
}

// The system error a device reports for each kind of failure.
constexpr std::uint32_t SystemErrorOf(LastError error) {
    switch (error) {
    case LastError::InvalidHandle: return kErrorInvalidHandle;
    case LastError::OutOfMemory: return kErrorNotEnoughMemory;
    case LastError::Timeout: return kErrorSemTimeout;
    case LastError::None:
    case LastError::Other: break;
    }
    return kErrorGenFailure;
}

}  // namespace kel::platform::winusb

#endif  // KEL_PLATFORM_WINUSB_WINUSBERRORS_H
