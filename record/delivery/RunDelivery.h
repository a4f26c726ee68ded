// Delivers the run journal's runs to the central database. The journal is the outbox: each run is read
// from it and sent in one transaction (its row, its outputs, its points by COPY beyond the highest index the
// server already holds), and only once the server has committed is the journal told how far the run is
// delivered. A delivery cut anywhere (the server, the program or the network gone) therefore resumes where
// the server's acknowledged data ends, and a point delivered twice is stored once (its key is run and index).
#ifndef ZOR_RECORD_DELIVERY_RUNDELIVERY_H
#define ZOR_RECORD_DELIVERY_RUNDELIVERY_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "BenchIdentity.h"
#include "DeliveryFailure.h"
#include "PgSession.h"
#include "RunJournal.h"

namespace zor::delivery {

struct DeliveryTarget {
    std::string conninfo;  // libpq's connection string, without a password
    BenchIdentity bench;
};

// What one run's delivery did.
struct RunDelivered {
    std::int64_t run = 0;     // the journal's number
    std::int64_t copied = 0;  // points sent now
    std::int64_t points = 0;  // points of the run the database holds
    bool whole = false;       // the database holds the run as the journal has it, ending included
    RunEnd ending = RunEnd::Open;
};

class RunDelivery {
public:
    explicit RunDelivery(DeliveryTarget target);

    // Connects when not connected (and sets up the tables and the bench's row), even with nothing to
    // deliver, then delivers every run
    // the database does not hold whole, oldest first, telling report after each. Stops at the first
    // failure (the connection is closed, to be made again next time). stop (may be null), when set, ends
    // the delivery between runs and aborts a COPY under way.
    DeliveryFailure DeliverAll(RunJournal& journal, const std::function<void(const RunDelivered&)>& report = {},
                               const std::atomic<bool>* stop = nullptr);

    const DeliveryTarget& Target() const { return m_target; }

private:
    DeliveryFailure Prepare();
    DeliveryFailure DeliverRun(RunJournal& journal, std::int64_t id, const std::atomic<bool>* stop, RunDelivered* done);
    DeliveryFailure SendRun(RunJournal& journal, const RunInfo& run, const std::atomic<bool>* stop,
                            std::int64_t* serverEnd, std::int64_t* copied, std::int64_t* last);

    DeliveryTarget m_target;
    PgSession m_session;
};

}  // namespace zor::delivery

#endif  // ZOR_RECORD_DELIVERY_RUNDELIVERY_H
