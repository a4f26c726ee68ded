/* Measuring sessions through zor.h, as a C11 program on POSIX.
   Usage: capi_session BENCH_FILE OUTPUT_DIR [lost|hung]
   Without "lost": refused settings, a run of four points written as the form's CSV to
   OUTPUT_DIR/session.csv (the test compares it with zor-cli measure's), a stop from another thread and one
   from a signal handler. With "lost" (a bench whose module is pulled out): the run ends at the lost device,
   as zor-cli's does. With "hung" (a board whose firmware hangs 1.5 s into the bench): the module's points
   keep coming on time, and the run ends a second later at the lost board, as zor-cli's does. */
#define _POSIX_C_SOURCE 200809L

#include <math.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/time.h>
#include <time.h>

#include "CapiCheck.h"
#include "zor.h"

enum { kMaxPoints = 64 };

static zor_bench* g_bench;

static double Now(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

/* Takes every point until the session ends; the number taken. */
static int TakeAll(zor_session* session, zor_point* points, int capacity) {
    int taken = 0;
    for (;;) {
        zor_point point;
        const int status = zor_session_next_point(session, 5.0, &point);
        if (status == ZOR_E_SESSION_ENDED) return taken;
        if (status != ZOR_OK) {
            fprintf(stderr, "next point: %s\n", zor_status_name(status));
            ++g_failures;
            return taken;
        }
        if (taken < capacity) points[taken] = point;
        ++taken;
    }
}

struct BadSetting {
    const char* what;
    int expected;
    void (*spoil)(zor_session_settings*);
};

static void IntervalNaN(zor_session_settings* s) { s->interval = NAN; }
static void IntervalShort(zor_session_settings* s) { s->interval = 0.05; }
static void IntervalLong(zor_session_settings* s) { s->interval = 1000.0; }
static void VoltHigh(zor_session_settings* s) { s->control_volts[0] = 1.2; }
static void VoltOnBoard(zor_session_settings* s) { s->control_volts[4] = 0.8; }
static void VoltInfinite(zor_session_settings* s) { s->control_volts[1] = -INFINITY; }
static void RangeUnknown(zor_session_settings* s) { s->range[4] = 5; }
static void RangeOnModule(zor_session_settings* s) { s->range[0] = ZOR_RANGE_X1; }
static void LedTwo(zor_session_settings* s) { s->led[5] = 2; }
static void PointsNegative(zor_session_settings* s) { s->point_limit = -1; }
static void PointsTooMany(zor_session_settings* s) { s->point_limit = ZOR_MAX_POINTS + 1; }
static void TimeNaN(zor_session_settings* s) { s->time_limit = NAN; }
static void JournalTwo(zor_session_settings* s) { s->journal = 2; }
static void EmptyChannelLed(zor_session_settings* s) { s->led[2] = 1; }
static void EmptyChannelRange(zor_session_settings* s) { s->range[7] = ZOR_RANGE_X10; }

static const struct BadSetting kBadSettings[] = {
    {"interval NaN", ZOR_E_OUT_OF_RANGE, IntervalNaN},
    {"interval 0.05", ZOR_E_OUT_OF_RANGE, IntervalShort},
    {"interval 1000", ZOR_E_OUT_OF_RANGE, IntervalLong},
    {"control voltage 1.2", ZOR_E_OUT_OF_RANGE, VoltHigh},
    {"control voltage of a board", ZOR_E_OUT_OF_RANGE, VoltOnBoard},
    {"control voltage -infinity", ZOR_E_OUT_OF_RANGE, VoltInfinite},
    {"range 5", ZOR_E_OUT_OF_RANGE, RangeUnknown},
    {"range of a module", ZOR_E_OUT_OF_RANGE, RangeOnModule},
    {"LED 2", ZOR_E_OUT_OF_RANGE, LedTwo},
    {"point limit -1", ZOR_E_OUT_OF_RANGE, PointsNegative},
    {"point limit 1,000,001", ZOR_E_OUT_OF_RANGE, PointsTooMany},
    {"time limit NaN", ZOR_E_OUT_OF_RANGE, TimeNaN},
    {"journal 2", ZOR_E_OUT_OF_RANGE, JournalTwo},
    {"an LED where nothing was found", ZOR_E_NO_DEVICE, EmptyChannelLed},
    {"a range where nothing was found", ZOR_E_NO_DEVICE, EmptyChannelRange},
};

static void RefusedSettings(void) {
    double volts_before = 0.0, volts_after = 0.0;
    CHECK_OK(zor_module_get_volts(g_bench, 0, &volts_before));
    for (size_t i = 0; i < sizeof kBadSettings / sizeof kBadSettings[0]; ++i) {
        zor_session_settings settings;
        CHECK_OK(zor_session_settings_init(&settings));
        settings.control_volts[0] = 0.6; /* a good setting beside the bad one must not be applied either */
        kBadSettings[i].spoil(&settings);
        zor_session* session = NULL;
        const int status = zor_session_start(g_bench, &settings, &session);
        if (status != kBadSettings[i].expected || session != NULL) {
            fprintf(stderr, "setting '%s': %s\n", kBadSettings[i].what, zor_status_name(status));
            ++g_failures;
        }
    }
    CHECK_STATUS(zor_session_start(NULL, NULL, NULL), ZOR_E_NULL_ARGUMENT);
    CHECK_OK(zor_module_get_volts(g_bench, 0, &volts_after));
    CHECK(volts_before == volts_after);
}

static void RunOfFourPoints(const char* dir) {
    zor_session_settings settings;
    CHECK_OK(zor_session_settings_init(&settings));
    settings.interval = 0.3;
    settings.point_limit = 4;
    settings.journal = 0;
    zor_session* session = NULL;
    CHECK_OK(zor_session_start(g_bench, &settings, &session));
    if (session == NULL) return;
    /* The devices are the session's while it runs. */
    CHECK_STATUS(zor_bench_set_led(g_bench, 0, 1), ZOR_E_BUSY);
    zor_session* second = NULL;
    CHECK_STATUS(zor_session_start(g_bench, &settings, &second), ZOR_E_BUSY);
    CHECK_STATUS(zor_bench_close(g_bench), ZOR_E_BUSY);
    zor_point first;
    CHECK_STATUS(zor_session_next_point(session, 0.0, &first), ZOR_E_TIMED_OUT);

    zor_point points[kMaxPoints];
    const int taken = TakeAll(session, points, kMaxPoints);
    CHECK(taken == 4);
    zor_session_outcome outcome;
    CHECK_OK(zor_session_get_outcome(session, &outcome));
    CHECK(outcome.end == ZOR_END_LIMIT && outcome.points == 4 && outcome.lost_channel == -1);
    CHECK_STATUS(zor_session_next_point(session, 0.0, &first), ZOR_E_SESSION_ENDED);
    CHECK_OK(zor_session_release(session));
    CHECK_OK(zor_bench_set_led(g_bench, 0, 0));

    /* The form's CSV of the points, for comparison with zor-cli's run on the same bench. */
    static double times[kMaxPoints], values[ZOR_CHANNELS * kMaxPoints];
    for (int i = 0; i < taken && i < kMaxPoints; ++i) {
        CHECK(points[i].index == i);
        times[i] = points[i].time;
        for (int ch = 0; ch < ZOR_CHANNELS; ++ch) values[ch * kMaxPoints + i] = points[i].values[ch];
    }
    char path[1200];
    snprintf(path, sizeof path, "%s/session.csv", dir);
    CHECK_OK(zor_csv_write(path, times, 0, values, kMaxPoints, taken, points[0].present, 0));
}

static void* StopLater(void* session) {
    struct timespec pause = {0, 300 * 1000 * 1000};
    nanosleep(&pause, NULL);
    zor_session_stop((zor_session*)session);
    return NULL;
}

static zor_session* volatile g_signalled;

static void OnAlarm(int signal_number) {
    (void)signal_number;
    zor_session_stop(g_signalled);
}

/* A run without limits ends when asked from another thread, or from a signal handler. */
static void StoppedFromElsewhere(int by_signal) {
    zor_session_settings settings;
    CHECK_OK(zor_session_settings_init(&settings));
    settings.interval = 0.1;
    settings.journal = 0;
    zor_session* session = NULL;
    CHECK_OK(zor_session_start(g_bench, &settings, &session));
    if (session == NULL) return;
    const double started = Now();
    pthread_t stopper;
    if (by_signal) {
        g_signalled = session;
        struct sigaction action;
        memset(&action, 0, sizeof action);
        action.sa_handler = OnAlarm;
        sigemptyset(&action.sa_mask);
        sigaction(SIGALRM, &action, NULL);
        struct itimerval timer = {{0, 0}, {0, 300 * 1000}};
        setitimer(ITIMER_REAL, &timer, NULL);
    } else {
        CHECK(pthread_create(&stopper, NULL, StopLater, session) == 0);
    }
    zor_point points[kMaxPoints];
    TakeAll(session, points, kMaxPoints);
    const double took = Now() - started;
    if (!by_signal) pthread_join(stopper, NULL);
    zor_session_outcome outcome;
    CHECK_OK(zor_session_get_outcome(session, &outcome));
    CHECK(outcome.end == ZOR_END_STOPPED);
    CHECK(took < 3.0);
    CHECK_OK(zor_session_release(session));
    CHECK_OK(zor_session_release(NULL));
}

/* A run at 0.1 s without the journal that only a device's end stops before 20 s; null when it did not start. */
static zor_session* StartLongRun(void) {
    zor_session_settings settings;
    CHECK_OK(zor_session_settings_init(&settings));
    settings.interval = 0.1;
    settings.time_limit = 20.0;
    settings.journal = 0;
    zor_session* session = NULL;
    CHECK_OK(zor_session_start(g_bench, &settings, &session));
    return session;
}

/* The bench's module 0 is pulled out a second after the bench starts. */
static void LostDevice(void) {
    zor_session* session = StartLongRun();
    if (session == NULL) return;
    zor_point points[kMaxPoints];
    TakeAll(session, points, kMaxPoints);
    zor_session_outcome outcome;
    CHECK_OK(zor_session_get_outcome(session, &outcome));
    CHECK(outcome.end == ZOR_END_DEVICE_LOST && outcome.lost_channel == 0);
    CHECK(outcome.points >= 1 && outcome.first_failed_point <= outcome.points);
    CHECK_OK(zor_session_release(session));
}

/* Every reply of the bench's board waits out its 10 s bound from 1.5 s on. */
static void HungDevice(void) {
    const double started = Now();
    zor_session* session = StartLongRun();
    if (session == NULL) return;
    double last = Now(), longest_gap = 0.0;
    int taken = 0, healthy = 1;
    for (zor_point point; zor_session_next_point(session, 5.0, &point) == ZOR_OK; ++taken) {
        const double now = Now();
        if (taken > 0 && now - last > longest_gap) longest_gap = now - last;
        last = now;
        healthy = healthy && point.values[0] == 12.34;
    }
    const double ended = Now() - started;
    zor_session_outcome outcome;
    CHECK_OK(zor_session_get_outcome(session, &outcome));
    CHECK(outcome.end == ZOR_END_DEVICE_LOST && outcome.lost_channel == 4);
    CHECK(healthy && taken >= 15);
    CHECK(longest_gap < 0.5); /* the hung board holds up only its own output */
    CHECK(ended > 2.0 && ended < 4.5);
    CHECK_OK(zor_session_release(session));
}

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        fprintf(stderr, "usage: capi_session BENCH_FILE OUTPUT_DIR [lost|hung]\n");
        return 2;
    }
    CHECK_OK(zor_bench_open(ZOR_BACKEND_SIMULATED, argv[1], &g_bench));
    if (g_bench == NULL) return 1;
    if (argc == 4 && strcmp(argv[3], "lost") == 0) {
        LostDevice();
    } else if (argc == 4 && strcmp(argv[3], "hung") == 0) {
        HungDevice();
    } else {
        RefusedSettings();
        RunOfFourPoints(argv[2]);
        StoppedFromElsewhere(0);
        StoppedFromElsewhere(1);
    }
    CHECK_OK(zor_bench_close(g_bench));
    if (g_failures > 0) fprintf(stderr, "%d checks failed\n", g_failures);
    return g_failures == 0 ? 0 : 1;
}
