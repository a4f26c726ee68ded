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
        if (!lastQueryOk) continue;
        switch (pipe.type) {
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
    platform::Platform& os = ActivePlatform();
    os.FreeInterface(board.WinUsbHandle);
    os.CloseDevice(board.DeviceHandle);
    board.WinUsbHandle = kInvalidHandle;
    board.DeviceHandle = kInvalidHandle;
}

}  // namespace

void ModuleTable::ReleaseAll() {
    for (ModuleEntry& module : entries) {
        if (!module.IsOpen()) continue;
        platform::Platform& os = ActivePlatform();
        if (module.WinUsbHandle != kInvalidHandle) os.FreeInterface(module.WinUsbHandle);
        os.CloseDevice(module.DeviceHandle);
        module.WinUsbHandle = kInvalidHandle;
        module.DeviceHandle = kInvalidHandle;
    }
}

ModuleTable& Modules() {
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

std::optional<std::string> FindDevicePath(DeviceClass cls, unsigned n, std::size_t capacity) {
    std::string path;
    if (!ActivePlatform().FindDevicePath(cls, n, path)) return std::nullopt;
    if (path.size() + 1 > capacity) return std::nullopt;
    return path;
}

// A failure after opening releases nothing: the handles stay in the entry until CloseZorDevice.
long DetectZorDevice(int index) {
    ModuleEntry* module = ModuleAt(index);
    if (module == nullptr) return 0;
    const auto path = FindDevicePath(DeviceClass::Module, static_cast<unsigned>(index), kModulePathCapacity);
    if (!path) return 0;
    platform::Platform& os = ActivePlatform();
    const Handle device = os.OpenPath(*path);
    if (device == kInvalidHandle) return 0;
    module->DeviceHandle = device;
    Handle iface = kInvalidHandle;
    const bool initialized = os.Initialize(device, iface);
    module->WinUsbHandle = initialized ? iface : kInvalidHandle;
    if (!initialized) return 0;
    // Bounded so that a module that stops answering cannot hang its caller.
    os.SetPipeTimeout(iface, platform::kModuleInPipe, kModuleReadTimeoutMs);
    std::uint8_t speed = 0;
    if (!os.QueryDeviceSpeed(iface, speed)) return 0;
    module->DeviceSpeed = speed;
    return DiscoverModulePipes(*module) ? 1 : 0;
}

long CloseZorDevice(int index) {
    ModuleEntry* module = ModuleAt(index);
    if (module == nullptr) return 0;
    platform::Platform& os = ActivePlatform();
    bool result = true;
    if (module->WinUsbHandle != kInvalidHandle) {
        result = os.FreeInterface(module->WinUsbHandle);
        if (result) module->WinUsbHandle = kInvalidHandle;
    }
    if (module->DeviceHandle != kInvalidHandle) {
        result = os.CloseDevice(module->DeviceHandle);
        if (result) module->DeviceHandle = kInvalidHandle;
    }
    return result ? 1 : 0;
}

Kel_Status OpenUsb(int index) {
    BoardEntry* board = BoardAt(index);
    if (board == nullptr) return Status_InvalidHandle;
    if (board->IsOpen()) ReleaseBoard(*board);
    const auto path = FindDevicePath(DeviceClass::Board, static_cast<unsigned>(index), kBoardPathCapacity);
    if (!path) return Status_DeviceError;
    platform::Platform& os = ActivePlatform();
    const Handle device = os.OpenPath(*path);
    if (device == kInvalidHandle) return Status_DeviceError;
    Handle iface = kInvalidHandle;
    if (!os.Initialize(device, iface) || iface == kInvalidHandle || iface == 0) {
        os.CloseDevice(device);
        return Status_DeviceError;
    }
    std::uint8_t speed = 0;
    if (!os.QueryDeviceSpeed(iface, speed)) {
        os.FreeInterface(iface);
        os.CloseDevice(device);
        return Status_DeviceError;
    }
    board->DeviceHandle = device;
    board->WinUsbHandle = iface;
    if (!DiscoverBoardPipes(*board)) {
        ReleaseBoard(*board);
        return Status_DeviceError;
    }
    os.SetPipeTimeout(iface, board->BulkInPipe, kBoardReadTimeoutMs);
    SendBoardCommand(*board, board::kClearQueue, nullptr, 0);
    return Status_Success;
}

Kel_Status CloseUsb(int index) {
    BoardEntry* board = BoardAt(index);
    if (board == nullptr || !board->IsOpen()) return Status_InvalidHandle;
    ReleaseBoard(*board);
    return Status_Success;
}

}  // namespace kel
