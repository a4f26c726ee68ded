/*
 * Finds, opens and releases the USB devices behind two process-wide tables, one for modules and
 * one for boards. An operation copies its entry under the lock, talks to the platform with the
 * lock released, and stores the changed copy back, so a slow device does not block calls on
 * others. Modules are stored step by step and keep their handles after a failed detection, while a
 * board reaches the table as open only once both bulk pipes are known. Calls on one device must
 * therefore not overlap, or one store would overwrite the other.
 */
#include "DeviceTables.h"

#include "BoardProtocol.h"
#include "Transport.h"

namespace kel {

using platform::ActivePlatform;
using platform::DeviceClass;
using platform::Handle;
using platform::kInvalidHandle;
using platform::PipeInfo;
using platform::PipeType;

namespace {

// Bit 7 of a USB endpoint address gives the direction: 0x81 is IN, 0x01 is OUT.
bool IsBulkIn(const PipeInfo& pipe) { return (pipe.id & 0x80) != 0; }

// Scans the pipes of alternate setting 0 into the entry. False for a control or isochronous pipe, and
// when the last query failed; an interface without endpoints counts as found.
bool DiscoverModulePipes(ModuleEntry& module) {
    platform::Platform& os = ActivePlatform();
    std::uint8_t endpoints = 0;
    if (!os.QueryInterfaceSettings(module.WinUsbHandle, 0, endpoints)) return false;
    bool lastQueryOk = true;
    for (std::uint8_t i = 0; i < endpoints; ++i) {
        PipeInfo pipe;
        lastQueryOk = os.QueryPipe(module.WinUsbHandle, 0, i, pipe);
        // A failed query is skipped, not fatal: with three pipes, a failure on the second still
        // returns true if the third answers.
        if (!lastQueryOk) continue;
        switch (pipe.type) {
        // With several pipes of one kind, the last one scanned is kept.
        case PipeType::Bulk: (IsBulkIn(pipe) ? module.BulkInPipe : module.BulkOutPipe) = pipe.id; break;
        case PipeType::Interrupt: module.InterruptPipe = pipe.id; break;
        case PipeType::Control:
        case PipeType::Isochronous: return false;
        }
    }
    return lastQueryOk;
}

// Scans until the first failed query; only bulk pipes count, and one of each direction is needed.
bool DiscoverBoardPipes(BoardEntry& board) {
    platform::Platform& os = ActivePlatform();
    std::uint8_t endpoints = 0;
    if (!os.QueryInterfaceSettings(board.WinUsbHandle, 0, endpoints) || endpoints == 0) return false;
    bool haveIn = false;
    bool haveOut = false;
    for (std::uint8_t i = 0; i < endpoints; ++i) {
        PipeInfo pipe;
        if (!os.QueryPipe(board.WinUsbHandle, 0, i, pipe)) break;
        if (pipe.type != PipeType::Bulk) continue;
        if (IsBulkIn(pipe)) {
            board.BulkInPipe = pipe.id;
            haveIn = true;
        } else {
            board.BulkOutPipe = pipe.id;
            haveOut = true;
        }
    }
    return haveIn && haveOut;
}

// The interface is freed before its device is closed: a backend may need the device to release the claim.
void ReleaseBoard(BoardEntry& board) {
    // Works on the caller's copy only; the caller has to Store it, or the table keeps handles that
    // are already closed.
    platform::Platform& os = ActivePlatform();
    os.FreeInterface(board.WinUsbHandle);
    os.CloseDevice(board.DeviceHandle);
    board.WinUsbHandle = kInvalidHandle;
    board.DeviceHandle = kInvalidHandle;
}

// Store and Load hold the lock just for the copy. Neither may be called with TablesLock held,
// because the mutex is not recursive.
template <typename Entry>
void Store(Entry* entry, const Entry& value) {
    const auto lock = TablesLock();
    *entry = value;
}

template <typename Entry>
Entry Load(const Entry* entry) {
    const auto lock = TablesLock();
    return *entry;
}

}  // namespace

void ModuleTable::ReleaseAll() {
    for (ModuleEntry& module : entries) {
        ModuleEntry open;
        {
            // The entry is copied and marked closed under the lock, then released outside it, so
            // no other thread can pick up handles that are about to be closed.
            const auto lock = TablesLock();
            if (!module.IsOpen()) continue;
            open = module;
            module.WinUsbHandle = kInvalidHandle;
            module.DeviceHandle = kInvalidHandle;
        }
        platform::Platform& os = ActivePlatform();
        // A module whose Initialize failed has a device handle but no interface.
        if (open.WinUsbHandle != kInvalidHandle) os.FreeInterface(open.WinUsbHandle);
        os.CloseDevice(open.DeviceHandle);
    }
}

// Never destroyed: the module table's unload walk takes it during static destruction.
std::unique_lock<std::mutex> TablesLock() {
    static std::mutex* const mutex = new std::mutex;
    return std::unique_lock(*mutex);
}

ModuleTable& Modules() {
    // Built on first use; its destructor at unload releases the modules still open.
    static ModuleTable table;
    return table;
}

BoardTable& Boards() {
    static BoardTable table;
    return table;
}

ModuleEntry* ModuleAt(int index) {
    if (index < 0 || index >= kModuleCount) return nullptr;
    return &Modules().entries[static_cast<std::size_t>(index)];
}

BoardEntry* BoardAt(int index) {
    if (index < 0 || index >= kBoardCount) return nullptr;
    return &Boards().entries[static_cast<std::size_t>(index)];
}

// Hands out closed modules as well, unlike OpenBoardCopy, so callers have to look at the handles
// themselves.
std::optional<ModuleEntry> ModuleCopy(int index) {
    const ModuleEntry* module = ModuleAt(index);
    if (module == nullptr) return std::nullopt;
    return Load(module);
}

std::optional<BoardEntry> OpenBoardCopy(int index) {
    const BoardEntry* board = BoardAt(index);
    if (board == nullptr) return std::nullopt;
    const BoardEntry copy = Load(board);
    if (!copy.IsOpen()) return std::nullopt;
    return copy;
}

std::optional<std::string> FindDevicePath(DeviceClass cls, unsigned n, std::size_t capacity) {
    std::string path;
    if (!ActivePlatform().FindDevicePath(cls, n, path)) return std::nullopt;
    // The extra one is the terminating NUL: with capacity 256, a path of 255 characters fits and
    // one of 256 is refused.
    if (path.size() + 1 > capacity) return std::nullopt;
    return path;
}

// A failure after opening releases nothing: the handles stay in the entry until CloseZorDevice. Each step
// is stored as it is made, so the entry says what is claimed whatever step fails.
long DetectZorDevice(int index) {
    ModuleEntry* module = ModuleAt(index);
    if (module == nullptr) return 0;
    const auto path = FindDevicePath(DeviceClass::Module, static_cast<unsigned>(index), kModulePathCapacity);
    if (!path) return 0;
    platform::Platform& os = ActivePlatform();
    const Handle device = os.OpenPath(*path);
    if (device == kInvalidHandle) return 0;
    ModuleEntry found = Load(module);
    found.DeviceHandle = device;
    Store(module, found);
    Handle iface = kInvalidHandle;
    const bool initialized = os.Initialize(device, iface);
    found.WinUsbHandle = initialized ? iface : kInvalidHandle;
    Store(module, found);
    if (!initialized) return 0;
    // Bounded so that a module that stops answering cannot hang its caller.
    os.SetPipeTimeout(iface, platform::kModuleInPipe, kModuleReadTimeoutMs);
    std::uint8_t speed = 0;
    // From here on a return of 0 leaves the module open in the table, so the caller still has to
    // call CloseZorDevice.
    if (!os.QueryDeviceSpeed(iface, speed)) return 0;
    found.DeviceSpeed = speed;
    const bool pipesFound = DiscoverModulePipes(found);
    // Stored even when discovery failed, so the entry shows the speed and the pipes found so far.
    Store(module, found);
    return pipesFound ? 1 : 0;
}

long CloseZorDevice(int index) {
    ModuleEntry* module = ModuleAt(index);
    if (module == nullptr) return 0;
    platform::Platform& os = ActivePlatform();
    ModuleEntry closing = Load(module);
    bool result = true;
    // Each handle is cleared only when its release succeeded, so a later call can try again with
    // one that is left. A module already closed skips both steps and returns 1.
    if (closing.WinUsbHandle != kInvalidHandle) {
        result = os.FreeInterface(closing.WinUsbHandle);
        if (result) closing.WinUsbHandle = kInvalidHandle;
    }
    if (closing.DeviceHandle != kInvalidHandle) {
        result = os.CloseDevice(closing.DeviceHandle);
        if (result) closing.DeviceHandle = kInvalidHandle;
    }
    Store(module, closing);
    return result ? 1 : 0;
}

Kel_Status OpenUsb(int index) {
    BoardEntry* board = BoardAt(index);
    if (board == nullptr) return Status_InvalidHandle;
    BoardEntry found = Load(board);
    // Opening an open board starts afresh: the old handles are released and the closed entry is
    // stored first, so a failure below leaves no stale handles in the table.
    if (found.IsOpen()) {
        ReleaseBoard(found);
        Store(board, found);
    }
    const auto path = FindDevicePath(DeviceClass::Board, static_cast<unsigned>(index), kBoardPathCapacity);
    if (!path) return Status_DeviceError;
    platform::Platform& os = ActivePlatform();
    const Handle device = os.OpenPath(*path);
    if (device == kInvalidHandle) return Status_DeviceError;
    Handle iface = kInvalidHandle;
    // Zero is refused as well, because BoardEntry::IsOpen takes a zero interface handle as closed.
    if (!os.Initialize(device, iface) || iface == kInvalidHandle || iface == 0) {
        os.CloseDevice(device);
        return Status_DeviceError;
    }
    std::uint8_t speed = 0;
    if (!os.QueryDeviceSpeed(iface, speed)) {
        // The new handles are still only local here, so they must be released before returning;
        // nothing in the table refers to them.
        os.FreeInterface(iface);
        os.CloseDevice(device);
        return Status_DeviceError;
    }
    found.DeviceHandle = device;
    found.WinUsbHandle = iface;
    if (!DiscoverBoardPipes(found)) {
        ReleaseBoard(found);
        Store(board, found);
        return Status_DeviceError;
    }
    Store(board, found);
    // Needs the pipe id that DiscoverBoardPipes has just found, so it cannot move further up.
    os.SetPipeTimeout(iface, found.BulkInPipe, kBoardReadTimeoutMs);
    SendBoardCommand(found, board::kClearQueue, nullptr, 0);
    return Status_Success;
}

Kel_Status CloseUsb(int index) {
    BoardEntry* board = BoardAt(index);
    if (board == nullptr) return Status_InvalidHandle;
    BoardEntry closing = Load(board);
    // A second close is refused with Status_InvalidHandle, whereas CloseZorDevice accepts one.
    if (!closing.IsOpen()) return Status_InvalidHandle;
    ReleaseBoard(closing);
    Store(board, closing);
    return Status_Success;
}

}  // namespace kel
