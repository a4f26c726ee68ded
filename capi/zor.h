/*
 * zor.h: the bench monitor as a C library (libzor; zor.dll on Windows).
 *
 * Four groups, each answering from the same code as Zor and zor-cli:
 *   devices   open the bench (USB or the simulated bench), list its modules and board ports, every
 *             operation of the device library, and the form's own controls (LED, control voltage, range,
 *             one reading, the channel's information text);
 *   sessions  measure as `zor-cli measure` does: settings, start, each point as it is stored, stop;
 *   records   record files (*.kelzord) to and from the caller's arrays, the form's CSV export;
 *   journal   the runs of the run journal, as `zor-cli runs --json` lists them, and a run's points.
 *
 * Conventions
 *   - Every function returns a zor_status: ZOR_OK (0) or a negative error. zor_status_name() and
 *     zor_status_text() say what a status means; zor_last_error_message() gives the details of the
 *     calling thread's last failed call (the bench file's line, the system's reason, SQLite's reason).
 *   - A call that fails changes nothing the caller can see: out-parameters are written only on success,
 *     except where a function says otherwise (the count that a too-small buffer would need).
 *   - Handles are opaque. The library allocates nothing that the caller frees, except the handles, and
 *     those only through their own release function (zor_bench_close, zor_session_release,
 *     zor_journal_close). Releasing a null handle is allowed and does nothing.
 *   - Texts are NUL-terminated UTF-8 (device texts as the devices sent them: a module's text is passed
 *     through, a board's serial is read as Latin-1). File names are the file system's bytes.
 *   - Channels are numbered 0 to 7, as in arrays of eight: channels 0 to 3 are modules 0 to 3, channels
 *     4 to 7 are board ports 0 to 3. Operators call them outputs 1 to 8.
 *   - Values are microamperes, times are seconds.
 *   - No C++ exception, no abort and no message on standard error leaves the library: every failure,
 *     an internal one included (ZOR_E_INTERNAL), is a status.
 *
 * Threads
 *   - The library starts threads of its own only for a session (its device thread and, with the journal
 *     on, the journal's writer). Everything else runs on the calling thread.
 *   - Calls on one bench may come from any thread; they are taken one at a time. While a session of the
 *     bench runs, the bench's device calls answer ZOR_E_BUSY: the session owns the devices.
 *   - zor_session_next_point() is for one thread at a time. zor_session_stop() may be called from any
 *     thread, at any time, also while another thread waits in zor_session_next_point(), and from a
 *     signal handler (POSIX): it only stores to a lock-free atomic. The run ends within about a tick
 *     (100 ms), also while a device holds its exchange; a waiting zor_session_next_point() then answers.
 *   - zor_session_release(), zor_bench_close() and zor_journal_close() must not overlap any other call
 *     on the same handle.
 *   - Records and CSV functions take no handle and may run on any thread, at the same time as anything.
 *   - The device library's tables are process-wide: there is one bench per process, and every bench
 *     handle opened drives the same devices. The first open chooses the backend (USB or simulated, and
 *     the bench file); an open asking for another answers ZOR_E_BENCH_FIXED.
 *
 * Windows (zor.dll): the devices group and the status and version functions. The sessions, records and
 *   journal groups need parts that the Windows build does not have yet; their functions are there and
 *   answer ZOR_E_UNSUPPORTED (zor_has_group() tells in advance).
 */
#ifndef ZOR_H
#define ZOR_H

#include <stddef.h>

#include "zor_version.h"

#if defined(_WIN32) && defined(ZOR_STATIC)
#  define ZOR_API
#elif defined(_WIN32) && defined(ZOR_BUILD)
#  define ZOR_API __declspec(dllexport)
#elif defined(_WIN32)
#  define ZOR_API __declspec(dllimport)
#else
#  define ZOR_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---------------------------------------------------------------------------------------------------- */
/* Status and version                                                                                   */
/* ---------------------------------------------------------------------------------------------------- */

typedef enum zor_status {
    ZOR_OK = 0,
    ZOR_E_NULL_ARGUMENT = -1,      /* a handle or pointer that is needed was null */
    ZOR_E_OUT_OF_RANGE = -2,       /* an index, channel, voltage, range, count or time out of range, or NaN */
    ZOR_E_BUFFER_TOO_SMALL = -3,   /* the caller's buffer cannot take the result */
    ZOR_E_NO_DEVICE = -4,          /* no device was found there (or it is not open) */
    ZOR_E_DEVICE = -5,             /* the device did not answer, or the exchange failed */
    ZOR_E_DEVICE_TIMEOUT = -6,     /* the device's reply did not come in time */
    ZOR_E_DEVICE_GONE = -7,        /* the device is no longer there (unplugged) */
    ZOR_E_NO_MEMORY = -8,          /* memory ran out */
    ZOR_E_INVALID_DATA = -9,       /* the device holds no valid value (a blank board serial), or a text too long */
    ZOR_E_BENCH_FILE = -10,        /* the bench file was refused; the message names file and line */
    ZOR_E_BENCH_FIXED = -11,       /* the process already uses another backend or bench file */
    ZOR_E_BUSY = -12,              /* a session of the bench runs; its devices are the session's */
    ZOR_E_FILE_NOT_FOUND = -13,    /* no such file */
    ZOR_E_FILE_ACCESS = -14,       /* no permission to read or to write the file */
    ZOR_E_FILE_FORMAT = -15,       /* not a record file, or shorter than its fields announce */
    ZOR_E_FILE_READ = -16,         /* reading failed; the message gives the system's reason */
    ZOR_E_FILE_WRITE = -17,        /* creating, writing, syncing or replacing failed; the old file is as it was */
    ZOR_E_NO_JOURNAL = -18,        /* there is no run journal (yet) */
    ZOR_E_JOURNAL = -19,           /* the run journal cannot be read; the message gives SQLite's reason */
    ZOR_E_NO_SUCH_RUN = -20,       /* the journal holds no run with that id */
    ZOR_E_TIMED_OUT = -21,         /* the wait ended before a point was stored */
    ZOR_E_SESSION_ENDED = -22,     /* the session has ended and every point it stored was taken */
    ZOR_E_UNSUPPORTED = -23,       /* this build of the library lacks the group (see zor_has_group) */
    ZOR_E_INTERNAL = -24           /* a fault inside the library; the message says what */
} zor_status;

/* "ZOR_OK", "ZOR_E_NULL_ARGUMENT", ...; "ZOR_E_UNKNOWN" for a number that is no status. Never null. */
ZOR_API const char* zor_status_name(int status);
/* One English sentence saying what the status means. Never null. */
ZOR_API const char* zor_status_text(int status);
/* The details of the calling thread's last call that failed, as one line ("" when there are none, or
   when the last call succeeded). Copies at most capacity - 1 bytes and a NUL; ZOR_E_BUFFER_TOO_SMALL
   when the line was cut (what fits is copied all the same). */
ZOR_API int zor_last_error_message(char* text, size_t capacity);

/* The loaded library's version; any pointer may be null. */
ZOR_API int zor_version(int* major, int* minor, int* patch);
/* "1.2.0". Never null. */
ZOR_API const char* zor_version_text(void);

typedef enum zor_group {
    ZOR_GROUP_DEVICES = 0,
    ZOR_GROUP_SESSIONS = 1,
    ZOR_GROUP_RECORDS = 2,
    ZOR_GROUP_JOURNAL = 3
} zor_group;
/* *available = 1 when this build carries the group, 0 when its functions answer ZOR_E_UNSUPPORTED. */
ZOR_API int zor_has_group(int group, int* available);

/* ---------------------------------------------------------------------------------------------------- */
/* Devices                                                                                              */
/* ---------------------------------------------------------------------------------------------------- */

#define ZOR_CHANNELS 8
#define ZOR_MODULE_CHANNELS 4
#define ZOR_MODULE_INDEXES 10   /* the device library's module indexes 0 to 9 */
#define ZOR_BOARD_INDEXES 8     /* its board indexes 0 to 7 */
#define ZOR_MODULE_TEXT_BYTES 16 /* a module text: at most 15 bytes and a NUL */
#define ZOR_BOARD_SERIAL_BYTES 32
#define ZOR_INFO_TEXT_BYTES 256

typedef struct zor_bench zor_bench;

typedef enum zor_backend {
    ZOR_BACKEND_USB = 0,        /* real devices (libusb on Linux, WinUSB on Windows) */
    ZOR_BACKEND_SIMULATED = 1   /* the simulated bench: the built-in one, or the one a bench file describes */
} zor_backend;

/* The gain ranges of a board port, as the form's range lists offer them. */
typedef enum zor_range {
    ZOR_RANGE_X1 = 0,
    ZOR_RANGE_X10 = 1,
    ZOR_RANGE_X100 = 2,
    ZOR_RANGE_X1000 = 3,
    ZOR_RANGE_X10000 = 4
} zor_range;

typedef enum zor_channel_kind {
    ZOR_CHANNEL_EMPTY = 0,   /* nothing was found there */
    ZOR_CHANNEL_MODULE = 1,
    ZOR_CHANNEL_BOARD = 2
} zor_channel_kind;

/* One channel as detection found it, with what its device says about itself (`zor-cli scan`). */
typedef struct zor_channel_info {
    int channel;            /* 0 to 7 */
    int kind;               /* zor_channel_kind */
    int index;              /* the module index (0 to 3) or the board index (0 to 3) */
    int led;                /* 1 on, 0 off, as detection read it */
    double control_volts;   /* modules: as detection read it, -1.0 when it did not answer; boards: 0.0 */
    int range;              /* boards: zor_range, -1 for none; modules: -1 */
    unsigned int firmware;  /* boards: the firmware word (0 when the read failed); modules: 0 */
    char firmware_text[16]; /* boards: "a.b.c"; modules: "" */
    char serial[64];        /* UTF-8 */
    char name[32];          /* modules */
    char sensor[32];        /* modules */
    char version[32];       /* modules */
} zor_channel_info;

/* Chooses the backend (bench_file: NULL or "" for the built-in simulated bench; ignored for USB), then
   detects the four modules and opens the four board ports as the form's Detection button does. A bench
   where nothing is found opens all the same (every channel ZOR_CHANNEL_EMPTY). ZOR_E_BENCH_FILE: the
   file was refused, nothing was chosen. */
ZOR_API int zor_bench_open(int backend, const char* bench_file, zor_bench** bench);
/* Releases every channel found (closes modules and boards) and frees the handle. */
ZOR_API int zor_bench_close(zor_bench* bench);
/* Releases and detects again (devices plugged in or out meanwhile). */
ZOR_API int zor_bench_detect(zor_bench* bench);
/* *present = 1 when detection found a device at channel. */
ZOR_API int zor_bench_present(zor_bench* bench, int channel, int* present);
/* The channel's device and what it says about itself; asks the device. */
ZOR_API int zor_bench_channel(zor_bench* bench, int channel, zor_channel_info* info);
/* The channel's information text as the form shows it on a click on its label (UTF-8). */
ZOR_API int zor_bench_channel_text(zor_bench* bench, int channel, char* text, size_t capacity);

/* The form's output controls on a channel that detection found. */
/* The LED box: on 0 or 1. */
ZOR_API int zor_bench_set_led(zor_bench* bench, int channel, int on);
/* The Set button of a module channel: volts within 0.5 to 1.0 as the form takes them (single precision).
   ZOR_E_OUT_OF_RANGE for NaN or outside; nothing is sent then. */
ZOR_API int zor_bench_set_control_voltage(zor_bench* bench, int channel, double volts);
/* The range list of a board channel: every range port of the board gets the range. */
ZOR_API int zor_bench_set_range(zor_bench* bench, int channel, int range);
/* One reading in microamperes, as a tick takes it: a module's reading, or the mean of the records a
   board port queued since its last read (0.0 for an empty queue). */
ZOR_API int zor_bench_read(zor_bench* bench, int channel, double* microamps);

/* The device library's operations, by its own indexes (modules 0 to 9, boards 0 to 7). The bench's
   detection already opened what it found; these reach any index. */
ZOR_API int zor_module_detect(zor_bench* bench, int module);
ZOR_API int zor_module_close(zor_bench* bench, int module);
/* Each text needs capacity >= ZOR_MODULE_TEXT_BYTES. */
ZOR_API int zor_module_name(zor_bench* bench, int module, char* text, size_t capacity);
ZOR_API int zor_module_version(zor_bench* bench, int module, char* text, size_t capacity);
ZOR_API int zor_module_sensor(zor_bench* bench, int module, char* text, size_t capacity);
ZOR_API int zor_module_serial(zor_bench* bench, int module, char* text, size_t capacity);
/* The LED state the module reports (a module that does not answer reads as off). */
ZOR_API int zor_module_get_led(zor_bench* bench, int module, int* on);
ZOR_API int zor_module_set_led(zor_bench* bench, int module, int on);
/* The module's reading as it reports it (a module that does not answer reads 0.0). */
ZOR_API int zor_module_reading(zor_bench* bench, int module, double* value);
ZOR_API int zor_module_get_volts(zor_bench* bench, int module, double* volts);
/* volts within 0.5 to 1.1 (the device library's bound); *reported (may be null) gets what the module
   reports back. */
ZOR_API int zor_module_set_volts(zor_bench* bench, int module, double volts, double* reported);

/* One queued sample as the board delivers it: 28 bytes, arrays have a stride of 28. */
#if defined(_MSC_VER) || defined(__GNUC__) || defined(__clang__)
#pragma pack(push, 1)
#endif
typedef struct zor_queue_record {
    double value;                 /* the sample, nanoamperes */
    unsigned char reserved[16];   /* board data, not interpreted */
    unsigned char flags;          /* status bits (0x20 and 0x40 are shown by the form) */
    unsigned char reserved2[3];
} zor_queue_record;
#if defined(_MSC_VER) || defined(__GNUC__) || defined(__clang__)
#pragma pack(pop)
#endif
#if defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
_Static_assert(sizeof(zor_queue_record) == 28, "zor_queue_record must be packed to 28 bytes");
#endif

ZOR_API int zor_board_open(zor_bench* bench, int board);
ZOR_API int zor_board_close(zor_bench* bench, int board);
ZOR_API int zor_board_firmware(zor_bench* bench, int board, unsigned int* version);
/* port: the range port, 0 to 2 (sent unchanged); range: sent unchanged. */
ZOR_API int zor_board_set_range(zor_bench* bench, int board, int port, int range);
ZOR_API int zor_board_get_range(zor_bench* bench, int board, int port, int* range);
ZOR_API int zor_board_set_input_ports(zor_bench* bench, int board, int ports);
ZOR_API int zor_board_get_input_ports(zor_bench* bench, int board, int* ports);
ZOR_API int zor_board_queue_count(zor_bench* bench, int board, unsigned int* count);
/* Reads count queued records into records, which holds capacity of them. */
ZOR_API int zor_board_read_queue(zor_bench* bench, int board, zor_queue_record* records, size_t capacity,
                                 unsigned int count);
ZOR_API int zor_board_clear_queue(zor_bench* bench, int board);
/* The 32-byte serial field, which need not hold a NUL (capacity >= ZOR_BOARD_SERIAL_BYTES).
   ZOR_E_INVALID_DATA for a blank serial (first byte 0xFF); the bytes are copied all the same. */
ZOR_API int zor_board_get_serial(zor_bench* bench, int board, unsigned char* serial, size_t capacity);
/* A text of at most 63 bytes; a longer one is ZOR_E_INVALID_DATA and nothing is sent. */
ZOR_API int zor_board_set_serial(zor_bench* bench, int board, const char* serial);
ZOR_API int zor_board_acquire_dark(zor_bench* bench, int board);
ZOR_API int zor_board_set_dark_correction(zor_bench* bench, int board, int setting);
ZOR_API int zor_board_get_dark_correction(zor_bench* bench, int board, int* value);
ZOR_API int zor_board_get_din(zor_bench* bench, int board, int* value);
ZOR_API int zor_board_clear_time_stamp(zor_bench* bench, int board);
/* led: the board's LED (the form uses 1), sent unchanged; on 0 or 1. */
ZOR_API int zor_board_set_led(zor_bench* bench, int board, int led, int on);
ZOR_API int zor_board_get_led(zor_bench* bench, int board, int led, int* on);

/* ---------------------------------------------------------------------------------------------------- */
/* Sessions: measuring as `zor-cli measure` does                                                       */
/* ---------------------------------------------------------------------------------------------------- */

typedef struct zor_session zor_session;

typedef struct zor_session_settings {
    double interval;               /* seconds per point, 0.1 to 999 (default 1.0) */
    double control_volts[ZOR_CHANNELS]; /* channels 0 to 3: 0.5 to 1.0 V; NaN leaves the module as found */
    int range[ZOR_CHANNELS];       /* channels 4 to 7: zor_range; -1 leaves the port as found */
    int led[ZOR_CHANNELS];         /* 1 on, 0 off, -1 as found */
    int point_limit;               /* end after this many points; 0 for none */
    double time_limit;             /* end after this many seconds (whole 100 ms ticks); 0 for none */
    int journal;                   /* 1: the run goes to the run journal (default), 0: it does not */
} zor_session_settings;

/* The defaults: interval 1.0, nothing changed on the devices, no limits, journal on. */
ZOR_API int zor_session_settings_init(zor_session_settings* settings);

/* One stored point. */
typedef struct zor_point {
    int index;                     /* the point's index in the run, from 0 */
    double time;                   /* its time stamp, seconds */
    double values[ZOR_CHANNELS];   /* microamperes; 0.0 where present[ch] is 0 */
    int present[ZOR_CHANNELS];     /* 1 where detection found a device */
} zor_point;

typedef enum zor_session_end {
    ZOR_END_RUNNING = 0,       /* not ended yet */
    ZOR_END_LIMIT = 1,         /* the point or time limit was reached */
    ZOR_END_STOPPED = 2,       /* zor_session_stop() */
    ZOR_END_RECORD_FULL = 3,   /* 1,000,000 points */
    ZOR_END_DEVICE_LOST = 4    /* a device stopped answering: lost_channel says which */
} zor_session_end;

typedef struct zor_session_outcome {
    int end;                   /* zor_session_end */
    int points;                /* points stored so far */
    int lost_channel;          /* ZOR_END_DEVICE_LOST: the channel, -1 otherwise */
    int first_failed_point;    /* ZOR_END_DEVICE_LOST: the first point that holds its failed readings */
} zor_session_outcome;

/* Applies the settings to the bench's devices (LEDs, control voltages, ranges, in the form's order) and
   starts measuring on threads of the session's own. Every setting is checked before any device is
   touched (ZOR_E_OUT_OF_RANGE); a setting for a channel without a device is ZOR_E_NO_DEVICE; a bench
   where nothing was found is ZOR_E_NO_DEVICE. One session per bench at a time (ZOR_E_BUSY). */
ZOR_API int zor_session_start(zor_bench* bench, const zor_session_settings* settings, zor_session** session);
/* Waits at most timeout seconds (0: just look) for the next point not yet taken. ZOR_E_TIMED_OUT: none
   came; ZOR_E_SESSION_ENDED: the run has ended and every point was taken. */
ZOR_API int zor_session_next_point(zor_session* session, double timeout, zor_point* point);
/* Asks the run to end; see Threads above. The run ends within a tick (a device exchange in flight is
   left behind, as zor-cli leaves it). */
ZOR_API int zor_session_stop(zor_session* session);
ZOR_API int zor_session_get_outcome(zor_session* session, zor_session_outcome* outcome);
/* Stops the run if it still runs, waits for its end (the board LEDs go off as at the end of zor-cli's
   run, and the journal's last commit is made), and frees the handle; the bench's devices, still open,
   are the caller's again. A device that holds an exchange keeps this waiting for as long as its bound
   (a board's 10 s). */
ZOR_API int zor_session_release(zor_session* session);

/* ---------------------------------------------------------------------------------------------------- */
/* Records: record files and the CSV export                                                             */
/* ---------------------------------------------------------------------------------------------------- */

#define ZOR_MAX_POINTS 1000000

/* A record file's settings. */
typedef struct zor_record_settings {
    double interval;                      /* display interval, seconds */
    double upper;                         /* graph limits */
    double lower;
    double control_volts[ZOR_CHANNELS];   /* volts */
    int count;                            /* points per channel, 0 to ZOR_MAX_POINTS */
} zor_record_settings;

/* Values of the records group are channel-major in one array of the caller's: channel ch's point i is
   values[ch * stride + i], stride >= count. */

/* The settings of a record file, its size checked against its count (a truncated file is
   ZOR_E_FILE_FORMAT); the values are not read. */
ZOR_API int zor_record_file_info(const char* path, zor_record_settings* settings);
/* Reads the settings and all values into values (8 * stride doubles). ZOR_E_BUFFER_TOO_SMALL when the
   file holds more than stride points: settings->count then says how many, and values are untouched. A
   file shorter than it announces is refused before any value is read (ZOR_E_FILE_FORMAT); a read that
   fails part-way (ZOR_E_FILE_READ) may leave values part-filled. */
ZOR_API int zor_record_file_load(const char* path, zor_record_settings* settings, double* values, size_t stride);
/* Writes settings and settings->count points of each channel; an existing file is replaced only once the
   new one is complete and synced. */
ZOR_API int zor_record_file_save(const char* path, const zor_record_settings* settings, const double* values,
                                 size_t stride);
/* The time stamps a run gives its first count points at interval: 0, then one interval more per point,
   added up as the measuring cycle adds them (a record file keeps none). times holds count. */
ZOR_API int zor_record_stamps(int count, double interval, double* times);

#define ZOR_CSV_HEADER 1u   /* a first line naming each column (UTF-8) */
#define ZOR_CSV_LF 2u       /* LF line ends instead of CR LF */

/* The form's CSV export of count points: per point a time and a value field for each channel where
   present[ch] is 1. times is one column shared by every channel when times_stride is 0, or channel-major
   as values otherwise. flags 0 gives exactly the form's bytes. */
ZOR_API int zor_csv_write(const char* path, const double* times, size_t times_stride, const double* values,
                          size_t stride, int count, const int* present, unsigned int flags);

/* ---------------------------------------------------------------------------------------------------- */
/* Run journal                                                                                          */
/* ---------------------------------------------------------------------------------------------------- */

typedef struct zor_journal zor_journal;

/* A run as `zor-cli runs --json` lists it, with its channels. */
typedef struct zor_run_info {
    long long id;
    char started[32];          /* UTC, ISO 8601 */
    char ended[32];            /* UTC, ISO 8601; "" while open */
    char end[16];              /* "open", "stop", "clear", "exit", "signal", "interrupted" */
    double interval;           /* seconds */
    long long points;          /* points the journal holds */
    long long missing;         /* points of the run the journal lacks */
    int damaged;               /* 1: points the journal wrote are gone (damage) */
    int kept;                  /* 1: kept until Zor's restore question is answered */
    int simulated;             /* 1: measured on the simulated bench */
    int present[ZOR_CHANNELS]; /* channels measured */
    double control_volts[ZOR_CHANNELS]; /* as each module gave it at the start (-1.0: no answer) */
} zor_run_info;

/* What a recovery found missing: those points hold NaN (value and time stamp). */
#define ZOR_GAP_RANGES 32
typedef struct zor_run_gaps {
    long long missing_points;
    long long damaged_points;            /* written but gone: the journal is damaged */
    int range_count;                     /* ranges of missing indexes, all of them */
    int ranges[ZOR_GAP_RANGES][2];       /* the first ZOR_GAP_RANGES of them: [first, last] */
} zor_run_gaps;

/* Opens a run journal only to read it (nothing is created or changed): path NULL for the one Zor and
   zor-cli use ($XDG_STATE_HOME/Zor/journal.sqlite3). ZOR_E_NO_JOURNAL when there is none. */
ZOR_API int zor_journal_open(const char* path, zor_journal** journal);
ZOR_API int zor_journal_close(zor_journal* journal);
/* Every run, oldest first: fills at most capacity of runs and sets *count to the number of runs
   (ZOR_E_BUFFER_TOO_SMALL when that is more than capacity; runs may be null with capacity 0). */
ZOR_API int zor_journal_runs(zor_journal* journal, zor_run_info* runs, size_t capacity, size_t* count);
ZOR_API int zor_journal_run(zor_journal* journal, long long id, zor_run_info* run);
/* The record as it was when the run's last point was journaled (the runs it continues included):
   settings, and the values and time stamps of each channel (times may be null), channel-major with
   stride. Points the journal lacks hold NaN and are counted in *gaps (may be null). A stride of
   ZOR_MAX_POINTS always suffices; with less, ZOR_E_BUFFER_TOO_SMALL and settings->count says how many. */
ZOR_API int zor_journal_recover(zor_journal* journal, long long id, zor_record_settings* settings, double* values,
                                double* times, size_t stride, zor_run_gaps* gaps);

#ifdef __cplusplus
}
#endif

#endif /* ZOR_H */
