// Delivery while a run goes on: a thread of its own reads the journal every kPeriod and delivers what the
// database lacks, so the database lags the bench by a few seconds. A failure never reaches the measuring
// thread: it is said once (TakeNotice) and tried again after a wait that doubles up to kLongestWait.
#ifndef ZOR_RECORD_DELIVERY_DELIVERYWORKER_H
#define ZOR_RECORD_DELIVERY_DELIVERYWORKER_H

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "RunDelivery.h"

namespace zor::delivery {

struct DeliveryNotice {
    enum class Kind { None, Behind, CaughtUp };
    Kind kind = Kind::None;
    std::string why;        // Behind: the failure's sentence
    int retrySeconds = 0;   // Behind: when it is tried again
};

class DeliveryWorker {
public:
    static constexpr std::chrono::seconds kPeriod{2};
    static constexpr std::chrono::seconds kLongestWait{60};

    DeliveryWorker(std::filesystem::path journal, DeliveryTarget target);
    // Ends the thread; a COPY under way is aborted (the server keeps none of it; the next delivery sends it).
    ~DeliveryWorker();
    DeliveryWorker(const DeliveryWorker&) = delete;
    DeliveryWorker& operator=(const DeliveryWorker&) = delete;

    // Delivers now and waits for it, at most bound; true when that delivery succeeded (the database then
    // holds every run as the journal had it when the delivery began).
    bool DeliverNow(std::chrono::milliseconds bound);
    // Behind when delivery starts failing or fails for another reason, CaughtUp when it succeeds again.
    DeliveryNotice TakeNotice();

private:
    class Thread;
    std::unique_ptr<Thread> m_thread;
};

}  // namespace zor::delivery

#endif  // ZOR_RECORD_DELIVERY_DELIVERYWORKER_H
