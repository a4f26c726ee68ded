// The measurement record: eight channels of averaged readings (microamperes) with their time stamps
// (seconds), and the settings that go with a measurement. One record lives for the whole process.
#ifndef ZOR_RECORD_TESTZORDOC_H
#define ZOR_RECORD_TESTZORDOC_H

#include <cstddef>
#include <functional>
#include <memory>

#include "LoadTarget.h"
#include "StepProgress.h"

class QIODevice;

namespace zor {
enum class RecordFileStatus;

// A record file's settings as the file holds them.
struct RecordFileSettings {
    double interval = 1.0;
    double upper = 1.0;
    double lower = 0.0;
    double controlVolt[8] = {};
    int count = 0;
};

// Where a record file's values go once its settings are known: channel ch's point i to
// values[ch * stride + i] of the array returned. Null: nowhere; the load then ends as Cancelled, with the
// settings taken.
using RecordDestination = std::function<double*(const RecordFileSettings& settings)>;
}

class CTestZorDoc {
public:
    static constexpr int kChannels = 8;
    static constexpr int kMaxPoints = 1000000;
    static constexpr int kHeaderBytes = 92;  // interval, upper, lower, 8 control voltages, point count

    // Whether the record carries the display interval from one run of the program to the next. The
    // headless tools keep their own interval and leave the program's remembered one alone.
    enum class IntervalProfile { Remembered, Untouched };

    // Reads the display interval from the profile ("para"/"interval"); Untouched starts at 1.0.
    explicit CTestZorDoc(IntervalProfile profile = IntervalProfile::Remembered);
    // Writes the display interval back to the profile (Remembered only).
    ~CTestZorDoc();
    CTestZorDoc(const CTestZorDoc&) = delete;
    CTestZorDoc& operator=(const CTestZorDoc&) = delete;

    // False when the point arrays could not be allocated; the program cannot start then.
    bool IsAllocated() const { return m_valueBlock != nullptr && m_timeBlock != nullptr; }

    // The record file: the settings and the stored points of all eight channels, little-endian. Both
    // tell progress in values between steps of a few megabytes; a stop asked for there fails a store and
    // cancels a load.
    bool Store(QIODevice& device, const zor::StepProgress& progress = {}) const;
    // Takes nothing until every value has been read, so a refused, failed or cancelled load leaves the
    // record as it was (but for a Scratch target); points at the count and beyond keep what they held.
    zor::RecordFileStatus Load(QIODevice& device, const zor::StepProgress& progress = {},
                               zor::LoadTarget target = zor::LoadTarget::KeepOnFailure);
    // The form empties the record's points as soon as a record file is opened and keeps only its
    // settings, so this load reads them and passes over the values, still refusing a file that holds
    // fewer than it announces. The points stay as they were and the count becomes 0; a refused, failed or
    // cancelled load leaves the record as it was.
    zor::RecordFileStatus LoadSettings(QIODevice& device, const zor::StepProgress& progress = {});

    // For a program that keeps the points in arrays of its own (the C interface): a file that holds
    // fewer values than it announces is refused before any value is read; a read that fails part-way
    // leaves the arrays part-filled.
    static zor::RecordFileStatus LoadInto(QIODevice& device, zor::RecordFileSettings* settings,
                                          const zor::RecordDestination& into, std::size_t stride);

    int m_nCount = 0;                    // points stored per channel, 0 to kMaxPoints
    double (*m_dValue)[kMaxPoints];      // [kChannels][kMaxPoints], channel-major, microamperes
    double (*m_dTime)[kMaxPoints];       // [kChannels][kMaxPoints], seconds
    double m_dInterval = 1.0;            // display interval, seconds
    double m_dControlVolt[kChannels];    // volts
    double m_dUpper = 1.0;               // graph limits in current mode
    double m_dLower = 0.0;
    double m_dReferenceCopy[kChannels];  // reference readings, modules limited to 50.0

private:
    struct FreeBlock {
        std::size_t doubles = 0;
        void operator()(void* block) const;
    };
    using Block = std::unique_ptr<double[], FreeBlock>;
    // Zeroed memory for doubles values that asks for huge pages where the system has them.
    static Block AllocateBlock(std::size_t doubles);
    zor::RecordFileStatus LoadValues(QIODevice& device, int count, const zor::StepProgress& progress,
                                     zor::LoadTarget target);

    IntervalProfile m_intervalProfile;
    Block m_valueBlock;
    Block m_timeBlock;
};

#endif  // ZOR_RECORD_TESTZORDOC_H
