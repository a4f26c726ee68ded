// What a drawing keeps of a channel's points for the next drawing of a run: the range of each pixel
// column's points, and summaries of the points by blocks, made where a column's range cannot be followed
// from the last drawing, so that a drawing reads a block's summary instead of its points. A range holds
// what decides the rows of its points whatever the scale (ValueRange), so new limits, a new mode or a new
// plot size need no new summaries.
#ifndef ZOR_MONITOR_GRAPHBLOCKS_H
#define ZOR_MONITOR_GRAPHBLOCKS_H

#include <cstdint>
#include <vector>

#include "BlockSummaryStore.h"
#include "GraphRowSpan.h"
#include "GraphScene.h"
#include "TwoCores.h"

namespace zor {

class PointBlocks {
public:
    // Small enough that the points read at a column's two ends cost little beside its drawing, large
    // enough that the summaries of a full record (a quarter of a megabyte per channel) stay in cache.
    static constexpr int kBlockPoints = 32;

    // Summarises values[0, count) anew.
    void Rebuild(const double* values, int count);
    // Summarises the points appended since the last Rebuild or Extend; the points below the count given
    // then must hold what they held. A smaller count starts anew.
    // The summaries themselves are made when a reading first needs them: a column drawn for the first
    // time reads its points once, and a column's blocks are summarised when a later drawing can no
    // longer follow the column's range from its last one (its start left an extreme behind).
    void Extend(const double* values, int count);

    // Whether a drawing reduced columns with these blocks since they were last made anew; until one does,
    // a reduction reads every point once.
    bool HasColumns() const { return m_columnsGeneration == m_generation; }

    // The range of values[begin, end) for begin < end <= the count last given; values must be the points
    // summarised.
    ValueRange RangeOf(const double* values, std::int64_t begin, std::int64_t end);

    // The same for the points of pixel column column. The range of all its points, and of its two ends
    // (the points outside whole blocks) and of its whole blocks, are kept from the last drawing: between
    // two redraws of a run a column's ends move by a point or none, so a redraw reads the few points that
    // moved instead of every point around every column's ends, whose memory is scattered over the record.
    ValueRange ColumnRange(int column, const double* values, std::int64_t begin, std::int64_t end);

    // The rows of pixel column column as the last reduction with these blocks gave them, when the column
    // held the points [begin, end) then and was mapped by the same scale; null otherwise. A redraw of a
    // run moves about half of the columns' ends by a point; the other half keep their points, so their
    // rows are those of the last drawing.
    const ColumnRows* KeptRows(int column, std::int64_t begin, std::int64_t end, const RowScale& scale) const;
    void KeepRows(int column, std::int64_t begin, std::int64_t end, const RowScale& scale, const ColumnRows& rows);

private:
    // The range of a column's first points up to the next block: it loses points as the column's start
    // moves right, which leaves it as it is unless a lost point was an extreme or not finite.
    struct Head {
        std::int64_t begin = -1;
        ValueRange range;
    };
    // The range of a column's last points from the start of their block: it gains points as the column's
    // end moves right.
    struct Tail {
        std::int64_t end = -1;
        ValueRange range;
    };
    struct Middle {
        std::int64_t firstBlock = -1;
        std::int64_t endBlock = -1;
        ValueRange range;
    };
    // The range of all of a column's points: between two redraws of a run its start loses a point or none
    // and its end gains one or none, and a lost point is nearly never an extreme of some two thousand.
    struct Whole {
        std::int64_t begin = -1;
        std::int64_t end = -1;
        ValueRange range;
    };
    struct Rows {
        std::int64_t begin = -1;
        std::int64_t end = -1;
        RowScale scale;
        ColumnRows rows;
    };
    // What is kept of one column; an entry of an earlier generation (before the last Rebuild) holds
    // nothing, so that Rebuild need not clear them.
    struct ColumnEnds {
        std::uint64_t generation = 0;
        Head head;
        Tail tail;
        Middle middle;
        Whole whole;
        Rows rows;
    };

    std::int64_t WholeBlocks() const { return m_count / kBlockPoints; }
    ColumnEnds& EndsOf(int column);
    // Makes the summaries of the whole blocks in [first, end) that are not made yet.
    void Summarise(const double* values, std::int64_t first, std::int64_t end);
    ValueRange RangeOfBlocks(std::int64_t first, std::int64_t end) const;
    const ValueRange& HeadRange(Head& head, const double* values, std::int64_t begin) const;
    const ValueRange& TailRange(Tail& tail, const double* values, std::int64_t end) const;
    const ValueRange& MiddleRange(Middle& middle, std::int64_t firstBlock, std::int64_t endBlock) const;
    // Whether range holds the range of the summarised block block.
    bool Covers(const ValueRange& range, std::int64_t block) const;
    // Whether whole, moved to [begin, end), still holds its range (and then moves it there).
    static bool MoveWhole(Whole& whole, const double* values, std::int64_t begin, std::int64_t end);

    BlockSummaryStore m_store;     // room for at least WholeBlocks() blocks; none is made beyond them
    std::int64_t m_madeBlocks = 0;  // how many are made
    int m_count = 0;
    std::vector<ColumnEnds> m_columns;
    std::uint64_t m_generation = 1;
    std::uint64_t m_columnsGeneration = 0;  // the generation of the columns kept last
};

// The summaries of every present channel of the scenes one widget draws.
class SceneBlocks {
public:
    // Summarises every present channel anew.
    void Rebuild(const GraphScene& scene);
    // Summarises only the points appended since the last call, for each channel that was summarised from
    // the same values then; other present channels are summarised anew.
    void Extend(const GraphScene& scene);
    // The summaries of channel ch of scene, or null when they are not kept for its values.
    PointBlocks* Of(const GraphScene& scene, int ch);
    // The cores a drawing that reads every point of the channels shares the reading with.
    TwoCores& Cores() { return m_cores; }

private:
    struct Channel {
        const double* values = nullptr;
        int count = 0;
        PointBlocks blocks;
    };
    Channel m_channels[kChannelCount];
    TwoCores m_cores;
};

}  // namespace zor

#endif  // ZOR_MONITOR_GRAPHBLOCKS_H
