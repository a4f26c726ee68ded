#include "Transport.h"

#include "BoardProtocol.h"

#include <atomic>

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

namespace {

std::atomic<std::uint32_t> g_boardReplyBoundMs{kBoardReadTimeoutMs};

}  // namespace

std::uint32_t BoardReplyBoundMs() { return g_boardReplyBoundMs.load(); }

std::uint32_t SetBoardReplyBoundForTesting(std::uint32_t milliseconds) {
    return g_boardReplyBoundMs.exchange(milliseconds);
}

// The bound holds for the whole reply, not for each read: a board that trickles its reply a byte at a time,
// each within the pipe's time-out, must not hold the caller longer than one silent board would. A read
// that brings nothing is no error (the reply may still come); the next read gets the time that is left.
// A backend that claims more than was asked for ends the reply as a device error.
Kel_Status ReadBoardReply(const BoardEntry& board, std::uint8_t* buffer, std::uint32_t count) {
    if (!board.IsOpen()) return Status_InvalidHandle;
    platform::Platform& os = ActivePlatform();
    const std::uint64_t bound = BoardReplyBoundMs();
    const std::uint64_t started = os.MonotonicMs();
    std::uint32_t received = 0;
    for (std::uint64_t elapsed = 0;; elapsed = os.MonotonicMs() - started) {
        if (elapsed >= bound) return Status_Timeout;
        const std::uint32_t wanted = count - received;
        std::uint32_t transferred = 0;
        if (!os.ReadPipe(board.WinUsbHandle, board.BulkInPipe, buffer + received, wanted, transferred,
                         static_cast<std::uint32_t>(bound - elapsed))) {
            return MapTransferError();
        }
        if (transferred > wanted) return Status_DeviceError;
        received += transferred;
        if (received == count) return Status_Success;
    }
}

bool ExchangeModulePacket(const ModuleEntry& module, const ModulePacket& request, ModulePacket& reply,
                          ModulePause pause) {
    reply.fill(0);
    if (module.WinUsbHandle == platform::kInvalidHandle) return false;
    platform::Platform& os = ActivePlatform();
    std::uint32_t transferred = 0;
    os.WritePipe(module.WinUsbHandle, platform::kModuleOutPipe, request.data(), request.size(), transferred);
    if (pause == ModulePause::OneMillisecond) os.Sleep(1);
    return os.ReadPipe(module.WinUsbHandle, platform::kModuleInPipe, reply.data(), reply.size(), transferred,
                       platform::kNoReadLimit);
}

void FlushModuleInput(const ModuleEntry& module) {
    if (module.WinUsbHandle == platform::kInvalidHandle) return;
    ActivePlatform().FlushPipe(module.WinUsbHandle, module.BulkInPipe);
}

}  // namespace kel
