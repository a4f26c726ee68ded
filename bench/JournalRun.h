// A journal holding one stopped run of points at 0.1 s on all eight channels, written as the measuring
// thread writes one, for the benchmarks that read a full run back (recover, delivery).
#ifndef ZOR_BENCH_JOURNALRUN_H
#define ZOR_BENCH_JOURNALRUN_H

#include <filesystem>

#include "JournalWriter.h"
#include "RunJournal.h"

namespace zor::bench {

// valueOf(ch, index) gives each value; false when the writer left any point out.
template <typename ValueOf>
bool WriteJournalRun(const std::filesystem::path& journal, int points, ValueOf&& valueOf) {
    std::filesystem::create_directories(journal.parent_path());
    JournalWriter writer(journal);
    RunSettings run;
    run.interval = 0.1;
    for (int ch = 0; ch < kJournalChannels; ++ch) run.present[ch] = true;
    writer.BeginRun(run);
    double values[kJournalChannels];
    for (int index = 0; index < points; ++index) {
        for (int ch = 0; ch < kJournalChannels; ++ch) values[ch] = valueOf(ch, index);
        writer.AddPoint(index, index * 0.1, values);
        if ((index + 1) % 4096 == 0) writer.Flush();  // the queue is never overrun
    }
    writer.EndRun(RunEnd::Stopped);
    writer.Flush();
    return writer.DroppedPoints() == 0;
}

}  // namespace zor::bench

#endif  // ZOR_BENCH_JOURNALRUN_H
