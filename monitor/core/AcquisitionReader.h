// One reading of a channel, in microamperes: a module's reading as it reports it, or the mean of the
// records a board port has queued since its last read. Used by the acquisition tick and the reference
// reading.
#ifndef ZOR_MONITOR_ACQUISITIONREADER_H
#define ZOR_MONITOR_ACQUISITIONREADER_H

#include <KelDeviceCtrl.h>

#include "AcquisitionDevices.h"
#include "MonitorState.h"

namespace zor {

class ChannelReader {
public:
    // A board reports at most this many queued records per read (the count's low 9 bits).
    static constexpr unsigned kMaxQueueRead = 0x1FF;
    static constexpr unsigned kQueueBufferRecords = 512;
    static constexpr unsigned char kQueueFlagA = 0x20;
    static constexpr unsigned char kQueueFlagB = 0x40;

    ChannelReader(ModuleAccess& modules, BoardAccess& boards, BoardDisplay display)
        : m_modules(modules), m_boards(boards), m_display(display) {}

    // How a channel's latest reading went, for a caller that must notice a device that has gone. A module
    // gives no status: its failed exchange reads 0.0, so a zero reading only makes it a suspect. A board
    // port's handle that the library calls invalid belongs to a board that is gone (its ports were open).
    enum class Outcome { NotRead, Answered, ZeroReading, Failed, Gone };

    // One reading as the device gave it, before anything of it is kept: Take asks the device and touches
    // nothing else, so it can run on a device lane (the lanes of different channels at once) while Note
    // keeps the result on the thread that owns the display state and the outcomes.
    struct Reading {
        double value = 0.0;         // microamperes; a board port's is the mean of this read's records
        double sumMicroamps = 0.0;  // a board port's records, each in microamperes, added in record order
        unsigned records = 0;       // a board port's records read; none for an empty queue or a failure
        bool failed = false;        // a board port's count or read failed: nothing is known of its queue
        bool displayed = false;     // a board read that found records: its flags and factor apply
        bool flagA = false;
        bool flagB = false;
        Outcome outcome = Outcome::NotRead;
    };
    Reading Take(int ch);
    void Note(int ch, const Reading& reading);

    // ch 0 to 3: module ch; ch 4 to 7: board port ch - 4. Take, then Note.
    double ReadChannel(int ch);
    // The mean of the records this read found, microamperes; a failed count or read counts as an empty
    // queue: 0.0, the display factor untouched.
    double ReadBoardQueue(int port);

    // The outcome of the channel's readings since the last call, which forgets it.
    Outcome TakeOutcome(int ch);

    const BoardDisplay& Display() const { return m_display; }
    ModuleAccess& Modules() { return m_modules; }
    BoardAccess& Boards() { return m_boards; }

private:
    Reading TakeBoard(int port);
    void ApplyDisplay(int port, const Reading& reading);

    ModuleAccess& m_modules;
    BoardAccess& m_boards;
    BoardDisplay m_display;
    Outcome m_outcome[kChannelCount] = {};
    // Kept here so a tick allocates nothing; one per port, since the ports are read side by side.
    Kel_QueueData2 m_records[kBoardDisplayPorts][kQueueBufferRecords];
};

}  // namespace zor

#endif  // ZOR_MONITOR_ACQUISITIONREADER_H
