/*
 * Simulates a board at the level of its byte stream. Receive passes each byte to Take, which finds
 * the header, reads a command code and payload length, gathers the payload and then has Execute
 * carry the command out. Replies collect in output_ until Deliver hands them over in the order
 * they were made. Time enters only through the seconds that callers pass in, and records are
 * produced on demand: Fill catches up on the periods that have ended whenever a valid command runs
 * or the queue size is asked for.
 */
#include "sim/SimBoard.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kel::sim {

namespace {

constexpr std::array<std::uint8_t, 8> kHeader = {0xAA, 0xAA, 0x55, 0xAA, 0x55, 0x55, 0xAA, 0x55};
// Bounds what a frame with a large length field can store. The longest payload any command accepts
// is 63 bytes, so no accepted payload is cut.
constexpr std::size_t kMaxKeptPayload = 64;

// Payload length each code takes; -1 for SetSerial, which takes 0 to 63 bytes.
int ExpectedLength(std::uint16_t code) {
    switch (code) {
    case 0x7A: case 0x7D: case 0x89: case 0x8E: case 0x90: return 4;
    case 0x7B: case 0x8D: return 8;
    case 0x7C: case 0x81: case 0x83: case 0x86: case 0x8C: case 0x8F: case 0x96: case 0x97: return 0;
    case 0x85: return -1;
    // No real length equals -2, so LengthFits refuses an unknown code whatever its length.
    default: return -2;
    }
}

// The dark-correction payload is decimal text of up to four characters.
std::int32_t ParseDarkText(const std::vector<std::uint8_t>& payload) {
    // Reading stops at the first character that does not fit, so "-12" gives -12 and "1.5" gives
    // 1. The command's fixed payload of four bytes keeps the value at 9999 or below, far from
    // overflow.
    std::int32_t value = 0;
    bool negative = false;
    for (std::size_t i = 0; i < payload.size() && payload[i] != 0; ++i) {
        if (i == 0 && payload[i] == '-') negative = true;
        else if (payload[i] >= '0' && payload[i] <= '9') value = value * 10 + (payload[i] - '0');
        else break;
    }
    return negative ? -value : value;
}

}  // namespace

// All three ranges and both LEDs start from the single configured value. timeOrigin_ and
// clockStart_ start out equal, but the time-stamp clear, 0x8C, moves only the first.
SimBoard::SimBoard(BoardSpec config, unsigned place, std::uint64_t seed, double seconds)
    : spec_(config), noise_(place, seed), ranges_{config.range, config.range, config.range}, inputPorts_(config.inputPorts),
      leds_{config.led ? 1u : 0u, config.led ? 1u : 0u}, serial_(config.serial), timeOrigin_(seconds),
      clockStart_(seconds) {}

void SimBoard::Receive(const std::uint8_t* data, std::uint32_t length, double seconds) {
    for (std::uint32_t i = 0; i < length; ++i) Take(data[i], seconds);
}

void SimBoard::Take(std::uint8_t byte, double seconds) {
    switch (stage_) {
    case Stage::Header:
        collected_.push_back(byte);
        // Resynchronise: drop leading bytes until what was collected could still begin a header.
        while (!collected_.empty() && !std::equal(collected_.begin(), collected_.end(), kHeader.begin())) {
            // Dropping one byte at a time keeps a header that starts inside a false one. After AA
            // AA AA the third byte does not match 55; without the first byte, AA AA is again a
            // valid beginning and the next 55 continues it.
            collected_.erase(collected_.begin());
        }
        if (collected_.size() == kHeader.size()) {
            collected_.clear();
            stage_ = Stage::Block;
        }
        return;
    case Stage::Block:
        collected_.push_back(byte);
        if (collected_.size() < 4) return;
        // Both fields arrive low byte first: 7A 00 04 00 is code 0x7A with a payload of 4 bytes.
        code_ = static_cast<std::uint16_t>(collected_[0] | collected_[1] << 8);
        length_ = static_cast<std::uint16_t>(collected_[2] | collected_[3] << 8);
        collected_.clear();
        payloadSeen_ = 0;
        stage_ = Stage::Payload;
        // Leaves the switch instead of returning, so a command without payload meets the length
        // test below and runs at once instead of waiting for another byte.
        break;
    case Stage::Payload:
        // Bytes beyond the limit are still counted though not kept, so the end of an oversized
        // frame is found and the next header is looked for in the right place.
        if (collected_.size() < kMaxKeptPayload) collected_.push_back(byte);
        ++payloadSeen_;
        break;
    }
    if (payloadSeen_ == length_) {
        Execute(seconds);
        collected_.clear();
        stage_ = Stage::Header;
    }
}

bool SimBoard::LengthFits(std::uint16_t code, std::uint16_t length) const {
    const int expected = ExpectedLength(code);
    if (expected == -1) return length <= 63;
    return expected == length;
}

// Reads the index-th 32-bit word, low byte first. It does no bounds check: Execute's length test
// must already have shown that 4 * index + 4 payload bytes are there.
std::uint32_t SimBoard::PayloadWord(std::size_t index) const {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value |= std::uint32_t{collected_[4 * index + i]} << (8 * i);
    return value;
}

void SimBoard::Execute(double seconds) {
    // A frame with an unknown code or wrong length gets no reply and changes nothing but the
    // counter.
    if (!LengthFits(code_, length_)) {
        ++framesIgnored_;
        return;
    }
    // Runs before the command so that a count, read or clear sees every record due by now. For
    // 0x8C it also means that periods already over are stamped against the old origin.
    Fill(seconds);
    switch (code_) {
    case 0x7A: {
        const std::uint32_t port = PayloadWord(0);
        // A port out of range is answered with 0, so the sender still receives the four bytes it
        // waits for.
        Reply(port < ranges_.size() ? static_cast<std::uint32_t>(ranges_[port]) : 0);
        break;
    }
    case 0x7B:
        if (PayloadWord(0) < ranges_.size()) ranges_[PayloadWord(0)] = static_cast<std::int32_t>(PayloadWord(1));
        break;
    case 0x7C: Reply(static_cast<std::uint32_t>(inputPorts_)); break;
    case 0x7D: inputPorts_ = static_cast<std::int32_t>(PayloadWord(0)); break;
    case 0x81: Reply(static_cast<std::uint32_t>(queue_.size())); break;
    case 0x83: queue_.clear(); break;
    case 0x85:
        // Cleared first so that a shorter serial leaves nothing of the old one behind it. A
        // payload longer than 32 bytes is cut to the field.
        serial_.fill(0);
        std::copy(collected_.begin(), collected_.begin() + std::min(collected_.size(), serial_.size()), serial_.begin());
        break;
    case 0x86: ReplyBytes(serial_.data(), serial_.size()); break;
    case 0x89: {
        // Sends no more than is queued: a request for 100 with 3 waiting returns 3 records,
        // without padding.
        const std::size_t n = std::min<std::size_t>(PayloadWord(0), queue_.size());
        for (std::size_t i = 0; i < n; ++i) {
            ReplyBytes(reinterpret_cast<const std::uint8_t*>(&queue_.front()), sizeof(Kel_QueueData2));
            queue_.pop_front();
        }
        break;
    }
    case 0x8C: timeOrigin_ = seconds; break;
    case 0x8D:
        if (PayloadWord(0) < leds_.size()) leds_[PayloadWord(0)] = PayloadWord(1);
        break;
    case 0x8E: Reply(PayloadWord(0) < leds_.size() ? leds_[PayloadWord(0)] : 0); break;
    case 0x8F: darkAcquired_ = true; break;
    case 0x90: darkSetting_ = ParseDarkText(collected_); break;
    case 0x96: Reply(static_cast<std::uint32_t>(darkSetting_)); break;
    case 0x97: Reply(spec_.firmware); break;
    default: ++framesIgnored_; break;
    }
}

// Adds the records of every record period that has ended since the last fill. The board samples on its own
// clock, which neither a queue clear nor a time-stamp clear restarts, so its periods drift against the
// program's ticks as a real board's crystal does. A full queue takes no more, as a full device FIFO drops
// what comes in: the records kept are the oldest.
void SimBoard::Fill(double seconds) {
    const double period = spec_.periodMs / 1000.0;
    // With a 100 ms period, 0.35 s after the start gives 3 ended periods; if 1 was already filled,
    // the loop adds periods 2 and 3.
    const double ended = std::floor((seconds - clockStart_) / period);
    // Written as a negation so that a NaN also returns here, as does a time that has not moved
    // past the last filled period.
    if (!(ended > periodsFilled_)) return;
    // Once the queue is full, further periods only move the time on.
    for (double k = periodsFilled_ + 1; k <= ended && queue_.size() < kQueueCapacity && spec_.recordsPerTick != 0;
         ++k) {
        // Computed from the period's number, not by adding up periods, so rounding errors do not
        // accumulate over a long run.
        const double periodEnd = clockStart_ + k * period;
        const std::size_t count = std::min<std::size_t>(spec_.recordsPerTick, kQueueCapacity - queue_.size());
        for (std::size_t i = 0; i < count; ++i) queue_.push_back(Record(periodEnd));
    }
    // Moves on even when the queue was full, so periods lost that way are not made up once it is
    // emptied.
    periodsFilled_ = ended;
}

// The time stamp counts milliseconds since it was cleared in 32 bits and wraps, as a device counter does
// (after 49.7 days).
Kel_QueueData2 SimBoard::Record(double periodEnd) {
    Kel_QueueData2 record{};
    record.Value = noise_.Level(spec_.currentNanoamps, spec_.swingNanoamps, spec_.swingSeconds,
                                spec_.noiseNanoamps, periodEnd);
    // With the origin at 0.25 s, a period ending at 0.3 s is stamped 50. The max keeps the value
    // from going negative, which could not be converted to an unsigned number.
    const double ms = std::round(std::max(0.0, (periodEnd - timeOrigin_) * 1000.0));
    // fmod does the wrapping while the value is still a double, because converting one beyond 32
    // bits is undefined: 4294967301 ms becomes 5.
    const auto stamp = static_cast<std::uint32_t>(std::fmod(ms, 4294967296.0));
    std::memcpy(record.Reserved, &stamp, sizeof stamp);
    record.Flags = spec_.flags;
    return record;
}

std::size_t SimBoard::QueueSize(double seconds) {
    Fill(seconds);
    return queue_.size();
}

void SimBoard::Reply(std::uint32_t word) {
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
                                   static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 24)};
    ReplyBytes(bytes, sizeof bytes);
}

// When too much is waiting, the oldest bytes go first, so what remains may begin in the middle of
// a reply.
void SimBoard::ReplyBytes(const std::uint8_t* data, std::size_t length) {
    output_.insert(output_.end(), data, data + length);
    while (output_.size() > kMaxPendingReply) output_.pop_front();
}

// False means there is nothing to hand over, either because the board is silent or because no
// reply is waiting. A zero-length read succeeds even with nothing waiting, but not on a silent
// board.
bool SimBoard::Deliver(std::uint8_t* data, std::uint32_t length, std::uint32_t& transferred) {
    transferred = 0;
    if (spec_.silent) return false;
    if (length == 0) return true;
    if (output_.empty()) return false;
    std::size_t n = std::min<std::size_t>(length, output_.size());
    // With a fragment of 10, the 32-byte serial reply takes four reads of 10, 10, 10 and 2 bytes,
    // however large the caller's buffer is.
    if (spec_.fragment != 0) n = std::min<std::size_t>(n, spec_.fragment);
    std::copy_n(output_.begin(), n, data);
    output_.erase(output_.begin(), output_.begin() + static_cast<std::ptrdiff_t>(n));
    transferred = static_cast<std::uint32_t>(n);
    return true;
}

}  // namespace kel::sim
