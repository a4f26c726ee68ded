#include "Transport.h"

#include "BoardProtocol.h"

namespace kel {

using platform::ActivePlatform;
using platform::LastError;

Kel_Status MapTransferError() {
    switch (ActivePlatform().GetLastError()) {
    case LastError::InvalidHandle: return Status_InvalidHandle;
    case LastError::OutOfMemory: return Status_NoMemory;
    case LastError::Timeout: return Status_Timeout;
    case LastError::None:
    case LastError::Other: break;
    }
    return Status_DeviceError;
}

namespace {

bool WriteAll(const BoardEntry& board, const std::uint8_t* data, std::uint32_t length) {
    std::uint32_t transferred = 0;
    return ActivePlatform().WritePipe(board.WinUsbHandle, board.BulkOutPipe, data, length, transferred);
}

}  // namespace

Kel_Status SendBoardCommand(const BoardEntry& board, std::uint16_t code, const std::uint8_t* payload,
                            std::uint16_t length) {
    if (!board.IsOpen()) return Status_InvalidHandle;
    const auto block = board::EncodeCodeAndLength(code, length);
    if (!WriteAll(board, board::kFrameHeader.data(), board::kFrameHeader.size())) return MapTransferError();
    if (!WriteAll(board, block.data(), block.size())) return MapTransferError();
    if (length != 0 && !WriteAll(board, payload, length)) return MapTransferError();
    return Status_Success;
}

// A read that succeeds without delivering any of the bytes still missing (a zero-length packet, or a
// backend that gives nothing) would otherwise be repeated without end; it ends the reply as a device
// error. A backend that claims more than was asked for is treated the same way.
Kel_Status ReadBoardReply(const BoardEntry& board, std::uint8_t* buffer, std::uint32_t count) {
    if (!board.IsOpen()) return Status_InvalidHandle;
    std::uint32_t received = 0;
    do {
        const std::uint32_t wanted = count - received;
        std::uint32_t transferred = 0;
        if (!ActivePlatform().ReadPipe(board.WinUsbHandle, board.BulkInPipe, buffer + received, wanted,
                                       transferred)) {
            return MapTransferError();
        }
        if (transferred > wanted || (transferred == 0 && wanted != 0)) return Status_DeviceError;
        received += transferred;
    } while (received < count);
    return Status_Success;
}

bool ExchangeModulePacket(const ModuleEntry& module, const ModulePacket& request, ModulePacket& reply,
                          ModulePause pause) {
    reply.fill(0);
    if (module.WinUsbHandle == platform::kInvalidHandle) return false;
    platform::Platform& os = ActivePlatform();
    std::uint32_t transferred = 0;
    os.WritePipe(module.WinUsbHandle, platform::kModuleOutPipe, request.data(), request.size(), transferred);
    if (pause == ModulePause::OneMillisecond) os.Sleep(1);
    return os.ReadPipe(module.WinUsbHandle, platform::kModuleInPipe, reply.data(), reply.size(), transferred);
}

void FlushModuleInput(const ModuleEntry& module) {
    if (module.WinUsbHandle == platform::kInvalidHandle) return;
    ActivePlatform().FlushPipe(module.WinUsbHandle, module.BulkInPipe);
}

}  // namespace kel
