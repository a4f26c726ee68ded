// Statuses in names and words, the version, which groups this build carries.
#include <cstring>
#include <iterator>

#include "Boundary.h"

namespace zor::capi {

// Turns status numbers into names and sentences through one table, keeps a message string for each
// thread, and reports the version and the groups compiled in. Both lookups go through Find and put
// in a fallback when it returns null, so a caller gets a text for whatever number it passes.
// LastMessage returns a reference to the calling thread's own string, which zor_last_error_message
// copies out; one thread therefore cannot read another's message, and no lock is needed. The group
// flags are fixed when the library is built.
std::string& LastMessage() {
    thread_local std::string message;
    return message;
}

namespace {

// name and text point to string literals, which live as long as the library is loaded, so the
// lookups can hand them to C callers with nothing to free.
struct StatusWords {
    int status;
    const char* name;
    const char* text;
};

// Rows are found by number, not by position, so their order is free. A status added to zor.h needs
// a row here, or it reads as ZOR_E_UNKNOWN.
constexpr StatusWords kStatuses[] = {
    {ZOR_OK, "ZOR_OK", "Done."},
    {ZOR_E_NULL_ARGUMENT, "ZOR_E_NULL_ARGUMENT", "A handle or pointer that is needed was null."},
    {ZOR_E_OUT_OF_RANGE, "ZOR_E_OUT_OF_RANGE", "A number is out of its range, or not a number."},
    {ZOR_E_BUFFER_TOO_SMALL, "ZOR_E_BUFFER_TOO_SMALL", "The buffer is too small for the result."},
    {ZOR_E_NO_DEVICE, "ZOR_E_NO_DEVICE", "No device was found there, or it is not open."},
    {ZOR_E_DEVICE, "ZOR_E_DEVICE", "The device did not answer, or the exchange with it failed."},
    {ZOR_E_DEVICE_TIMEOUT, "ZOR_E_DEVICE_TIMEOUT", "The device's reply did not come in time."},
    {ZOR_E_DEVICE_GONE, "ZOR_E_DEVICE_GONE", "The device is no longer there."},
    {ZOR_E_NO_MEMORY, "ZOR_E_NO_MEMORY", "Memory ran out."},
    {ZOR_E_INVALID_DATA, "ZOR_E_INVALID_DATA", "The device holds no valid value, or the text is too long."},
    {ZOR_E_BENCH_FILE, "ZOR_E_BENCH_FILE", "The bench file was refused."},
    {ZOR_E_BENCH_FIXED, "ZOR_E_BENCH_FIXED", "This process already uses another backend or bench file."},
    {ZOR_E_BUSY, "ZOR_E_BUSY", "A measuring session of the bench runs; its devices are the session's."},
    {ZOR_E_FILE_NOT_FOUND, "ZOR_E_FILE_NOT_FOUND", "Cannot find this file."},
    {ZOR_E_FILE_ACCESS, "ZOR_E_FILE_ACCESS", "Access to this file was denied."},
    {ZOR_E_FILE_FORMAT, "ZOR_E_FILE_FORMAT", "Unexpected file format."},
    {ZOR_E_FILE_READ, "ZOR_E_FILE_READ", "The file could not be read."},
    {ZOR_E_FILE_WRITE, "ZOR_E_FILE_WRITE", "The file could not be written; an old file is as it was."},
    {ZOR_E_NO_JOURNAL, "ZOR_E_NO_JOURNAL", "There is no run journal yet."},
    {ZOR_E_JOURNAL, "ZOR_E_JOURNAL", "The run journal cannot be read."},
    {ZOR_E_NO_SUCH_RUN, "ZOR_E_NO_SUCH_RUN", "The run journal holds no such run."},
    {ZOR_E_TIMED_OUT, "ZOR_E_TIMED_OUT", "The wait ended before a point was stored."},
    {ZOR_E_SESSION_ENDED, "ZOR_E_SESSION_ENDED", "The session has ended and every point it stored was taken."},
    {ZOR_E_UNSUPPORTED, "ZOR_E_UNSUPPORTED", "This build of the library does not have this group."},
    {ZOR_E_INTERNAL, "ZOR_E_INTERNAL", "A fault inside the library."},
};

#if defined(ZOR_CAPI_NO_SESSIONS)
// The same macro turns on the stubs in Unsupported.cpp, which keeps zor_has_group in step with
// what the functions answer.
constexpr int kHasSessions = 0;
#else
constexpr int kHasSessions = 1;
#endif
#if defined(ZOR_CAPI_NO_RECORDS)
constexpr int kHasRecords = 0;
#else
constexpr int kHasRecords = 1;
#endif
#if defined(ZOR_CAPI_NO_JOURNAL)
constexpr int kHasJournal = 0;
#else
constexpr int kHasJournal = 1;
#endif

const StatusWords* Find(int status) {
    for (const StatusWords& words : kStatuses) {
        if (words.status == status) return &words;
    }
    // Reached by a number without a row, such as 1 or -25; both callers test for this null.
    return nullptr;
}

}  // namespace
}  // namespace zor::capi

using namespace zor::capi;

extern "C" {

ZOR_API const char* zor_status_name(int status) {
    const StatusWords* words = Find(status);
    return words != nullptr ? words->name : "ZOR_E_UNKNOWN";
}

ZOR_API const char* zor_status_text(int status) {
    const StatusWords* words = Find(status);
    return words != nullptr ? words->text : "Not a status of this library.";
}

// Reads the message without clearing it, so that it may be asked for again.
ZOR_API int zor_last_error_message(char* text, size_t capacity) {
    // A capacity of 0 leaves no room even for the NUL, and capacity - 1 below would wrap round to
    // a huge size.
    if (text == nullptr || capacity == 0) return ZOR_E_NULL_ARGUMENT;
    const std::string& message = LastMessage();
    // One byte stays reserved for the NUL: a 10-byte message with capacity 10 is cut to 9 bytes
    // and answers ZOR_E_BUFFER_TOO_SMALL, while capacity 11 takes it whole.
    const std::size_t length = message.size() < capacity ? message.size() : capacity - 1;
    std::memcpy(text, message.data(), length);
    text[length] = '\0';
    return length == message.size() ? ZOR_OK : ZOR_E_BUFFER_TOO_SMALL;
}

ZOR_API int zor_version(int* major, int* minor, int* patch) {
    // These are the numbers compiled into the library, so a program can compare them with the
    // macros of the header it was built with.
    if (major != nullptr) *major = ZOR_VERSION_MAJOR;
    if (minor != nullptr) *minor = ZOR_VERSION_MINOR;
    if (patch != nullptr) *patch = ZOR_VERSION_PATCH;
    return ZOR_OK;
}

ZOR_API const char* zor_version_text(void) { return ZOR_VERSION_STRING; }

ZOR_API int zor_has_group(int group, int* available) {
    if (available == nullptr) return Fail(ZOR_E_NULL_ARGUMENT);
    switch (group) {
    case ZOR_GROUP_DEVICES:
        *available = 1;
        return ZOR_OK;
    case ZOR_GROUP_SESSIONS:
        *available = kHasSessions;
        return ZOR_OK;
    case ZOR_GROUP_RECORDS:
        *available = kHasRecords;
        return ZOR_OK;
    case ZOR_GROUP_JOURNAL:
        *available = kHasJournal;
        return ZOR_OK;
    default:
        // *available stays unwritten here: group 4, for example, fails with the message "no group
        // 4".
        return Fail(ZOR_E_OUT_OF_RANGE, "no group " + std::to_string(group));
    }
}

}  // extern "C"
