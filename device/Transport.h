// Moving bytes to and from open devices: board frames and replies, the module packet exchange, and the
// mapping of transfer errors to Kel_Status.
#ifndef KEL_DEVICE_TRANSPORT_H
#define KEL_DEVICE_TRANSPORT_H

#include "DeviceTables.h"

#include <KelDeviceCtrl.h>

#include <array>
#include <cstdint>

namespace kel {

// The backend's last error as a status: invalid handle 3, out of memory 4, time-out 5, anything else 8.
Kel_Status MapTransferError();

// One board frame as separate OUT transfers: header, code and length, then the payload when length > 0.
// A closed board gives Status_InvalidHandle and nothing is sent.
Kel_Status SendBoardCommand(const BoardEntry& board, std::uint16_t code, const std::uint8_t* payload,
                            std::uint16_t length);

// Reads exactly `count` bytes, assembling pieces; a zero count still makes one read of zero length. A read
// that brings nothing (a zero-length packet) is followed by the next one. Each read waits at most the
// pipe's time-out and the reply as a whole at most BoardReplyBoundMs(); past that it gives Status_Timeout.
Kel_Status ReadBoardReply(const BoardEntry& board, std::uint8_t* buffer, std::uint32_t count);

// How long a whole board reply may take, however many reads it needs: the board pipe's time-out.
std::uint32_t BoardReplyBoundMs();
// Tests shorten the bound to see it on a real clock (it must stay above 0); returns the previous one.
std::uint32_t SetBoardReplyBoundForTesting(std::uint32_t milliseconds);

using ModulePacket = std::array<std::uint8_t, 64>;

enum class ModulePause { None, OneMillisecond };

// Writes the request to pipe 0x01 and reads the reply from pipe 0x81 (cleared first). True when the read
// succeeded; a module whose interface is not open fails at once.
bool ExchangeModulePacket(const ModuleEntry& module, const ModulePacket& request, ModulePacket& reply,
                          ModulePause pause);

// Discards whatever is pending on the module's bulk IN pipe, so a late reply cannot answer the next request.
void FlushModuleInput(const ModuleEntry& module);

}  // namespace kel

#endif  // KEL_DEVICE_TRANSPORT_H
