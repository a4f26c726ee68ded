// setupapi.dll for Wine that presents the interfaces of the emulating winusb.dll: the device-interface
// enumeration a program uses to find modules and boards, and nothing else. A set holds the interfaces
// present when it was made, in the bench's order, as SetupDiGetClassDevsW does. Sizes, record sizes and
// handles are checked as SetupAPI checks them, and failures are reported through SetLastError.
#include "sim/windows/EmulatedWinUsb.h"

#include <windows.h>
#include <setupapi.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// Device-interface classes of modules and boards.
constexpr GUID kModuleInterfaceGuid = {0x58D07210, 0x27C1, 0x11DD, {0xBD, 0x0B, 0x08, 0x00, 0x20, 0x0C, 0x9A, 0x66}};
constexpr GUID kBoardInterfaceGuid = {0x24291FB0, 0xDCA1, 0x4E3D, {0xBE, 0x81, 0x7E, 0x87, 0x74, 0x1D, 0x84, 0x3D}};

constexpr DWORD kErrorInvalidParameter = 87;
constexpr DWORD kErrorInvalidUserBuffer = 1784;
constexpr DWORD kErrorInvalidHandle = 6;
constexpr DWORD kMaxPath = 1024;
constexpr unsigned kSetTag = 0x4B454C53;  // marks a set this emulation made

struct InterfaceSet {
    unsigned tag = kSetTag;
    GUID guid{};
    std::vector<std::wstring> paths;
};

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

bool SameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

// The emulating winusb.dll's list of interfaces; none when the program runs with the system's WinUSB.
KelEmulatedInterfacePathFn InterfacePaths() {
    static const KelEmulatedInterfacePathFn lookup = [] {
        const HMODULE winusb = LoadLibraryW(L"winusb.dll");
        return winusb == nullptr
                   ? nullptr
                   : reinterpret_cast<KelEmulatedInterfacePathFn>(
                         reinterpret_cast<void*>(GetProcAddress(winusb, kKelEmulatedInterfacePath)));
    }();
    return lookup;
}

std::vector<std::wstring> PresentInterfaces(const GUID& guid) {
    std::vector<std::wstring> paths;
    const bool module = SameGuid(guid, kModuleInterfaceGuid);
    if ((!module && !SameGuid(guid, kBoardInterfaceGuid)) || InterfacePaths() == nullptr) return paths;
    std::vector<WCHAR> buffer(kMaxPath);
    for (DWORD n = 0; InterfacePaths()(module ? KelEmulatedModule : KelEmulatedBoard, n, buffer.data(), kMaxPath); ++n) {
        paths.emplace_back(buffer.data());
    }
    return paths;
}

InterfaceSet* SetOf(HDEVINFO handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
    auto* set = static_cast<InterfaceSet*>(handle);
    return set->tag == kSetTag ? set : nullptr;
}

}  // namespace

// The entry points, under names of their own; setupapi.def exports them under SetupAPI's names.
extern "C" {

HDEVINFO WINAPI KelEmulated_SetupDiGetClassDevsW(const GUID* guid, PCWSTR, HWND, DWORD flags) {
    if (guid == nullptr || (flags & DIGCF_DEVICEINTERFACE) == 0) {
        SetLastError(kErrorInvalidParameter);
        return INVALID_HANDLE_VALUE;
    }
    auto* set = new InterfaceSet;
    set->guid = *guid;
    set->paths = PresentInterfaces(*guid);
    return set;
}

BOOL WINAPI KelEmulated_SetupDiEnumDeviceInterfaces(HDEVINFO handle, PSP_DEVINFO_DATA, const GUID* guid, DWORD index,
                                                    PSP_DEVICE_INTERFACE_DATA data) {
    const InterfaceSet* set = SetOf(handle);
    if (set == nullptr) return Fail(kErrorInvalidHandle);
    if (guid == nullptr) return Fail(kErrorInvalidParameter);
    if (data == nullptr || data->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA)) return Fail(kErrorInvalidUserBuffer);
    if (!SameGuid(*guid, set->guid) || index >= set->paths.size()) return Fail(ERROR_NO_MORE_ITEMS);
    data->InterfaceClassGuid = *guid;
    data->Flags = SPINT_ACTIVE;
    data->Reserved = index + 1;
    return TRUE;
}

BOOL WINAPI KelEmulated_SetupDiGetDeviceInterfaceDetailW(HDEVINFO handle, PSP_DEVICE_INTERFACE_DATA data,
                                                         PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail, DWORD size,
                                                         PDWORD required, PSP_DEVINFO_DATA) {
    const InterfaceSet* set = SetOf(handle);
    if (set == nullptr) return Fail(kErrorInvalidHandle);
    if (data == nullptr || data->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA) || data->Reserved == 0 ||
        data->Reserved > set->paths.size()) {
        return Fail(kErrorInvalidParameter);
    }
    const std::wstring& path = set->paths[data->Reserved - 1];
    const DWORD needed =
        static_cast<DWORD>(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath) + (path.size() + 1) * sizeof(WCHAR));
    if (required != nullptr) *required = needed;
    if (detail == nullptr) return Fail(size == 0 ? ERROR_INSUFFICIENT_BUFFER : kErrorInvalidUserBuffer);
    if (detail->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) return Fail(kErrorInvalidUserBuffer);
    if (size < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(detail->DevicePath, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
    return TRUE;
}

BOOL WINAPI KelEmulated_SetupDiDestroyDeviceInfoList(HDEVINFO handle) {
    InterfaceSet* set = SetOf(handle);
    if (set == nullptr) return Fail(kErrorInvalidHandle);
    set->tag = 0;
    delete set;
    return TRUE;
}

}  // extern "C"

// Each entry point has exactly the type SetupAPI declares for it.
static_assert(std::is_same_v<decltype(&KelEmulated_SetupDiGetClassDevsW), decltype(&::SetupDiGetClassDevsW)>);
static_assert(std::is_same_v<decltype(&KelEmulated_SetupDiEnumDeviceInterfaces), decltype(&::SetupDiEnumDeviceInterfaces)>);
static_assert(std::is_same_v<decltype(&KelEmulated_SetupDiGetDeviceInterfaceDetailW),
                             decltype(&::SetupDiGetDeviceInterfaceDetailW)>);
static_assert(std::is_same_v<decltype(&KelEmulated_SetupDiDestroyDeviceInfoList),
                             decltype(&::SetupDiDestroyDeviceInfoList)>);
