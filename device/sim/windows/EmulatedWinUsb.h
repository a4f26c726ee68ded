// What the emulating winusb.dll offers beyond WinUSB's own entry points: the emulating setupapi.dll asks it
// for the interfaces the bench presents, and tests put devices of their own behind it.
#ifndef KEL_SIM_WINDOWS_EMULATEDWINUSB_H
#define KEL_SIM_WINDOWS_EMULATEDWINUSB_H

#include <windows.h>

extern "C" {

// Device classes as the emulation numbers them.
enum { KelEmulatedModule = 0, KelEmulatedBoard = 1 };

// The path of the n-th present interface of the class (a file that CreateFileW opens and WinUsb_Initialize
// recognises), NUL-terminated in `path`; FALSE when fewer are present or the path does not fit.
typedef BOOL(WINAPI* KelEmulatedInterfacePathFn)(int deviceClass, DWORD n, WCHAR* path, DWORD capacity);
inline constexpr const char* kKelEmulatedInterfacePath = "KelEmulatedInterfacePath";

// Puts a kel::platform::Platform of the caller's (the device side) behind the emulated WinUSB; nullptr
// returns to the bench of KEL_SIM_BENCH. Returns the previous one. For tests in the same build only.
typedef void*(WINAPI* KelEmulatedUseDevicesFn)(void* platform);
inline constexpr const char* kKelEmulatedUseDevices = "KelEmulatedUseDevices";

}  // extern "C"

#endif  // KEL_SIM_WINDOWS_EMULATEDWINUSB_H
