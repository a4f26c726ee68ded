// The device side of one simulated acquisition board: parses framed commands from its OUT pipe, keeps the
// board's state and a queue of samples that fills with time, and queues raw replies for its IN pipe.
#ifndef KEL_SIM_SIMBOARD_H
#define KEL_SIM_SIMBOARD_H

#include "sim/BenchFile.h"
#include "sim/Noise.h"

#include <KelDeviceCtrl.h>

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

namespace kel::sim {

class SimBoard {
public:
    // What the 9-bit queue count the program reads can say: a larger queue would be read as its excess.
    static constexpr std::size_t kQueueCapacity = 511;
    static constexpr std::size_t kMaxPendingReply = 256 * 1024;
    // The record period of a board whose clock keeps time, and the program's tick.
    static constexpr double kTickSeconds = 0.1;

    SimBoard(BoardSpec config, unsigned place, std::uint64_t seed, double seconds);

    // Bytes written to the OUT pipe, in any split. A bad header is skipped byte by byte until a header
    // starts; a frame with an unknown code or a length that does not fit its code is ignored.
    void Receive(const std::uint8_t* data, std::uint32_t length, double seconds);
    // Up to `length` pending reply bytes (at most `fragment` at a time); false when nothing is pending or
    // the board is silent (the read times out).
    bool Deliver(std::uint8_t* data, std::uint32_t length, std::uint32_t& transferred);
    void Flush() { output_.clear(); }

    const BoardSpec& Config() const { return spec_; }
    std::int32_t Range(std::size_t port) const { return ranges_.at(port); }
    std::int32_t InputPorts() const { return inputPorts_; }
    std::uint32_t Led(std::size_t led) const { return leds_.at(led); }
    const std::array<std::uint8_t, 32>& Serial() const { return serial_; }
    std::int32_t DarkSetting() const { return darkSetting_; }
    bool DarkAcquired() const { return darkAcquired_; }
    // Queue length after filling up to `seconds`.
    std::size_t QueueSize(double seconds);
    std::size_t FramesIgnored() const { return framesIgnored_; }

private:
    enum class Stage { Header, Block, Payload };

    void Take(std::uint8_t byte, double seconds);
    void Execute(double seconds);
    bool LengthFits(std::uint16_t code, std::uint16_t length) const;
    void Fill(double seconds);
    Kel_QueueData2 Record(double periodEnd);
    void Reply(std::uint32_t word);
    void ReplyBytes(const std::uint8_t* data, std::size_t length);
    std::uint32_t PayloadWord(std::size_t index) const;

    BoardSpec spec_;
    Noise noise_;
    std::array<std::int32_t, 3> ranges_;
    std::int32_t inputPorts_;
    std::array<std::uint32_t, 2> leds_;
    std::array<std::uint8_t, 32> serial_;
    std::int32_t darkSetting_ = 0;
    bool darkAcquired_ = false;
    double timeOrigin_;
    double clockStart_;         // the board's sampling runs from here, one record period after another
    double periodsFilled_ = 0;  // whole periods whose records were queued
    std::deque<Kel_QueueData2> queue_;
    std::deque<std::uint8_t> output_;
    std::size_t framesIgnored_ = 0;

    Stage stage_ = Stage::Header;
    std::vector<std::uint8_t> collected_;
    std::uint16_t code_ = 0;
    std::uint16_t length_ = 0;
    std::uint32_t payloadSeen_ = 0;
};

}  // namespace kel::sim

#endif  // KEL_SIM_SIMBOARD_H
