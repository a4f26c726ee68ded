/* A C11 program that walks every group of zor.h on the simulated bench of data/capi_bench.txt, then
   makes a table of bad calls, each of which must answer its status with a text and change nothing.
   Usage: capi_walk BENCH_FILE OUTPUT_DIR JOURNAL_PATH [usb]
   With "usb" the bench is opened through the USB backend (on Windows: the emulating SetupAPI and WinUSB,
   which read KEL_SIM_BENCH themselves). Groups the build lacks must answer ZOR_E_UNSUPPORTED.
   It writes OUTPUT_DIR/saved.kelzord, saved.csv and recovered.csv, which the test compares with what
   zor-cli writes from the same record and the same run. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "CapiCheck.h"
#include "zor.h"

/* Drives one bench, opened in main, through each group of the library and counts failures in
   g_failures, which decides the exit code. The order of the walks matters. The device walks change
   settings and read them back on the shared bench; WalkRecords writes saved.kelzord and saved.csv
   from g_values and g_times; WalkJournal then overwrites both buffers with a recovered run and
   passes its id back for g_last_run. WalkBadCalls comes last, because it cuts a broken file from
   saved.kelzord, needs that run id and compares device settings and saved files with a snapshot.
   kPoints is both a channel's room and the stride between channels. */
enum { kPoints = 1000 };

/* Set by main before the first InDir call. FolderAsFile also passes it as it is, as a path that is
   no file. */
static char g_dir[1024];

/* Hands out four static buffers in turn, so a result lasts through the next three calls and is
   overwritten by the fourth. Callers must neither free it nor keep it. The longest g_dir, 1023
   characters, leaves room for the slash and a name of 175 characters in 1200 bytes. */
static const char* InDir(const char* name) {
    static char paths[4][1200];
    static int next = 0;
    char* path = paths[next++ % 4];
    /* The size has to come from paths[0]; sizeof path would be that of a pointer. */
    snprintf(path, sizeof paths[0], "%s/%s", g_dir, name);
    return path;
}

static void WalkStatusAndVersion(void) {
    /* Starting from -1 exposes a call that answers OK without writing its results. */
    int major = -1, minor = -1, patch = -1;
    CHECK_OK(zor_version(&major, &minor, &patch));
    CHECK(major == ZOR_VERSION_MAJOR && minor == ZOR_VERSION_MINOR && patch == ZOR_VERSION_PATCH);
    CHECK(strcmp(zor_version_text(), ZOR_VERSION_STRING) == 0);
    CHECK(strcmp(zor_status_name(ZOR_E_BUSY), "ZOR_E_BUSY") == 0);
    /* A number that is no status gets the fallback name, which the loop below uses to recognise
       gaps. */
    CHECK(strcmp(zor_status_name(12345), "ZOR_E_UNKNOWN") == 0);
    /* Statuses count down from ZOR_OK, and ZOR_E_INTERNAL has to stay the lowest: a code below it
       would not be visited, and an unnamed number in between fails as ZOR_E_UNKNOWN. */
    for (int status = ZOR_OK; status >= ZOR_E_INTERNAL; --status) {
        CHECK(strncmp(zor_status_name(status), "ZOR_", 4) == 0 && strcmp(zor_status_name(status), "ZOR_E_UNKNOWN") != 0);
        CHECK(strlen(zor_status_text(status)) > 0);
    }
    /* Only 0 or 1 is required, since the groups present depend on the build. The group constants
       must be consecutive for this loop to reach them all. */
    for (int group = ZOR_GROUP_DEVICES; group <= ZOR_GROUP_JOURNAL; ++group) {
        int available = -1;
        CHECK_OK(zor_has_group(group, &available));
        CHECK(available == 0 || available == 1);
    }
}

static void WalkBench(zor_bench* bench) {
    /* Modules sit on channels 0 and 1, boards on 4 and 5. This must match the bench file;
       EmptyChannel relies on channel 2 being empty. */
    static const int expected_present[ZOR_CHANNELS] = {1, 1, 0, 0, 1, 1, 0, 0};
    for (int ch = 0; ch < ZOR_CHANNELS; ++ch) {
        int present = -1;
        CHECK_OK(zor_bench_present(bench, ch, &present));
        CHECK(present == expected_present[ch]);
    }
    zor_channel_info info;
    CHECK_OK(zor_bench_channel(bench, 0, &info));
    CHECK(info.kind == ZOR_CHANNEL_MODULE && info.index == 0);
    CHECK(strcmp(info.name, "ZOR-CAPI-0") == 0 && strcmp(info.serial, "ZC0000001") == 0);
    CHECK(strcmp(info.sensor, "R9880U-20") == 0 && strcmp(info.version, "1.07") == 0);
    CHECK(fabs(info.control_volts - 0.75) < 1e-9);
    /* The index counts within its kind: channel 4 is board 0, and channel 5 is board 1. */
    CHECK_OK(zor_bench_channel(bench, 4, &info));
    CHECK(info.kind == ZOR_CHANNEL_BOARD && info.index == 0 && info.range == ZOR_RANGE_X10);
    CHECK(strcmp(info.serial, "KB-CAPI-0") == 0 && strcmp(info.firmware_text, "1.2.3") == 0);
    CHECK_OK(zor_bench_channel(bench, 2, &info));
    CHECK(info.kind == ZOR_CHANNEL_EMPTY);

    char text[ZOR_INFO_TEXT_BYTES];
    CHECK_OK(zor_bench_channel_text(bench, 0, text, sizeof text));
    CHECK(strstr(text, "ZOR-CAPI-0") != NULL && strstr(text, "ZC0000001") != NULL);
    CHECK_OK(zor_bench_channel_text(bench, 4, text, sizeof text));
    CHECK(strstr(text, "KB-CAPI-0") != NULL && strstr(text, "1.2.3") != NULL);

    /* The form's controls, read back through the library's own operations. */
    CHECK_OK(zor_bench_set_led(bench, 0, 1));
    int on = -1;
    CHECK_OK(zor_module_get_led(bench, 0, &on));
    CHECK(on == 1);
    CHECK_OK(zor_bench_set_led(bench, 4, 1));
    /* Set through channel 4, read back through board 0, so a wrong mapping from channel to device
       shows up here. */
    CHECK_OK(zor_board_get_led(bench, 0, 1, &on));
    CHECK(on == 1);
    CHECK_OK(zor_bench_set_control_voltage(bench, 0, 0.9));
    double volts = 0.0;
    CHECK_OK(zor_module_get_volts(bench, 0, &volts));
    CHECK(fabs(volts - 0.9) < 0.0015); /* the module takes whole millivolts of the single-precision value */
    /* Channel 5 is set by the named range and read back from board 1 as the plain number 4.
       RangeUnknown later uses 5, the next number up. */
    CHECK_OK(zor_bench_set_range(bench, 5, ZOR_RANGE_X1000));
    int range = 0;
    CHECK_OK(zor_board_get_range(bench, 1, 0, &range));
    CHECK(range == 4);
    double reading = 0.0;
    CHECK_OK(zor_bench_read(bench, 0, &reading));
    /* Exact on purpose: a value that passed through single precision on the way would no longer
       equal the double 12.34. */
    CHECK(reading == 12.34);
    CHECK_OK(zor_bench_read(bench, 4, &reading));
    /* Both values are accepted, so the check does not depend on which of them the board delivers
       at this moment. */
    CHECK(reading == 0.0 || reading == 2.5);
}

/* Addresses modules by their own index instead of the channel. Module 1 takes the LED, voltage,
   close and detect steps and is open again at the end; module 0 keeps the LED and 0.9 V that
   WalkBench set. */
static void WalkModuleOperations(zor_bench* bench) {
    char text[ZOR_MODULE_TEXT_BYTES];
    CHECK_OK(zor_module_name(bench, 0, text, sizeof text));
    CHECK(strcmp(text, "ZOR-CAPI-0") == 0);
    CHECK_OK(zor_module_version(bench, 0, text, sizeof text));
    CHECK(strcmp(text, "1.07") == 0);
    CHECK_OK(zor_module_sensor(bench, 0, text, sizeof text));
    CHECK(strcmp(text, "R9880U-20") == 0);
    CHECK_OK(zor_module_serial(bench, 1, text, sizeof text));
    CHECK(strcmp(text, "ZC0000002") == 0);
    CHECK_OK(zor_module_set_led(bench, 1, 1));
    int on = 0;
    CHECK_OK(zor_module_get_led(bench, 1, &on));
    CHECK(on == 1);
    double value = 0.0, reported = 0.0;
    CHECK_OK(zor_module_reading(bench, 1, &value));
    CHECK(value == 0.5);
    /* 1.1 is taken here, although the bench call refuses 1.01 (VoltHigh). The module call has a
       wider limit, and RawVoltHigh shows that 1.2 is beyond it. */
    CHECK_OK(zor_module_set_volts(bench, 1, 1.1, &reported));
    CHECK(fabs(reported - 1.1) < 1e-3);
    CHECK_OK(zor_module_close(bench, 1));
    /* A closed module answers ZOR_E_DEVICE, and detecting it makes it usable again. Index 5, where
       no module is found, answers ZOR_E_NO_DEVICE instead. */
    CHECK(zor_module_name(bench, 1, text, sizeof text) == ZOR_E_DEVICE);
    CHECK_OK(zor_module_detect(bench, 1));
    CHECK_OK(zor_module_name(bench, 1, text, sizeof text));
    CHECK(zor_module_detect(bench, 5) == ZOR_E_NO_DEVICE);
}

/* Does for boards what WalkModuleOperations does for modules. Board 1 is renamed, closed and
   reopened, while board 0 stays open throughout. */
static void WalkBoardOperations(zor_bench* bench) {
    unsigned int version = 0, count = 0;
    CHECK_OK(zor_board_firmware(bench, 0, &version));
    /* The same board gives its firmware as the text "1.2.3" on channel 4, so the two forms have to
       agree if the bench file changes. */
    CHECK(version == 0x00100203u);
    CHECK_OK(zor_board_set_range(bench, 0, 2, 3));
    int value = 0;
    CHECK_OK(zor_board_get_range(bench, 0, 2, &value));
    CHECK(value == 3);
    CHECK_OK(zor_board_set_input_ports(bench, 0, 1));
    CHECK_OK(zor_board_get_input_ports(bench, 0, &value));
    CHECK(value == 1);
    /* From here to the queue count only the statuses are checked; the values read back are not
       compared. */
    CHECK_OK(zor_board_set_dark_correction(bench, 0, 7));
    CHECK_OK(zor_board_get_dark_correction(bench, 0, &value));
    CHECK_OK(zor_board_get_din(bench, 0, &value));
    CHECK_OK(zor_board_acquire_dark(bench, 0));
    CHECK_OK(zor_board_clear_time_stamp(bench, 0));
    CHECK_OK(zor_board_clear_queue(bench, 0));
    CHECK_OK(zor_board_queue_count(bench, 0, &count));
    zor_queue_record records[8];
    /* Room for 8 records with 0 asked for is a valid call. SmallQueue is the opposite case, with 3
       asked for and room for 2. */
    CHECK_OK(zor_board_read_queue(bench, 0, records, 8, 0));
    CHECK_OK(zor_board_set_serial(bench, 1, "KB-RENAMED"));
    unsigned char serial[ZOR_BOARD_SERIAL_BYTES];
    CHECK_OK(zor_board_get_serial(bench, 1, serial, sizeof serial));
    /* Eleven bytes are the ten characters and the terminating zero, so a leftover tail of a longer
       old serial would fail. */
    CHECK(memcmp(serial, "KB-RENAMED", 11) == 0);
    CHECK_OK(zor_board_set_led(bench, 1, 1, 0));
    /* Starts at 1 because 0 is expected; a call that wrote nothing would otherwise pass. */
    int on = 1;
    CHECK_OK(zor_board_get_led(bench, 1, 1, &on));
    CHECK(on == 0);
    CHECK_OK(zor_board_close(bench, 1));
    /* A closed board answers ZOR_E_DEVICE_GONE, where a closed module answers ZOR_E_DEVICE. Board
       6, which was not found at all, answers ZOR_E_NO_DEVICE below. */
    CHECK(zor_board_firmware(bench, 1, &version) == ZOR_E_DEVICE_GONE);
    CHECK_OK(zor_board_open(bench, 1));
    CHECK(zor_board_open(bench, 6) == ZOR_E_NO_DEVICE);
    CHECK(zor_board_firmware(bench, 6, &version) == ZOR_E_NO_DEVICE);
}

/* Channels lie one after another, kPoints apart: point i of channel ch is at ch * kPoints + i, so
   channel 4 starts at 4000. Allocated and freed by main. */
static double* g_values;
/* Holds one series shared by the channels after zor_record_stamps, but one series per channel
   after zor_journal_recover, hence the same size as g_values. */
static double* g_times;

/* Tells the walks whether to expect real answers or ZOR_E_UNSUPPORTED. If the query fails without
   writing, the group counts as absent. */
static int Has(int group) {
    int available = 0;
    CHECK_OK(zor_has_group(group, &available));
    return available;
}

/* Saves a record, reads it back bit for bit and writes the CSV. The two files it leaves are the
   ones that MakeBadFiles and the snapshots read later. */
static void WalkRecords(void) {
    if (!Has(ZOR_GROUP_RECORDS)) {
        zor_record_settings read;
        CHECK(zor_record_file_info(InDir("saved.kelzord"), &read) == ZOR_E_UNSUPPORTED);
        return;
    }
    zor_record_settings settings = {0.5, 20.0, -1.0, {0.5, 0.6, 0.7, 0.8, 0.5, 0.5, 0.5, 0.5}, kPoints};
    for (int ch = 0; ch < ZOR_CHANNELS; ++ch) {
        /* Each cell gets its own value, such as 1000.8333 for channel 1, point 2, so swapped
           channels or shifted points are noticed. The added third has no exact binary form, so any
           rounding on the way to the file and back fails the memcmp below. */
        for (int i = 0; i < kPoints; ++i) g_values[ch * kPoints + i] = ch * 1000.0 + i * 0.25 + 1.0 / 3.0;
    }
    CHECK_OK(zor_record_file_save(InDir("saved.kelzord"), &settings, g_values, kPoints));
    zor_record_settings read;
    CHECK_OK(zor_record_file_info(InDir("saved.kelzord"), &read));
    CHECK(read.count == kPoints && read.interval == 0.5 && read.upper == 20.0 && read.control_volts[3] == 0.8);
    double* loaded = calloc((size_t)ZOR_CHANNELS * kPoints, sizeof(double));
    /* Room for 999 of 1000 points must be refused as a whole: the count still tells the room
       needed, and the first value is still the zero from calloc, where the file holds a third. */
    CHECK(zor_record_file_load(InDir("saved.kelzord"), &read, loaded, kPoints - 1) == ZOR_E_BUFFER_TOO_SMALL);
    CHECK(read.count == kPoints && loaded[0] == 0.0);
    CHECK_OK(zor_record_file_load(InDir("saved.kelzord"), &read, loaded, kPoints));
    CHECK(memcmp(loaded, g_values, sizeof(double) * ZOR_CHANNELS * kPoints) == 0);
    free(loaded);

    CHECK_OK(zor_record_stamps(kPoints, settings.interval, g_times));
    /* Stamps are the index times the interval, so point 2 at 0.5 gives 1.0. */
    CHECK(g_times[0] == 0.0 && g_times[2] == 1.0);
    const int present[ZOR_CHANNELS] = {1, 1, 0, 0, 1, 1, 0, 0};
    /* The 0 after g_times goes with the single series of stamps used for every channel.
       WalkJournal passes kPoints there, since recovered times have one series per channel. */
    CHECK_OK(zor_csv_write(InDir("saved.csv"), g_times, 0, g_values, kPoints, kPoints, present, 0));
}

/* Expects a journal whose last run has 5 points, ended with "stop" and is marked as simulated.
   Without the journal group it only checks the refusal and leaves *last_run as it was. */
static void WalkJournal(const char* path, long long* last_run) {
    zor_journal* journal = NULL;
    if (!Has(ZOR_GROUP_JOURNAL)) {
        CHECK(zor_journal_open(path, &journal) == ZOR_E_UNSUPPORTED);
        return;
    }
    CHECK_OK(zor_journal_open(path, &journal));
    if (journal == NULL) return;
    size_t count = 0;
    /* With no room given, the call answers ZOR_E_BUFFER_TOO_SMALL but still reports how many runs
       there are, which lets a caller size its array. */
    CHECK(zor_journal_runs(journal, NULL, 0, &count) == ZOR_E_BUFFER_TOO_SMALL);
    CHECK(count >= 1);
    zor_run_info runs[64];
    /* A journal with more than 64 runs would fail this check. */
    CHECK_OK(zor_journal_runs(journal, runs, 64, &count));
    const zor_run_info* run = &runs[count - 1];
    *last_run = run->id;
    CHECK(run->points == 5 && run->missing == 0 && run->damaged == 0 && run->simulated == 1);
    CHECK(strcmp(run->end, "stop") == 0 && run->kept == 0 && strlen(run->started) > 0);
    CHECK(run->present[0] == 1 && run->present[2] == 0 && run->present[4] == 1);
    zor_run_info one;
    CHECK_OK(zor_journal_run(journal, run->id, &one));
    CHECK(one.id == run->id && one.points == 5);

    zor_record_settings settings;
    zor_run_gaps gaps;
    /* Overwrites the values and stamps of WalkRecords, so anything that needs those has to run
       earlier. */
    CHECK_OK(zor_journal_recover(journal, run->id, &settings, g_values, g_times, kPoints, &gaps));
    CHECK(settings.count == 5 && gaps.missing_points == 0 && gaps.damaged_points == 0 && gaps.range_count == 0);
    CHECK_OK(zor_csv_write(InDir("recovered.csv"), g_times, kPoints, g_values, kPoints, settings.count, run->present, 0));
    CHECK_OK(zor_journal_close(journal));
}

/* ---- bad calls ---- */

static zor_bench* g_bench;
/* Gives NoSuchRun an id far past the last run and RecoverTooSmall a run that exists. Stays 0
   without the journal group, where those rows expect ZOR_E_UNSUPPORTED anyway. */
static long long g_last_run;
/* Open only while WalkBadCalls runs, and NULL throughout when the build lacks the journal group. */
static zor_journal* g_journal;

/* Each of these wrappers fixes the arguments of one call and returns its status, so that kBadCalls
   can hold them all as one type of function pointer. */
static int NullBench(void) { return zor_bench_set_led(NULL, 0, 1); }
static int NullBenchRead(void) { double v; return zor_bench_read(NULL, 0, &v); }
static int NullBenchOut(void) { return zor_bench_open(ZOR_BACKEND_SIMULATED, NULL, NULL); }
static int NullInfo(void) { return zor_bench_channel(g_bench, 0, NULL); }
static int NullReading(void) { return zor_bench_read(g_bench, 0, NULL); }
static int NullText(void) { return zor_module_name(g_bench, 0, NULL, 16); }
static int NullRecords(void) { return zor_board_read_queue(g_bench, 0, NULL, 4, 1); }
static int NullSerial(void) { return zor_board_set_serial(g_bench, 0, NULL); }
/* "ZOR-CAPI-0" with its zero needs only 11 bytes, yet 15 must be refused: the required size is
   fixed and does not depend on the text at hand. */
static int SmallText(void) { char t[15]; return zor_module_name(g_bench, 0, t, sizeof t); }
static int SmallInfoText(void) { char t[4]; return zor_bench_channel_text(g_bench, 0, t, sizeof t); }
/* As with SmallText, the short serial itself would fit; the refusal has to come from the fixed
   size. */
static int SmallSerial(void) { unsigned char s[31]; return zor_board_get_serial(g_bench, 0, s, sizeof s); }
static int SmallQueue(void) { zor_queue_record r[2]; return zor_board_read_queue(g_bench, 0, r, 2, 3); }
static int ChannelBelow(void) { return zor_bench_set_led(g_bench, -1, 1); }
static int ChannelAbove(void) { return zor_bench_set_led(g_bench, 8, 1); }
/* Channel 2 is a valid number with nothing on it, so the answer is ZOR_E_NO_DEVICE and not
   ZOR_E_OUT_OF_RANGE. */
static int EmptyChannel(void) { return zor_bench_set_led(g_bench, 2, 1); }
static int ModuleAbove(void) { int on; return zor_module_get_led(g_bench, 10, &on); }
static int BoardAbove(void) { unsigned v; return zor_board_firmware(g_bench, 8, &v); }
static int BoardBelow(void) { return zor_board_clear_queue(g_bench, -1); }
static int LedNotBool(void) { return zor_bench_set_led(g_bench, 0, 2); }
/* NaN compares false with every limit, so a test of the form "below the lowest or above the
   highest" would let it through. */
static int VoltNaN(void) { return zor_bench_set_control_voltage(g_bench, 0, NAN); }
static int VoltLow(void) { return zor_bench_set_control_voltage(g_bench, 0, 0.49); }
static int VoltHigh(void) { return zor_bench_set_control_voltage(g_bench, 0, 1.01); }
static int VoltInfinite(void) { return zor_bench_set_control_voltage(g_bench, 0, INFINITY); }
/* A board channel exists but takes no control voltage, which counts as out of range, not as a
   missing device. RangeOnModule is the mirror case. */
static int VoltOnBoard(void) { return zor_bench_set_control_voltage(g_bench, 4, 0.8); }
static int RawVoltNaN(void) { return zor_module_set_volts(g_bench, 0, NAN, NULL); }
static int RawVoltHigh(void) { return zor_module_set_volts(g_bench, 0, 1.2, NULL); }
static int RangeUnknown(void) { return zor_bench_set_range(g_bench, 4, 5); }
static int RangeNegative(void) { return zor_bench_set_range(g_bench, 4, -1); }
static int RangeOnModule(void) { return zor_bench_set_range(g_bench, 0, ZOR_RANGE_X1); }
static int SerialTooLong(void) {
    return zor_board_set_serial(g_bench, 0, "0123456789012345678901234567890123456789012345678901234567890123");
}
static int UnknownBackend(void) { zor_bench* b = NULL; return zor_bench_open(7, NULL, &b); }
/* Read by OtherBackend as well as main, so it must name the backend that the bench was really
   opened with. */
static int g_backend = ZOR_BACKEND_SIMULATED;
/* Asks for whichever backend is not in use. Once a bench has been opened, the other one must
   answer ZOR_E_BENCH_FIXED. */
static int OtherBackend(void) {
    zor_bench* b = NULL;
    return zor_bench_open(g_backend == ZOR_BACKEND_USB ? ZOR_BACKEND_SIMULATED : ZOR_BACKEND_USB, NULL, &b);
}
static int UnknownGroup(void) { int a; return zor_has_group(9, &a); }
static int NullMessage(void) { return zor_last_error_message(NULL, 4); }

static int MissingFile(void) { zor_record_settings s; return zor_record_file_info(InDir("no-such.kelzord"), &s); }
/* Offers room for the full 1000 points, so only the missing bytes in the file can cause the
   refusal. */
static int TruncatedFile(void) {
    zor_record_settings s;
    return zor_record_file_load(InDir("truncated.kelzord"), &s, g_values, kPoints);
}
static int ForeignFile(void) { zor_record_settings s; return zor_record_file_info(InDir("foreign.kelzord"), &s); }
static int FolderAsFile(void) { zor_record_settings s; return zor_record_file_info(g_dir, &s); }
static int NullPath(void) { zor_record_settings s; return zor_record_file_info(NULL, &s); }
/* The file is good, but room for 5 would be too small as well. The expected ZOR_E_NULL_ARGUMENT
   means the null pointer is noticed before the size. */
static int NullLoadValues(void) { zor_record_settings s; return zor_record_file_load(InDir("saved.kelzord"), &s, NULL, 5); }
/* g_values holds far fewer points than announced, so the count must be refused before any value is
   read. Aiming at saved.kelzord lets the snapshot reveal a file that was opened for writing too
   early. */
static int SaveCountTooLarge(void) {
    zor_record_settings s = {1.0, 1.0, 0.0, {0}, ZOR_MAX_POINTS + 1};
    return zor_record_file_save(InDir("saved.kelzord"), &s, g_values, ZOR_MAX_POINTS + 1);
}
static int SaveStrideTooSmall(void) {
    zor_record_settings s = {1.0, 1.0, 0.0, {0}, 10};
    return zor_record_file_save(InDir("saved.kelzord"), &s, g_values, 9);
}
static int SaveIntoNoFolder(void) {
    zor_record_settings s = {1.0, 1.0, 0.0, {0}, 1};
    return zor_record_file_save(InDir("no-such-folder/x.kelzord"), &s, g_values, 1);
}
static int CsvNullPresent(void) { return zor_csv_write(InDir("saved.csv"), g_times, 0, g_values, kPoints, 5, NULL, 0); }
/* Like the other bad CSV calls it names the existing saved.csv, so a refusal that comes after the
   file was touched changes csv_sum. */
static int CsvBadFlags(void) {
    const int present[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    return zor_csv_write(InDir("saved.csv"), g_times, 0, g_values, kPoints, 5, present, 8);
}
static int CsvPresentNotBool(void) {
    const int present[8] = {2, 0, 0, 0, 0, 0, 0, 0};
    return zor_csv_write(InDir("saved.csv"), g_times, 0, g_values, kPoints, 5, present, 0);
}
/* Five points at a stride of 4 would make the channels overlap, the same rule as in
   SaveStrideTooSmall. */
static int CsvStrideTooSmall(void) {
    const int present[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    return zor_csv_write(InDir("saved.csv"), g_times, 0, g_values, 4, 5, present, 0);
}
static int StampsNegative(void) { return zor_record_stamps(-1, 1.0, g_times); }
static int NoJournal(void) { zor_journal* j = NULL; return zor_journal_open(InDir("no-such-journal.sqlite3"), &j); }
static int ForeignJournal(void) { zor_journal* j = NULL; return zor_journal_open(InDir("foreign.kelzord"), &j); }
static int NullJournal(void) { size_t n; return zor_journal_runs(NULL, NULL, 0, &n); }
static int NoSuchRun(void) { zor_run_info r; return zor_journal_run(g_journal, g_last_run + 1000, &r); }
/* Passes NULL for the stamps and the gaps; the expected answer is still ZOR_E_NO_SUCH_RUN, so the
   run id is what gets refused. */
static int RecoverNoSuchRun(void) {
    zor_record_settings s;
    return zor_journal_recover(g_journal, -5, &s, g_values, NULL, kPoints, NULL);
}
/* The run has 5 points, as WalkJournal checked, so room for 4 is short by exactly one. */
static int RecoverTooSmall(void) {
    zor_record_settings s;
    return zor_journal_recover(g_journal, g_last_run, &s, g_values, NULL, 4, NULL);
}

struct BadCall {
    const char* what;
    int group;
    /* Applies only when the build has the group; otherwise WalkBadCalls expects ZOR_E_UNSUPPORTED
       in its place. */
    int expected;
    int (*call)(void);
};

/* A new case needs a wrapper above and a row here. Rows share one bench and one snapshot, so none
   may change a device setting or a saved file. */
static const struct BadCall kBadCalls[] = {
    {"null bench handle", ZOR_GROUP_DEVICES, ZOR_E_NULL_ARGUMENT, NullBench},
    {"null bench handle for a reading", ZOR_GROUP_DEVICES, ZOR_E_NULL_ARGUMENT, NullBenchRead},
    {"null place for the bench", ZOR_GROUP_DEVICES, ZOR_E_NULL_ARGUMENT, NullBenchOut},
    {"null channel info", ZOR_GROUP_DEVICES, ZOR_E_NULL_ARGUMENT, NullInfo},
    {"null reading", ZOR_GROUP_DEVICES, ZOR_E_NULL_ARGUMENT, NullReading},
    {"null module text", ZOR_GROUP_DEVICES, ZOR_E_NULL_ARGUMENT, NullText},
    {"null queue records", ZOR_GROUP_DEVICES, ZOR_E_NULL_ARGUMENT, NullRecords},
    {"null board serial", ZOR_GROUP_DEVICES, ZOR_E_NULL_ARGUMENT, NullSerial},
    {"module text of 15 bytes", ZOR_GROUP_DEVICES, ZOR_E_BUFFER_TOO_SMALL, SmallText},
    {"channel text of 4 bytes", ZOR_GROUP_DEVICES, ZOR_E_BUFFER_TOO_SMALL, SmallInfoText},
    {"board serial of 31 bytes", ZOR_GROUP_DEVICES, ZOR_E_BUFFER_TOO_SMALL, SmallSerial},
    {"three records into two", ZOR_GROUP_DEVICES, ZOR_E_BUFFER_TOO_SMALL, SmallQueue},
    {"channel -1", ZOR_GROUP_DEVICES, ZOR_E_OUT_OF_RANGE, ChannelBelow},
    {"channel 8", ZOR_GROUP_DEVICES, ZOR_E_OUT_OF_RANGE, ChannelAbove},
    {"a channel where nothing was found", ZOR_GROUP_DEVICES, ZOR_E_NO_DEVICE, EmptyChannel},
    {"module index 10", ZOR_GROUP_DEVICES, ZOR_E_OUT_OF_RANGE, ModuleAbove},
    {"board index 8", ZOR_GROUP_DEVICES, ZOR_E_OUT_OF_RANGE, BoardAbove},
    {"board index -1", ZOR_GROUP_DEVICES, ZOR_E_OUT_OF_RANGE, BoardBelow},
    {"LED 2", ZOR_GROUP_DEVICES, ZOR_E_OUT_OF_RANGE, LedNotBool},
    {"control voltage NaN", ZOR_GROUP_DEVICES, ZOR_E_OUT_OF_RANGE, VoltNaN},
    {"control voltage 0.49", ZOR_GROUP_DEVICES, ZOR_E_OUT_OF_RANGE, VoltLow},
    {"control voltage 1.01", ZOR_GROUP_DEVICES, ZOR_E_OUT_OF_RANGE, VoltHigh},
    {"control voltage infinite", ZOR_GROUP_DEVICES, ZOR_E_OUT_OF_RANGE, VoltInfinite},
    {"control voltage of a board", ZOR_GROUP_DEVICES, ZOR_E_OUT_OF_RANGE, VoltOnBoard},
    {"module volts NaN", ZOR_GROUP_DEVICES, ZOR_E_OUT_OF_RANGE, RawVoltNaN},
    {"module volts 1.2", ZOR_GROUP_DEVICES, ZOR_E_OUT_OF_RANGE, RawVoltHigh},
    {"range 5", ZOR_GROUP_DEVICES, ZOR_E_OUT_OF_RANGE, RangeUnknown},
    {"range -1", ZOR_GROUP_DEVICES, ZOR_E_OUT_OF_RANGE, RangeNegative},
    {"range of a module", ZOR_GROUP_DEVICES, ZOR_E_OUT_OF_RANGE, RangeOnModule},
    {"board serial of 64 characters", ZOR_GROUP_DEVICES, ZOR_E_INVALID_DATA, SerialTooLong},
    {"backend 7", ZOR_GROUP_DEVICES, ZOR_E_OUT_OF_RANGE, UnknownBackend},
    {"another backend after the first", ZOR_GROUP_DEVICES, ZOR_E_BENCH_FIXED, OtherBackend},
    {"group 9", ZOR_GROUP_DEVICES, ZOR_E_OUT_OF_RANGE, UnknownGroup},
    {"null message buffer", ZOR_GROUP_DEVICES, ZOR_E_NULL_ARGUMENT, NullMessage},
    {"a missing record file", ZOR_GROUP_RECORDS, ZOR_E_FILE_NOT_FOUND, MissingFile},
    {"a truncated record file", ZOR_GROUP_RECORDS, ZOR_E_FILE_FORMAT, TruncatedFile},
    {"a foreign file", ZOR_GROUP_RECORDS, ZOR_E_FILE_FORMAT, ForeignFile},
    {"a folder", ZOR_GROUP_RECORDS, ZOR_E_FILE_READ, FolderAsFile},
    {"a null path", ZOR_GROUP_RECORDS, ZOR_E_NULL_ARGUMENT, NullPath},
    {"null values to load into", ZOR_GROUP_RECORDS, ZOR_E_NULL_ARGUMENT, NullLoadValues},
    {"saving 1,000,001 points", ZOR_GROUP_RECORDS, ZOR_E_OUT_OF_RANGE, SaveCountTooLarge},
    {"saving with a stride below the count", ZOR_GROUP_RECORDS, ZOR_E_OUT_OF_RANGE, SaveStrideTooSmall},
    {"saving into a missing folder", ZOR_GROUP_RECORDS, ZOR_E_FILE_WRITE, SaveIntoNoFolder},
    {"CSV without present", ZOR_GROUP_RECORDS, ZOR_E_NULL_ARGUMENT, CsvNullPresent},
    {"CSV flag 8", ZOR_GROUP_RECORDS, ZOR_E_OUT_OF_RANGE, CsvBadFlags},
    {"CSV present 2", ZOR_GROUP_RECORDS, ZOR_E_OUT_OF_RANGE, CsvPresentNotBool},
    {"CSV stride below the count", ZOR_GROUP_RECORDS, ZOR_E_OUT_OF_RANGE, CsvStrideTooSmall},
    {"stamps of -1 points", ZOR_GROUP_RECORDS, ZOR_E_OUT_OF_RANGE, StampsNegative},
    {"a missing journal", ZOR_GROUP_JOURNAL, ZOR_E_NO_JOURNAL, NoJournal},
    {"a foreign file as journal", ZOR_GROUP_JOURNAL, ZOR_E_JOURNAL, ForeignJournal},
    {"null journal handle", ZOR_GROUP_JOURNAL, ZOR_E_NULL_ARGUMENT, NullJournal},
    {"a run that does not exist", ZOR_GROUP_JOURNAL, ZOR_E_NO_SUCH_RUN, NoSuchRun},
    {"recovering run -5", ZOR_GROUP_JOURNAL, ZOR_E_NO_SUCH_RUN, RecoverNoSuchRun},
    {"recovering 5 points into 4", ZOR_GROUP_JOURNAL, ZOR_E_BUFFER_TOO_SMALL, RecoverTooSmall},
};

/* What a bad call must leave as it was: the devices' settings and the files written above. */
struct Snapshot {
    /* Compared bit for bit, so reading an unchanged module twice has to give the identical double. */
    double volts0;
    int led0, board_led0, range0;
    long saved_size;
    unsigned long saved_sum;
    unsigned long csv_sum;
};

/* Multiplies the sum by 33 and adds each byte, so order counts as well as content: a file holding
   just "A" gives 5381 * 33 + 65 = 177638. Unsigned overflow simply wraps. A file that cannot be
   opened gives 0 and leaves *size alone, so one absent both before and after a call counts as
   unchanged. */
static unsigned long FileSum(const char* path, long* size) {
    FILE* file = fopen(path, "rb");
    unsigned long sum = 5381;
    long bytes = 0;
    if (file == NULL) return 0;
    /* c is an int so that the byte 0xFF stays distinct from EOF. */
    for (int c; (c = fgetc(file)) != EOF; ++bytes) sum = sum * 33u + (unsigned)c;
    fclose(file);
    if (size != NULL) *size = bytes;
    return sum;
}

static struct Snapshot Take(void) {
    struct Snapshot s;
    /* Clears the padding between fields too, because WalkBadCalls compares whole snapshots with
       memcmp. */
    memset(&s, 0, sizeof s);
    zor_module_get_volts(g_bench, 0, &s.volts0);
    zor_module_get_led(g_bench, 0, &s.led0);
    zor_board_get_led(g_bench, 0, 1, &s.board_led0);
    zor_board_get_range(g_bench, 0, 0, &s.range0);
    s.saved_sum = FileSum(InDir("saved.kelzord"), &s.saved_size);
    s.csv_sum = FileSum(InDir("saved.csv"), NULL);
    return s;
}

/* Binary mode keeps Windows from turning the line feed of the foreign text into two bytes. */
static void WriteFile(const char* path, const void* bytes, size_t size) {
    FILE* file = fopen(path, "wb");
    if (file == NULL) return;
    fwrite(bytes, 1, size, file);
    fclose(file);
}

/* Needs the saved.kelzord of WalkRecords. Its first 172 bytes are the 92 of the header and ten
   doubles of 8 bytes, while the header still announces 1000 points. */
static void MakeBadFiles(void) {
    /* A header that announces 1000 points, followed by 10 values. */
    unsigned char truncated[92 + 80];
    FILE* saved = fopen(InDir("saved.kelzord"), "rb");
    if (saved != NULL) {
        CHECK(fread(truncated, 1, sizeof truncated, saved) == sizeof truncated);
        fclose(saved);
    }
    WriteFile(InDir("truncated.kelzord"), truncated, sizeof truncated);
    static const char foreign[] = "%PDF-1.4 this is no record file\n";
    /* One less than the array, to leave out the terminating zero. */
    WriteFile(InDir("foreign.kelzord"), foreign, sizeof foreign - 1);
}

/* Runs each row, compares its status and then the state of devices and files. A mismatch is
   printed and counted and the loop goes on, so one run reports every failing row. */
static void WalkBadCalls(const char* journal_path) {
    MakeBadFiles();
    if (Has(ZOR_GROUP_JOURNAL)) CHECK_OK(zor_journal_open(journal_path, &g_journal));
    /* Taken once, after the broken files are made and the journal is open. A row that changes
       something is therefore reported, and so are the rows after it until the state is back. */
    const struct Snapshot before = Take();
    for (size_t i = 0; i < sizeof kBadCalls / sizeof kBadCalls[0]; ++i) {
        const struct BadCall* bad = &kBadCalls[i];
        int available = 0;
        zor_has_group(bad->group, &available);
        const int expected = available ? bad->expected : ZOR_E_UNSUPPORTED;
        const int status = bad->call();
        char message[512] = "";
        /* Fetched straight after the call, before Take makes further library calls. */
        zor_last_error_message(message, sizeof message);
        if (status != expected) {
            fprintf(stderr, "bad call '%s': %s (%s), expected %s\n", bad->what, zor_status_name(status), message,
                    zor_status_name(expected));
            ++g_failures;
        }
        CHECK(strlen(zor_status_text(status)) > 0);
        const struct Snapshot after = Take();
        if (memcmp(&before, &after, sizeof before) != 0) {
            fprintf(stderr, "bad call '%s' changed something\n", bad->what);
            ++g_failures;
        }
    }
    if (g_journal != NULL) CHECK_OK(zor_journal_close(g_journal));
}

/* Exits with 0 when all checks hold, 1 when any failed or no bench opened, and 2 for wrong usage
   or lack of memory. */
int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        fprintf(stderr, "usage: capi_walk BENCH_FILE OUTPUT_DIR JOURNAL_PATH [usb]\n");
        return 2;
    }
    /* Any other fourth argument keeps the simulated backend. */
    if (argc == 5 && strcmp(argv[4], "usb") == 0) g_backend = ZOR_BACKEND_USB;
    snprintf(g_dir, sizeof g_dir, "%s", argv[2]);
    g_values = calloc((size_t)ZOR_CHANNELS * kPoints, sizeof(double));
    g_times = calloc((size_t)ZOR_CHANNELS * kPoints, sizeof(double));
    if (g_values == NULL || g_times == NULL) return 2;

    WalkStatusAndVersion();
    if (g_backend == ZOR_BACKEND_SIMULATED) {
        /* Must come before the real open: a failed attempt has to leave the library able to open
           the proper bench file next. */
        CHECK(zor_bench_open(ZOR_BACKEND_SIMULATED, InDir("no-such-bench.txt"), &g_bench) == ZOR_E_BENCH_FILE);
    }
    CHECK_OK(zor_bench_open(g_backend, g_backend == ZOR_BACKEND_SIMULATED ? argv[1] : NULL, &g_bench));
    /* Nothing below can run without a bench, so the program stops here instead of failing each
       check. */
    if (g_bench == NULL) return 1;
    WalkBench(g_bench);
    WalkModuleOperations(g_bench);
    WalkBoardOperations(g_bench);
    WalkRecords();
    WalkJournal(argv[3], &g_last_run);
    WalkBadCalls(argv[3]);
    CHECK_OK(zor_bench_close(g_bench));
    /* Closing NULL must be accepted, as free accepts it. */
    CHECK_OK(zor_bench_close(NULL));

    free(g_values);
    free(g_times);
    if (g_failures > 0) fprintf(stderr, "%d checks failed\n", g_failures);
    return g_failures == 0 ? 0 : 1;
}
