// The two process-wide device tables and the operations that find, open and release devices. Every
// object of CZorCtrl and CPdaCtrl works on these entries, so any object drives the same devices.
#ifndef KEL_DEVICE_DEVICETABLES_H
#define KEL_DEVICE_DEVICETABLES_H

#include "platform/Platform.h"

#include <KelDeviceCtrl.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kel {

inline constexpr int kModuleCount = 10;
inline constexpr int kBoardCount = 8;
// Path buffers of the original interface, in characters including the terminating NUL.
inline constexpr std::size_t kModulePathCapacity = 256;
inline constexpr std::size_t kBoardPathCapacity = 260;
inline constexpr std::uint32_t kModuleReadTimeoutMs = 1000;
inline constexpr std::uint32_t kBoardReadTimeoutMs = 10000;

struct ModuleEntry {
    platform::Handle DeviceHandle = platform::kInvalidHandle;
    platform::Handle WinUsbHandle = platform::kInvalidHandle;
    std::uint8_t BulkInPipe = 0;
    std::uint8_t BulkOutPipe = 0;
    std::uint8_t InterruptPipe = 0;
    std::uint32_t DeviceSpeed = 0;

    bool IsOpen() const { return DeviceHandle != platform::kInvalidHandle; }
};

// Board entries start all zero and become invalid once closed; both mean closed.
struct BoardEntry {
    platform::Handle DeviceHandle = 0;
    platform::Handle WinUsbHandle = 0;
    std::uint8_t BulkInPipe = 0;
    std::uint8_t BulkOutPipe = 0;

    bool IsOpen() const { return WinUsbHandle != 0 && WinUsbHandle != platform::kInvalidHandle; }
};

class ModuleTable {
public:
    ModuleTable() = default;
    ModuleTable(const ModuleTable&) = delete;
    ModuleTable& operator=(const ModuleTable&) = delete;
    // The unload walk: modules still claimed when the library goes away are handed back to the system.
    ~ModuleTable() { ReleaseAll(); }

    // Releases every open entry, not only those before the first closed one, so no module stays claimed.
    void ReleaseAll();

    std::array<ModuleEntry, kModuleCount> entries{};
};

// Boards still open at unload are left to the system, which reclaims their handles with the process.
class BoardTable {
public:
    std::array<BoardEntry, kBoardCount> entries{};
};

ModuleTable& Modules();
BoardTable& Boards();

// The entry of an index, or nullptr outside the table: such calls are refused without touching anything.
ModuleEntry* ModuleAt(int index);
BoardEntry* BoardAt(int index);

// Path of the n-th present interface of the class; nullopt when there is none or when the path would not
// fit a buffer of `capacity` characters including its terminating NUL.
std::optional<std::string> FindDevicePath(platform::DeviceClass cls, unsigned n, std::size_t capacity);

long DetectZorDevice(int index);
long CloseZorDevice(int index);
Kel_Status OpenUsb(int index);
Kel_Status CloseUsb(int index);

}  // namespace kel

#endif  // KEL_DEVICE_DEVICETABLES_H
