// The two process-wide device tables and the operations that find, open and release devices. Every
// object of CZorCtrl and CPdaCtrl works on these entries, so any object drives the same devices.
//
// Calls on different devices may come from different threads at once: the entries are read and written
// under one lock, and an exchange works on a copy of its entry taken under it, so that a device that holds
// its exchange for its whole bound never holds a call on another device. Calls on one device are the
// caller's to keep in order, as the devices' protocols need anyway.
#ifndef KEL_DEVICE_DEVICETABLES_H
#define KEL_DEVICE_DEVICETABLES_H

#include "platform/Platform.h"

#include <KelDeviceCtrl.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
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
// The entry itself is shared between threads: read and write it under TablesLock.
ModuleEntry* ModuleAt(int index);
BoardEntry* BoardAt(int index);

// Held for each read or write of an entry, never across a transfer.
std::unique_lock<std::mutex> TablesLock();

// A copy of the entry taken under the lock; nullopt outside the table (and, for boards, when the board
// is not open).
std::optional<ModuleEntry> ModuleCopy(int index);
std::optional<BoardEntry> OpenBoardCopy(int index);

// Path of the n-th present interface of the class; nullopt when there is none or when the path would not
// fit a buffer of `capacity` characters including its terminating NUL.
std::optional<std::string> FindDevicePath(platform::DeviceClass cls, unsigned n, std::size_t capacity);

long DetectZorDevice(int index);
long CloseZorDevice(int index);
Kel_Status OpenUsb(int index);
Kel_Status CloseUsb(int index);

}  // namespace kel

#endif  // KEL_DEVICE_DEVICETABLES_H
