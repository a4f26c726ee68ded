// The sessions group: the measuring session of the monitor's core (the one zor-cli measure runs) on a
// thread of its own, its points handed to the caller one by one as they are stored.
#include <atomic>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <memory>
#include <thread>

#include "Bench.h"
#include "JournalProfile.h"
#include "MeasuringSession.h"
#include "OutputControls.h"
#include "RunJournal.h"

struct zor_session {
    zor_bench* bench = nullptr;
    std::unique_ptr<CTestZorDoc> doc;
    std::unique_ptr<zor::MeasuringDevices> devices;
    std::unique_ptr<zor::MeasuringSession> measuring;
    zor::SessionSettings settings;
    // Set by zor_session_stop, which may run in a signal handler: lock-free, nothing else.
    std::atomic<int> stop{0};

    std::mutex mutex;  // guards what follows, shared with the session's thread
    std::condition_variable stored;
    std::deque<zor_point> points;
    int handedOver = 0;  // points of the record already queued
    bool ended = false;
    zor_session_outcome outcome{ZOR_END_RUNNING, 0, -1, 0};

    std::thread runner;  // last: it starts after everything it uses
};

static_assert(std::atomic<int>::is_always_lock_free);

namespace zor::capi {
namespace {

// The shortest text that reads back as the same double: what the session's Start and Set buttons read,
// so that a number given here measures exactly as the same number typed for zor-cli.
std::string NumberText(double value) {
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, value);
    return std::string(text, written.ptr);
}

int Refuse(const std::string& what) { return Fail(ZOR_E_OUT_OF_RANGE, what); }

// The caller's settings as zor-cli's plan would hold them; every one is checked before a device is touched.
int TakeSettings(const zor_session_settings& in, SessionSettings* out) {
    double interval = 0.0;
    out->intervalText = NumberText(in.interval);
    if (!std::isfinite(in.interval) || !IntervalFromText(out->intervalText, &interval)) {
        return Refuse("the interval is 0.1 to 999 seconds");
    }
    for (int ch = 0; ch < ZOR_CHANNELS; ++ch) {
        const std::string which = "channel " + std::to_string(ch) + ": ";
        const bool module = ch < kModuleChannels;
        if (!std::isnan(in.control_volts[ch])) {
            double volts = 0.0;
            if (!module || !ControlVoltageFromValue(in.control_volts[ch], &volts)) {
                return Refuse(which + "the control voltage is 0.5 to 1.0 V, on module channels (0 to 3) only");
            }
            out->hasVoltage[ch] = true;
            out->voltageText[ch] = NumberText(in.control_volts[ch]);
        }
        if (in.range[ch] != -1) {
            if (module || in.range[ch] < ZOR_RANGE_X1 || in.range[ch] > ZOR_RANGE_X10000) {
                return Refuse(which + "the range is ZOR_RANGE_X1 to ZOR_RANGE_X10000, on board channels (4 to 7) only");
            }
            out->rangeSelection[ch] = in.range[ch];
        }
        if (in.led[ch] < -1 || in.led[ch] > 1) return Refuse(which + "the LED is -1, 0 or 1");
        out->led[ch] = in.led[ch];
    }
    if (in.point_limit < 0 || in.point_limit > ZOR_MAX_POINTS) return Refuse("the point limit is 0 to 1,000,000");
    out->pointLimit = in.point_limit;
    // As zor-cli's --duration: whole ticks, at least one; at most 1e9 seconds.
    if (!(in.time_limit >= 0.0 && in.time_limit <= 1.0e9)) return Refuse("the time limit is 0 to 1e9 seconds");
    if (in.time_limit > 0.0) out->tickLimit = std::max(1LL, std::llround(in.time_limit * 1000 / kTickMilliseconds));
    if (in.journal != 0 && in.journal != 1) return Refuse("journal is 0 or 1");
    return kOk;
}

int EndOf(SessionEnd end) {
    switch (end) {
    case SessionEnd::Limit:
        return ZOR_END_LIMIT;
    case SessionEnd::RecordFull:
        return ZOR_END_RECORD_FULL;
    case SessionEnd::DeviceLost:
        return ZOR_END_DEVICE_LOST;
    case SessionEnd::Stopped:
    case SessionEnd::TickDoneEnded:
        break;
    }
    return ZOR_END_STOPPED;
}

// On the session's thread, after each tick: the points stored since the last tick join the queue.
bool HandOver(zor_session& s, int count) {
    const std::lock_guard lock(s.mutex);
    for (; s.handedOver < count; ++s.handedOver) {
        zor_point point = {};
        point.index = s.handedOver;
        for (int ch = 0; ch < ZOR_CHANNELS; ++ch) {
            point.present[ch] = s.bench->state.m_bPresent[ch] ? 1 : 0;
            if (!point.present[ch]) continue;
            point.values[ch] = s.doc->m_dValue[ch][s.handedOver];
            point.time = s.doc->m_dTime[ch][s.handedOver];
        }
        s.points.push_back(point);
    }
    s.outcome.points = count;
    s.stored.notify_all();
    return true;
}

// How long the end waits for the board LEDs to go off behind a device that still holds an exchange.
constexpr auto kEndGrace = std::chrono::milliseconds(500);

void RunSession(zor_session& s) {
    SessionOutcome outcome;
    try {
        outcome = s.measuring->Run(
            s.settings, [&s] { return s.stop.load() != 0; },
            [&s](const TickResult&, int points, std::chrono::steady_clock::duration) { return HandOver(s, points); });
        // The bench keeps its devices: only the board LEDs go off, as at the end of zor-cli's run.
        s.measuring->PostEnd(false);
        s.measuring->FinishJournal([](JournalNotice) {});
        s.measuring->Lanes().DrainUntil(std::chrono::steady_clock::now() + kEndGrace);
    } catch (...) {
        outcome.end = SessionEnd::Stopped;  // memory ran out inside the run: it ends where it was
    }
    const std::lock_guard lock(s.mutex);
    s.outcome.end = EndOf(outcome.end);
    s.outcome.lost_channel = outcome.lost.channel;
    s.outcome.first_failed_point = outcome.lost.channel >= 0 ? outcome.lost.firstFailedPoint : 0;
    s.ended = true;
    s.stored.notify_all();
}

}  // namespace
}  // namespace zor::capi

using namespace zor;
using namespace zor::capi;

extern "C" {

ZOR_API int zor_session_settings_init(zor_session_settings* settings) {
    if (settings == nullptr) return Fail(ZOR_E_NULL_ARGUMENT, "settings is null");
    *settings = zor_session_settings{};
    settings->interval = 1.0;
    for (int ch = 0; ch < ZOR_CHANNELS; ++ch) {
        settings->control_volts[ch] = NAN;
        settings->range[ch] = -1;
        settings->led[ch] = -1;
    }
    settings->journal = 1;
    return kOk;
}

ZOR_API int zor_session_start(zor_bench* bench, const zor_session_settings* settings, zor_session** session) {
    return WithBench(bench, [&](zor_bench& b) -> int {
        if (settings == nullptr || session == nullptr) return Fail(ZOR_E_NULL_ARGUMENT, "settings or session is null");
        if (!b.state.m_bDetected) return Fail(ZOR_E_NO_DEVICE, "no module or board was found");
        auto made = std::make_unique<zor_session>();
        if (const int taken = TakeSettings(*settings, &made->settings)) return taken;
        const int missing = MeasuringSession::ChannelWithoutDevice(made->settings, b.state);
        if (missing >= 0) return Fail(ZOR_E_NO_DEVICE, "channel " + std::to_string(missing) + ": no device was found there");
        made->bench = &b;
        made->doc = std::make_unique<CTestZorDoc>(CTestZorDoc::IntervalProfile::Untouched);
        if (!made->doc->IsAllocated()) return Fail(ZOR_E_NO_MEMORY);
        made->devices = std::make_unique<MeasuringDevices>(DeviceObjects{&b.zor, &b.pda, nullptr}, b.state, *made->doc);
        made->measuring = std::make_unique<MeasuringSession>(*made->devices, b.state, *made->doc);
        made->measuring->ApplySettings(made->settings);
        if (settings->journal == 1) made->measuring->JournalTo(RunJournal::DefaultPath(), JournalLimitsFromProfile());
        zor_session& s = *made;
        made->runner = std::thread([&s] { RunSession(s); });
        b.session = made.get();
        *session = made.release();
        return kOk;
    });
}

ZOR_API int zor_session_next_point(zor_session* session, double timeout, zor_point* point) {
    return Guarded([&]() -> int {
        if (session == nullptr || point == nullptr) return Fail(ZOR_E_NULL_ARGUMENT, "session or point is null");
        if (!(timeout >= 0.0 && timeout <= 1.0e9)) return Fail(ZOR_E_OUT_OF_RANGE, "the time-out is 0 to 1e9 seconds");
        std::unique_lock lock(session->mutex);
        const auto wait = std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(timeout));
        session->stored.wait_for(lock, wait, [session] { return !session->points.empty() || session->ended; });
        if (!session->points.empty()) {
            *point = session->points.front();
            session->points.pop_front();
            return kOk;
        }
        return session->ended ? Fail(ZOR_E_SESSION_ENDED) : Fail(ZOR_E_TIMED_OUT);
    });
}

// Safe in a signal handler: one store to a lock-free atomic, no lock, no allocation, no thread-local.
ZOR_API int zor_session_stop(zor_session* session) {
    if (session == nullptr) return ZOR_E_NULL_ARGUMENT;
    session->stop.store(1);
    return ZOR_OK;
}

ZOR_API int zor_session_get_outcome(zor_session* session, zor_session_outcome* outcome) {
    return Guarded([&]() -> int {
        if (session == nullptr || outcome == nullptr) return Fail(ZOR_E_NULL_ARGUMENT, "session or outcome is null");
        const std::lock_guard lock(session->mutex);
        *outcome = session->outcome;
        return kOk;
    });
}

ZOR_API int zor_session_release(zor_session* session) {
    if (session == nullptr) return ZOR_OK;
    return Guarded([&]() -> int {
        session->stop.store(1);
        if (session->runner.joinable()) session->runner.join();
        zor_bench* bench = session->bench;
        // The lanes end after any exchange still in flight, which its device bounds.
        session->measuring.reset();
        {
            const std::lock_guard lock(bench->mutex);
            bench->session = nullptr;
        }
        delete session;
        return kOk;
    });
}

}  // extern "C"
