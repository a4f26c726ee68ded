// CPdaCtrl: each method sends one board frame and, for queries, reads its fixed-size reply.
#include "BoardProtocol.h"
#include "DeviceTables.h"
#include "Transport.h"

#include <KelDeviceCtrl.h>

#include <cstdint>
#include <cstring>
#include <optional>

namespace KelDeviceCtrl {

namespace {

using kel::BoardEntry;
using kel::board::Payload;

// Index and open state are checked first, so a closed board gives 3 whatever else is wrong. A copy of the
// entry, so that the tables are not held while the board answers.
std::optional<BoardEntry> OpenBoard(int index) { return kel::OpenBoardCopy(index); }

// Stops at the first transfer that fails and returns its status, so the board may have received
// only part of the frame.
Kel_Status Send(const BoardEntry& board, std::uint16_t code, const Payload& payload = {}) {
    return kel::SendBoardCommand(board, code, payload.bytes.data(), payload.size);
}

// For commands without a reply: success means that the transfers went through, not that the board
// has carried the command out.
Kel_Status SendCommand(int index, std::uint16_t code, const Payload& payload = {}) {
    const std::optional<BoardEntry> board = OpenBoard(index);
    return !board ? Status_InvalidHandle : Send(*board, code, payload);
}

// Whether a query reports the status of its reply read, or only that its frame went out.
enum class ReadResult { Reported, Ignored };

// A 32-bit reply, decoded little-endian into the out-value only when the read completed.
template <typename T>
Kel_Status WordQuery(int index, std::uint16_t code, const Payload& payload, T* value, ReadResult result) {
    const std::optional<BoardEntry> board = OpenBoard(index);
    if (!board) return Status_InvalidHandle;
    // Tested before anything is sent, because a query whose reply nobody reads could leave bytes
    // in the IN pipe for the next query to pick up.
    if (value == nullptr) return Status_InvalidData;
    const Kel_Status sent = Send(*board, code, payload);
    if (sent != Status_Success) return sent;
    std::uint8_t reply[kel::board::kWordBytes] = {};
    const Kel_Status read = kel::ReadBoardReply(*board, reply, sizeof reply);
    if (read == Status_Success) {
        const std::uint32_t word = kel::board::DecodeWord(reply);
        // Copying the bits lets one template fill unsigned, int and enum out-values without a
        // conversion: the word 0xFFFFFFFF becomes -1 in an int. T must be at least four bytes
        // wide, since that many are always written.
        std::memcpy(value, &word, sizeof word);
    }
    // With Ignored, a failed read still gives success and leaves *value as the caller had it. A
    // caller that needs to notice this has to preset the value.
    return result == ReadResult::Reported ? read : Status_Success;
}

// Negative values wrap modulo 2^32, so -1 is sent as 0xFFFFFFFF, and WordQuery turns the same bits
// back into -1.
std::uint32_t AsWord(int value) { return static_cast<std::uint32_t>(value); }

}  // namespace

Kel_Status CPdaCtrl::OpenUsb(int index) { return kel::OpenUsb(index); }

Kel_Status CPdaCtrl::CloseUsb(int index) { return kel::CloseUsb(index); }

Kel_Status CPdaCtrl::GetFirmwareVersion(int index, unsigned int* version) {
    return WordQuery(index, kel::board::kGetFirmwareVersion, {}, version, ReadResult::Reported);
}

Kel_Status CPdaCtrl::SetRange(int index, PdaRangePorts port, int range) {
    // Neither the port nor the range is checked here; the board receives both words as given, port
    // first.
    return SendCommand(index, kel::board::kSetRange, kel::board::Words(AsWord(port), AsWord(range)));
}

Kel_Status CPdaCtrl::GetRange(int index, PdaRangePorts port, int* range) {
    // The port travels as the query's payload and the range comes back as the reply word. A lost
    // reply is not reported, so *range then keeps its old value.
    return WordQuery(index, kel::board::kGetRange, kel::board::Words(AsWord(port)), range, ReadResult::Ignored);
}

Kel_Status CPdaCtrl::SetInputPorts(int index, PdaInputPorts ports) {
    return SendCommand(index, kel::board::kSetInputPorts, kel::board::Words(AsWord(ports)));
}

Kel_Status CPdaCtrl::GetInputPorts(int index, PdaInputPorts* ports) {
    return WordQuery(index, kel::board::kGetInputPorts, {}, ports, ReadResult::Ignored);
}

Kel_Status CPdaCtrl::GetQueueCount(int index, unsigned int* count) {
    // The word is handed over whole. The demo takes only its low nine bits as the number of
    // records.
    return WordQuery(index, kel::board::kGetQueueCount, {}, count, ReadResult::Reported);
}

// The records arrive byte for byte as the board sends them; the library never looks inside.
Kel_Status CPdaCtrl::ReadQueue2(int index, Kel_QueueData2* records, unsigned int count) {
    const std::optional<BoardEntry> board = OpenBoard(index);
    if (!board) return Status_InvalidHandle;
    // A null buffer is accepted only together with a count of zero.
    if (records == nullptr && count != 0) return Status_InvalidData;
    // The same count goes into the request and sets the reply length below, so the two must stay
    // in step: the read waits for exactly that many bytes, and a shorter reply ends in a time-out.
    const Kel_Status sent = Send(*board, kel::board::kReadQueue2, kel::board::Words(count));
    if (sent != Status_Success) return sent;
    // The reply is assembled directly in the caller's array, which must have room for all of it.
    // After a failure the first records may already be overwritten.
    return kel::ReadBoardReply(*board, reinterpret_cast<std::uint8_t*>(records), kel::board::QueueReplyBytes(count));
}

Kel_Status CPdaCtrl::ClearQueue(int index) { return SendCommand(index, kel::board::kClearQueue); }

Kel_Status CPdaCtrl::GetSerial(int index, char* serial) {
    const std::optional<BoardEntry> board = OpenBoard(index);
    if (!board) return Status_InvalidHandle;
    if (serial == nullptr) return Status_InvalidData;
    const Kel_Status sent = Send(*board, kel::board::kGetSerial);
    if (sent != Status_Success) return sent;
    // The serial is read straight into the caller's buffer, which must hold kSerialBytes bytes. No
    // NUL is added here, so a caller that prints the text has to bound it or provide the NUL.
    auto* bytes = reinterpret_cast<std::uint8_t*>(serial);
    const Kel_Status read = kel::ReadBoardReply(*board, bytes, kel::board::kSerialBytes);
    return kel::board::IsBlankSerial(bytes) ? Status_InvalidData : read;
}

Kel_Status CPdaCtrl::SetSerial(int index, char* serial) {
    const std::optional<BoardEntry> board = OpenBoard(index);
    // The handle comes before the text, so a closed board gives Status_InvalidHandle even when the
    // serial would be refused as well.
    if (!board) return Status_InvalidHandle;
    const auto payload = kel::board::SerialPayload(serial);
    // A text that cannot be made into a payload is refused before any transfer, so the board sees
    // no part of the command.
    if (!payload) return Status_InvalidData;
    return Send(*board, kel::board::kSetSerial, *payload);
}

Kel_Status CPdaCtrl::AcquireDark(int index) { return SendCommand(index, kel::board::kAcquireDark); }

Kel_Status CPdaCtrl::SetDarkCorrection(int index, int setting) {
    return SendCommand(index, kel::board::kSetDarkCorrection, kel::board::DarkCorrectionPayload(setting));
}

Kel_Status CPdaCtrl::GetDarkCorrection(int index, int* value) {
    return WordQuery(index, kel::board::kGetDIn, {}, value, ReadResult::Reported);
}

Kel_Status CPdaCtrl::GetDIn(int index, int* value) {
    // Unlike GetRange and GetLed, a failed read is reported here, so on success *value does come
    // from the board.
    return WordQuery(index, kel::board::kGetDIn, {}, value, ReadResult::Reported);
}

Kel_Status CPdaCtrl::ClearTimeStamp(int index) { return SendCommand(index, kel::board::kClearTimeStamp); }

Kel_Status CPdaCtrl::SetLed(int index, PdaLedType led, KelLedStatus status) {
    // Both enums are widened to words, LED first and status second; GetLed sends only the LED word
    // and gets the status back.
    return SendCommand(index, kel::board::kSetLed, kel::board::Words(AsWord(led), AsWord(status)));
}

Kel_Status CPdaCtrl::GetLed(int index, PdaLedType led, KelLedStatus* status) {
    // As with GetRange, success does not prove that *status was written.
    return WordQuery(index, kel::board::kGetLed, kel::board::Words(AsWord(led)), status, ReadResult::Ignored);
}

}  // namespace KelDeviceCtrl
