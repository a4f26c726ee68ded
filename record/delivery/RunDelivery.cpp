/*
 * Brings the central database up to date with the journal, one run per transaction. DeliverAll
 * prepares the session, lists the undelivered runs and passes each to DeliverRun, which holds one
 * view of the journal while SendRun writes the run's row, its outputs and the points the server
 * lacks. The server's highest stored index decides where copying resumes; the journal's mark is
 * written only after the commit and serves for the list and the counts. So a delivery cut short at
 * any step can be repeated without sending a point twice. A failure closes the session, and the
 * next call prepares it anew.
 */
#include "RunDelivery.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "CentralSchema.h"

namespace zor::delivery {
namespace {

// PostgreSQL's binary COPY: a signature, flags and an empty extension; each row its field count and each
// field its length and bytes, in network order; -1 at the end.
constexpr char kCopySignature[] = "PGCOPY\n\377\r\n";
// 64 KiB. With eight channels a row takes 2 + 20 + 8 + 12 + 8 * 12 = 138 bytes, so a piece goes
// out after about 475 rows. This also sets how often a stop is noticed within a run.
constexpr std::size_t kCopyPiece = 1 << 16;
// The run, the index and the time, then one current per channel: with eight channels 11, which
// must match the columns named in SendRun's COPY.
constexpr std::int16_t kPointFields = 3 + kJournalChannels;

// Shifts give network order whatever the host's own byte order: 11 becomes 00 0B.
void Append16(std::string& out, std::uint16_t value) {
    out += static_cast<char>(value >> 8);
    out += static_cast<char>(value & 0xFF);
}

void Append32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// Copies the double's bits unchanged, so NaN and infinities need no case of their own. 1.0 becomes
// the length 00 00 00 08, then 3F F0 and six zero bytes.
void AppendFloat8(std::string& out, double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    Append32(out, 8);
    for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>((bits >> shift) & 0xFF);
}

// The 16 bytes of a UUID's text; false for anything else.
bool UuidBytes(const std::string& text, std::string* bytes) {
    std::string digits;
    for (const char c : text) {
        if (c == '-') continue;
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) return false;
        digits += static_cast<char>(digit);
    }
    if (digits.size() != 32) return false;
    bytes->clear();
    // The digits are held as values from 0 to 15, not as characters: the text "3f" gives 3 << 4 |
    // 15 = 0x3F.
    for (std::size_t i = 0; i < digits.size(); i += 2) bytes->push_back(static_cast<char>((digits[i] << 4) | digits[i + 1]));
    return true;
}

// A device's text as the database's UTF-8 can hold it: a byte that is not UTF-8 (or a NUL) becomes \xNN.
std::string DatabaseText(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        std::size_t size = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        bool valid = size > 0 && lead != 0 && at + size <= text.size() && !(size == 2 && lead < 0xC2);
        for (std::size_t i = 1; valid && i < size; ++i) valid = (static_cast<unsigned char>(text[at + i]) >> 6) == 0x2;
        if (valid) {
            out.append(text, at, size);
            at += size;
        } else {
            // Only the lead byte is escaped, and the next byte is tried as a lead of its own: E9
            // followed by "a" becomes \xE9a, while the valid pair C3 A9 is copied whole.
            out += "\\x";
            out += kHex[lead >> 4];
            out += kHex[lead & 0xF];
            ++at;
        }
    }
    return out;
}

Param Int(std::int64_t value) { return std::to_string(value); }
Param Bool(bool value) { return std::string(value ? "true" : "false"); }
Param TextOrNull(const std::string& text) { return text.empty() ? Param() : Param(text); }

DeliveryFailure JournalFailure(const std::string& reason) { return {FailureKind::Journal, reason}; }

// The run's eight outputs in one statement: $1 the run, then five values per output.
const std::string kOutputsInsert = [] {
    std::string sql = "INSERT INTO run_outputs(run, output, present, serial, control_volt, record_volt) VALUES";
    for (int ch = 0; ch < kJournalChannels; ++ch) {
        // Output 1 takes $2 to $6, output 2 $7 to $11, and the eighth $37 to $41. OutputParams
        // must push its values in this same order.
        const int first = 2 + ch * 5;
        sql += std::string(ch == 0 ? " " : ", ") + "($1";
        for (int i = 0; i < 5; ++i) sql += ", $" + std::to_string(first + i);
        sql += ")";
    }
    return sql + " ON CONFLICT (run, output) DO NOTHING";
}();

std::vector<Param> OutputParams(const RunInfo& run) {
    std::vector<Param> params{run.uid};
    for (int ch = 0; ch < kJournalChannels; ++ch) {
        // The database numbers outputs from 1, the arrays from 0.
        params.push_back(Int(ch + 1));
        params.push_back(Bool(run.settings.present[ch]));
        params.push_back(DatabaseText(run.settings.serial[ch]));
        params.push_back(FloatParam(run.settings.controlVolt[ch]));
        params.push_back(FloatParam(run.settings.recordVolt[ch]));
    }
    return params;
}

}  // namespace

RunDelivery::RunDelivery(DeliveryTarget target) : m_target(std::move(target)) {}

DeliveryFailure RunDelivery::Prepare() {
    // A connected session has its schema and bench row already, because a failure in any step
    // below closes it again.
    if (m_session.Connected()) return {};
    DeliveryFailure failure = m_session.Connect(m_target.conninfo);
    if (!failure) failure = PrepareCentralSchema(m_session);
    if (!failure) {
        failure = m_session.Run("INSERT INTO benches(id, host, label) VALUES($1, $2, $3) ON CONFLICT (id) DO UPDATE"
                                " SET host = EXCLUDED.host, label = EXCLUDED.label, last_seen = now()",
                                {m_target.bench.id, DatabaseText(m_target.bench.host), DatabaseText(m_target.bench.label)});
    }
    if (failure) m_session.Close();
    return failure;
}

DeliveryFailure RunDelivery::DeliverAll(RunJournal& journal, const std::function<void(const RunDelivered&)>& report,
                                        const std::atomic<bool>* stop) {
    // Connected first even with nothing to deliver: a database that is away or refuses is said at once, not
    // only when the first run waits for it.
    if (DeliveryFailure failure = Prepare()) return failure;
    std::string error;
    const std::vector<RunInfo> runs = journal.UndeliveredRuns(&error);
    // The error text tells a failed read from an empty list, which is a normal answer.
    if (!error.empty()) return JournalFailure(error);
    for (const RunInfo& run : runs) {
        // A stop between runs is no failure: the runs sent so far are committed and marked, and
        // the rest stay undelivered in the journal.
        if (stop && stop->load()) break;
        RunDelivered done;
        if (DeliveryFailure failure = DeliverRun(journal, run.id, stop, &done)) {
            // Closed whatever the kind of failure, so the next delivery starts from a fresh
            // connection and not from a half-finished transaction.
            m_session.Close();
            return failure;
        }
        if (report) report(done);
    }
    return {};
}

DeliveryFailure RunDelivery::DeliverRun(RunJournal& journal, std::int64_t id, const std::atomic<bool>* stop,
                                        RunDelivered* done) {
    std::string error;
    // One view of the journal: the row's ending and the points sent with it belong together.
    if (!journal.BeginReading(&error)) return JournalFailure(error);
    const std::optional<RunInfo> run = journal.FindRun(id, &error, PointCount::NotCounted);
    std::int64_t serverEnd = 0;
    std::int64_t copied = 0;
    std::int64_t last = -1;
    // The failure is held rather than returned here, so that EndReading runs on this path too.
    DeliveryFailure failure = run ? SendRun(journal, *run, stop, &serverEnd, &copied, &last) : JournalFailure(error);
    journal.EndReading();
    if (failure) return failure;

    DeliveryMark mark;
    // One past the highest index the server now holds. With 0 to 99 there and 100 to 149 copied,
    // it is max(100, 150) = 150; with nothing copied, last is -1 and it stays max(100, 0) = 100.
    mark.through = std::max(serverEnd, last + 1);
    mark.ending = run->end;
    // The stored count holds only if the mark ends where the server does. A database rebuilt empty
    // answers 0 against a mark at 100, so the points below 0 are counted instead of trusting the
    // old number.
    const bool resumedFromMark = run->deliveredPoints >= 0 && run->deliveredThrough == serverEnd;
    const std::int64_t before = resumedFromMark ? run->deliveredPoints : journal.CountPointsBelow(id, serverEnd, &error);
    if (before < 0) return JournalFailure(error);
    mark.points = before + copied;
    // Told only now: had the program died before, the server's own highest index would say the same.
    if (!journal.MarkDelivered(id, mark, &error)) return JournalFailure(error);
    done->run = id;
    done->copied = copied;
    done->points = mark.points;
    done->ending = run->end;
    std::string ignored;
    // Read again after the mark and outside the earlier view. The delivery has succeeded by now,
    // so a failed lookup only leaves whole false.
    const std::optional<RunInfo> after = journal.FindRun(id, &ignored, PointCount::NotCounted);
    done->whole = after && after->deliveredWhole;
    return {};
}

DeliveryFailure RunDelivery::SendRun(RunJournal& journal, const RunInfo& run, const std::atomic<bool>* stop,
                                     std::int64_t* serverEnd, std::int64_t* copied, std::int64_t* last) {
    std::string uuid;
    // Checked before BEGIN, so a run without a usable UUID leaves no transaction open.
    if (!UuidBytes(run.uid, &uuid)) return JournalFailure("run " + std::to_string(run.id) + " has no name for the database");
    std::string continues;
    if (run.continues != 0) {
        std::string ignored;
        // The database links runs by uid, not by the journal's own number. If the earlier run is
        // not found, the link is stored as NULL.
        if (const auto earlier = journal.FindRun(run.continues, &ignored, PointCount::NotCounted)) continues = earlier->uid;
    }
    const RunSettings& settings = run.settings;
    DeliveryFailure failure = m_session.Run("BEGIN");
    // The row first: it locks the run, so two deliveries of one run (Zor and zor-cli sync) take turns.
    if (!failure) {
        failure = m_session.Run(
            "INSERT INTO runs(id, bench, journal_run, started, ended, ending, interval_s, graph_upper, graph_lower,"
            " first_index, start_elapsed_s, continues, simulated, points_measured)"
            " VALUES($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14)"
            " ON CONFLICT (id) DO UPDATE SET ended = EXCLUDED.ended, ending = EXCLUDED.ending,"
            " points_measured = EXCLUDED.points_measured, delivered = now()",
            {run.uid, m_target.bench.id, Int(run.id), run.started, TextOrNull(run.ended), std::string(RunEndName(run.end)),
             FloatParam(settings.interval), FloatParam(settings.upper), FloatParam(settings.lower), Int(settings.firstIndex),
             FloatParam(settings.startElapsed), TextOrNull(continues), Bool(settings.simulated),
             run.measured >= 0 ? Int(run.measured) : Param()});
    }
    // Every time, not only at the first delivery: a database rebuilt since must get them again.
    if (!failure) failure = m_session.Run(kOutputsInsert.c_str(), OutputParams(run));
    std::optional<std::string> highest;
    // Asked only after the run's row is locked. Under PostgreSQL's default isolation, a delivery
    // that had to wait for the lock then sees the points the other one committed. max over no rows
    // is NULL, which gives a start of 0.
    if (!failure) failure = m_session.QueryText("SELECT max(idx) FROM points WHERE run = $1", {run.uid}, &highest);
    if (!failure) {
        *serverEnd = highest ? std::stoll(*highest) + 1 : 0;
        failure = m_session.Copy(
            "COPY points(run, idx, time_s, current_1, current_2, current_3, current_4, current_5, current_6, current_7,"
            " current_8) FROM STDIN (FORMAT binary)",
            [&](const PgSession::CopySink& sink) -> DeliveryFailure {
                std::string piece(kCopySignature, sizeof kCopySignature);  // with its closing NUL
                Append32(piece, 0);
                Append32(piece, 0);
                bool sent = true;
                std::string error;
                const bool read = journal.ReadPointsFrom(
                    run.id, *serverEnd,
                    [&](int index, double time, const double (&values)[kJournalChannels]) {
                        Append16(piece, kPointFields);
                        Append32(piece, 16);
                        piece += uuid;
                        Append32(piece, 4);
                        Append32(piece, static_cast<std::uint32_t>(index));
                        AppendFloat8(piece, time);
                        for (const double value : values) AppendFloat8(piece, value);
                        ++*copied;
                        *last = index;
                        if (piece.size() < kCopyPiece) return true;
                        // Returning false ends the reading, for a failed send and a stop alike.
                        // The stop is looked at only once a piece is full.
                        sent = sink(piece) && !(stop && stop->load());
                        piece.clear();
                        return sent;
                    },
                    &error);
                // Tested before read, since a reading that the callback broke off is not the
                // journal's failure.
                if (!sent) return {FailureKind::ConnectionLost, stop && stop->load() ? "stopped" : "the server took no more"};
                if (!read) return JournalFailure(error);
                // The trailer goes out with the rows left over from the last full piece. With no
                // new points the whole COPY is 19 bytes of header and these 2, which is valid and
                // adds nothing.
                Append16(piece, 0xFFFF);
                if (!sink(piece)) return {FailureKind::ConnectionLost, "the server took no more"};
                return {};
            });
    }
    if (!failure) failure = m_session.Run("COMMIT");
    // A lost connection needs no ROLLBACK, as the server drops the open transaction itself. The
    // result is ignored so that the first failure is the one returned.
    if (failure && m_session.Connected()) m_session.Run("ROLLBACK");
    return failure;
}

}  // namespace zor::delivery
