// The extra entry points of the emulating winusb.dll, looked up in the process: a test program that runs
// with Wine's own WinUSB finds none and says so.
#ifndef KEL_TESTS_DEVICE_WINUSB_EMULATEDWINUSBENTRY_H
#define KEL_TESTS_DEVICE_WINUSB_EMULATEDWINUSBENTRY_H

#include "sim/windows/EmulatedWinUsb.h"

#include <windows.h>

namespace kel::test {

template <typename Fn>
Fn EmulatedWinUsbEntry(const char* name) {
    const HMODULE winusb = GetModuleHandleW(L"winusb.dll");
    if (winusb == nullptr) return nullptr;
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(winusb, name)));
}

inline constexpr const char* kNotEmulated =
    "winusb.dll is not the emulating one: run with WINEDLLOVERRIDES=\"setupapi,winusb=n,b\" beside it";

}  // namespace kel::test

#endif  // KEL_TESTS_DEVICE_WINUSB_EMULATEDWINUSBENTRY_H
