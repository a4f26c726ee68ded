/*
 * Turns each request into a finished 64-byte reply at the moment it arrives and holds it until the
 * next read. Receive pads or cuts the request to a packet, Answer builds the reply and changes the
 * LED or control voltage on a set, and Deliver hands the reply out once. There is one reply slot,
 * so a second known request before a read replaces the first answer. The control voltage feeds
 * back into later readings through Gain.
 */
#include "sim/SimModule.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace kel::sim {

namespace {

constexpr std::size_t kValueOffset = 4;
constexpr double kLargestReading = 999.99;  // keeps "+ddd.dduA" within the 12 reading characters

// Cuts text that would run past the packet; offset must not exceed 64, or the subtraction wraps.
// No terminator is written: the zeros after the text come from the cleared reply.
void PutText(SimModule::Packet& reply, std::size_t offset, const std::string& text) {
    const std::size_t n = std::min(text.size(), reply.size() - offset);
    std::memcpy(reply.data() + offset, text.data(), n);
}

// Low byte first, whatever the host's byte order: 700 (0x2BC) becomes BC 02 00 00 at bytes 4 to 7.
// WordAt reads the same layout.
void PutWord(SimModule::Packet& reply, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) reply[kValueOffset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t WordAt(const SimModule::Packet& request) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value |= std::uint32_t{request[kValueOffset + i]} << (8 * i);
    return value;
}

}  // namespace

// The later members read spec_, not config, which has been moved from by then; this relies on
// spec_ being declared first.
SimModule::SimModule(ModuleSpec config, unsigned place, std::uint64_t seed)
    : spec_(std::move(config)), noise_(place, seed), led_(spec_.led), controlMillivolts_(spec_.controlMillivolts) {}

double SimModule::Gain() const {
    // A starting voltage of zero would divide by zero, so such a module keeps gain 1 whatever is
    // set later.
    if (spec_.controlMillivolts == 0) return 1.0;
    return std::pow(static_cast<double>(controlMillivolts_) / spec_.controlMillivolts, spec_.gainExponent);
}

std::string SimModule::ReadingText(double seconds) {
    if (!spec_.reading.empty()) return spec_.reading;
    // The anode's signal (with its drift and noise) scales with the gain; the dark current does not.
    const double signal = noise_.Level(spec_.currentMicroamps - spec_.darkMicroamps, spec_.swingMicroamps,
                                       spec_.swingSeconds, spec_.noiseMicroamps, seconds);
    // With 10 uA in total, 1 of it dark, and no drift or noise, doubling the gain gives 1 + 2 * 9
    // = 19 uA.
    const double level = spec_.darkMicroamps + Gain() * signal;
    const double magnitude = std::min(std::fabs(level), kLargestReading);
    // Written without the C library's printf, whose decimal mark follows the process locale.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, magnitude, std::chars_format::fixed, 2).ptr;
    std::string number(digits, end);
    // Pads to three whole digits: a level of -2.5 gives "2.50", then "002.50", and the text is
    // "-002.50uA".
    if (number.size() < 6) number.insert(0, 6 - number.size(), '0');
    return (level < 0 ? "-" : "+") + number + "uA";
}

SimModule::Packet SimModule::Answer(const Packet& request, double seconds, bool& known) {
    Packet reply{};
    // Any second byte other than 1 makes 'L' and 'S' a set; their reply then carries the new
    // state.
    const bool query = request[1] == 0x01;
    reply[0] = request[0];
    reply[1] = request[1];
    known = true;
    switch (request[0]) {
    // The three identity replies are bare text from byte 0, so the echoed command bytes are wiped
    // first.
    case 'N': reply = {}; PutText(reply, 0, spec_.name); break;
    case 'V': reply = {}; PutText(reply, 0, spec_.version); break;
    case 'Y': reply = {}; PutText(reply, 0, spec_.serial); break;
    case 'X': PutText(reply, kValueOffset, spec_.sensor); break;
    case 'D': PutText(reply, kValueOffset, ReadingText(seconds)); break;
    case 'L':
        if (!query) led_ = request[kValueOffset] != 0;
        reply[kValueOffset] = led_ ? 1 : 0;
        break;
    case 'S':
        if (!query) controlMillivolts_ = WordAt(request);
        PutWord(reply, controlMillivolts_);
        break;
    default: known = false; break;
    }
    return reply;
}

void SimModule::Receive(const std::uint8_t* data, std::uint32_t length, double seconds) {
    Packet request{};
    // Bytes missing from a short request count as zero, and those past 64 are dropped.
    std::memcpy(request.data(), data, std::min<std::size_t>(length, request.size()));
    bool known = false;
    const Packet reply = Answer(request, seconds, known);
    // An unknown command leaves an earlier unread reply in place.
    if (known) pending_ = reply;
}

bool SimModule::Deliver(std::uint8_t* data, std::uint32_t length, std::uint32_t& transferred) {
    transferred = 0;
    if (spec_.silent || !pending_) return false;
    // A read shorter than the packet still uses up the reply: asking for 16 bytes loses the other
    // 48.
    transferred = static_cast<std::uint32_t>(std::min<std::size_t>(length, pending_->size()));
    std::memcpy(data, pending_->data(), transferred);
    pending_.reset();
    return true;
}

}  // namespace kel::sim
