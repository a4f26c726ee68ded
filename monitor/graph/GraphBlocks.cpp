#include "GraphBlocks.h"

#include <algorithm>
#include <bit>

namespace zor {

// The summaries' storage stays: clearing it would write it all once more before it is filled. What is kept
// of the columns is left behind by a new generation instead of being cleared.
void PointBlocks::Rebuild(const double* values, int count) {
    ++m_generation;
    if (m_store.made != nullptr) std::fill_n(m_store.made, WholeBlocks(), static_cast<unsigned char>(0));
    m_madeBlocks = 0;
    m_count = 0;
    Extend(values, count);
}

// Only whole blocks are kept; the points of an unfinished last block are read where they are needed.
// The storage is made with room for half as many blocks again: a run that goes on after a full redraw
// would otherwise move all of it (and write the new part twice) a few points later.
void PointBlocks::Extend(const double* values, int count) {
    if (count < m_count) {
        Rebuild(values, count);
        return;
    }
    const auto madeBefore = static_cast<std::size_t>(WholeBlocks());
    m_count = count;
    const auto blocks = static_cast<std::size_t>(WholeBlocks());
    if (blocks > m_store.Capacity()) m_store.Grow(blocks + blocks / 2, madeBefore);
}

// Blocks are summarised four at a time where they can be (RangesOfBlocks folds four blocks' lanes at once
// and takes a remainder one block at a time), so a run of blocks to make is widened to whole fours where
// it may be.
void PointBlocks::Summarise(const double* values, std::int64_t first, std::int64_t end) {
    const std::int64_t blocks = WholeBlocks();
    // Once every block is made, which a review of a finished record soon reaches, there is nothing to look at.
    if (m_madeBlocks == blocks) return;
    first = std::max<std::int64_t>(first, 0) / 4 * 4;
    end = std::min((end + 3) / 4 * 4, blocks);
    for (std::int64_t b = first; b < end;) {
        if (m_store.made[b] != 0) {
            ++b;
            continue;
        }
        std::int64_t runEnd = b + 1;
        while (runEnd < end && m_store.made[runEnd] == 0) ++runEnd;
        RangesOfBlocks(values + b * kBlockPoints, runEnd - b, kBlockPoints, m_store.low + b, m_store.high + b,
                       m_store.special + b);
        std::fill(m_store.made + b, m_store.made + runEnd, static_cast<unsigned char>(1));
        m_madeBlocks += runEnd - b;
        b = runEnd;
    }
}

ValueRange PointBlocks::RangeOfBlocks(std::int64_t first, std::int64_t end) const {
    return RangeOfSummaries(m_store.low + first, m_store.high + first, m_store.special + first, end - first);
}

ValueRange PointBlocks::RangeOf(const double* values, std::int64_t begin, std::int64_t end) {
    const std::int64_t firstBlock = (begin + kBlockPoints - 1) / kBlockPoints;
    const std::int64_t endBlock = std::min<std::int64_t>(end / kBlockPoints, WholeBlocks());
    if (firstBlock >= endBlock) return RangeOfValues(values, begin, end);
    Summarise(values, firstBlock, endBlock);
    ValueRange range = RangeOfValues(values, begin, firstBlock * kBlockPoints);
    range.Add(RangeOfBlocks(firstBlock, endBlock));
    range.Add(RangeOfValues(values, endBlock * kBlockPoints, end));
    return range;
}

namespace {

bool StrictlyInside(double value, const ValueRange& range) { return range.low < value && value < range.high; }

}  // namespace

const ValueRange& PointBlocks::HeadRange(Head& head, const double* values, std::int64_t begin) const {
    const std::int64_t blockEnd = (begin / kBlockPoints + 1) * kBlockPoints;
    const bool sameBlock = head.begin >= 0 && head.begin <= begin && head.begin / kBlockPoints == begin / kBlockPoints;
    bool keep = sameBlock;
    for (std::int64_t k = head.begin; keep && k < begin; ++k) keep = StrictlyInside(values[k], head.range);
    if (!keep) head.range = RangeOfValues(values, begin, blockEnd);
    head.begin = begin;
    return head.range;
}

const ValueRange& PointBlocks::TailRange(Tail& tail, const double* values, std::int64_t end) const {
    const std::int64_t blockStart = end / kBlockPoints * kBlockPoints;
    if (tail.end >= blockStart && tail.end <= end) {
        tail.range.Add(RangeOfValues(values, tail.end, end));
    } else {
        tail.range = RangeOfValues(values, blockStart, end);
    }
    tail.end = end;
    return tail.range;
}

// The middle loses blocks at its start as the column's start moves right, which leaves its range as it
// is unless a lost block held an extreme or a value that is not finite.
const ValueRange& PointBlocks::MiddleRange(Middle& middle, std::int64_t firstBlock, std::int64_t endBlock) const {
    bool keep = middle.firstBlock >= 0 && middle.firstBlock <= firstBlock && middle.endBlock <= endBlock &&
                firstBlock <= middle.endBlock;
    for (std::int64_t b = middle.firstBlock; keep && b < firstBlock; ++b) {
        const auto lost = static_cast<std::size_t>(b);
        keep = m_store.special[lost] == 0 && StrictlyInside(m_store.low[lost], middle.range) &&
               StrictlyInside(m_store.high[lost], middle.range);
    }
    if (keep) {
        middle.range.Add(RangeOfBlocks(middle.endBlock, endBlock));
    } else {
        middle.range = RangeOfBlocks(firstBlock, endBlock);
    }
    middle.firstBlock = firstBlock;
    middle.endBlock = endBlock;
    return middle.range;
}

bool PointBlocks::Covers(const ValueRange& range, std::int64_t block) const {
    const auto b = static_cast<std::size_t>(block);
    return range.low <= m_store.low[b] && m_store.high[b] <= range.high && (m_store.special[b] & ~range.special) == 0;
}

bool PointBlocks::MoveWhole(Whole& whole, const double* values, std::int64_t begin, std::int64_t end) {
    if (whole.begin < 0 || whole.begin > begin || begin >= whole.end || whole.end > end) return false;
    for (std::int64_t k = whole.begin; k < begin; ++k) {
        if (!StrictlyInside(values[k], whole.range)) return false;
    }
    whole.range.Add(RangeOfValues(values, whole.end, end));
    whole.begin = begin;
    whole.end = end;
    return true;
}

// The ends are kept only where they lie in whole blocks; the last column's end, in the unfinished last
// block, is read each time (it holds the newest points). The block of the column's end is summarised
// with the others, so its points are in the cache when the end's range reads them.
ValueRange PointBlocks::ColumnRange(int column, const double* values, std::int64_t begin, std::int64_t end) {
    const std::int64_t blocks = WholeBlocks();
    const std::int64_t firstBlock = (begin + kBlockPoints - 1) / kBlockPoints;
    const std::int64_t endBlock = std::min<std::int64_t>(end / kBlockPoints, blocks);
    if (column < 0 || firstBlock >= endBlock) return RangeOf(values, begin, end);
    ColumnEnds& ends = EndsOf(column);
    if (MoveWhole(ends.whole, values, begin, end)) return ends.whole.range;
    if (ends.whole.begin < 0) {
        // The column's first drawing since the summaries were made anew (a full redraw): one read of its
        // points costs what summarising them would, without writing the summaries, which a full redraw of
        // a record at the capacity found evicted to memory. Its blocks are summarised only when a later
        // drawing of a run loses an extreme of the column.
        ends.whole = {begin, end, RangeOfValues(values, begin, end)};
        return ends.whole.range;
    }
    Summarise(values, firstBlock - 1, endBlock + 1);
    ValueRange range = MiddleRange(ends.middle, firstBlock, endBlock);
    // The column's ends lie in blocks of their own whose summaries are made; where such a block's range
    // lies within the middle's, so does the range of the end's points, and they need not be read.
    if (begin < firstBlock * kBlockPoints && !Covers(range, firstBlock - 1)) {
        range.Add(HeadRange(ends.head, values, begin));
    }
    const std::int64_t tailStart = endBlock * kBlockPoints;
    if (tailStart < end && endBlock < blocks) {
        if (!Covers(range, endBlock)) range.Add(TailRange(ends.tail, values, end));
    } else if (tailStart < end) {
        range.Add(RangeOfValues(values, tailStart, end));
    }
    ends.whole = {begin, end, range};
    return range;
}

PointBlocks::ColumnEnds& PointBlocks::EndsOf(int column) {
    const auto c = static_cast<std::size_t>(column);
    if (c >= m_columns.size()) m_columns.resize(c + 1);
    ColumnEnds& ends = m_columns[c];
    if (ends.generation != m_generation) {
        ends = ColumnEnds{};
        ends.generation = m_generation;
        m_columnsGeneration = m_generation;
    }
    return ends;
}

namespace {

// Bit for bit, so that a limit that is not a number matches itself.
bool SameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

bool SameScale(const RowScale& a, const RowScale& b) {
    return a.divideByReference == b.divideByReference && SameBits(a.reference, b.reference) &&
           SameBits(a.low, b.low) && SameBits(a.high, b.high) && a.top == b.top && a.bottom == b.bottom;
}

}  // namespace

const ColumnRows* PointBlocks::KeptRows(int column, std::int64_t begin, std::int64_t end, const RowScale& scale) const {
    const auto c = static_cast<std::size_t>(column);
    if (column < 0 || c >= m_columns.size()) return nullptr;
    const ColumnEnds& ends = m_columns[c];
    const Rows& kept = ends.rows;
    if (ends.generation != m_generation || kept.begin != begin || kept.end != end || !SameScale(kept.scale, scale)) {
        return nullptr;
    }
    return &kept.rows;
}

void PointBlocks::KeepRows(int column, std::int64_t begin, std::int64_t end, const RowScale& scale,
                           const ColumnRows& rows) {
    if (column < 0) return;
    EndsOf(column).rows = {begin, end, scale, rows};
}

void SceneBlocks::Rebuild(const GraphScene& scene) {
    for (Channel& channel : m_channels) channel.values = nullptr;
    Extend(scene);
}

void SceneBlocks::Extend(const GraphScene& scene) {
    for (int ch = 0; ch < kChannelCount; ++ch) {
        Channel& channel = m_channels[ch];
        const double* values = scene.present[ch] ? scene.values[ch] : nullptr;
        const int count = std::max(scene.count, 0);
        if (values == nullptr) {
            channel.values = nullptr;  // an absent channel is not followed; it starts anew when it returns
            continue;
        }
        if (channel.values == values && count >= channel.count) {
            channel.blocks.Extend(values, count);
        } else {
            channel.blocks.Rebuild(values, count);
        }
        channel.values = values;
        channel.count = count;
    }
}

PointBlocks* SceneBlocks::Of(const GraphScene& scene, int ch) {
    Channel& channel = m_channels[ch];
    const bool kept = channel.values != nullptr && channel.values == scene.values[ch] && channel.count == scene.count;
    return kept ? &channel.blocks : nullptr;
}

}  // namespace zor
