// The groups a build lacks: their functions are there all the same and say so, so that a program built
// for the whole interface loads everywhere and learns at run time what it cannot do.
#include "Boundary.h"

using namespace zor::capi;

namespace {
// Gives each function of a left-out group a body that ignores its arguments and returns
// ZOR_E_UNSUPPORTED, with a message naming the group. Three independent macros choose the blocks,
// so a build may lack one group and keep the others. No stub writes an out-parameter or makes a
// handle.
int Unsupported(const char* group) {
    return Fail(ZOR_E_UNSUPPORTED, std::string("this build of the library has no ") + group + " group");
}
}  // namespace

extern "C" {

#if defined(ZOR_CAPI_NO_SESSIONS)
// These definitions have the same C names as those in Sessions.cpp, so a build that defines the
// macro must leave that file out, or the linker meets each function twice.
ZOR_API int zor_session_settings_init(zor_session_settings*) { return Unsupported("sessions"); }
ZOR_API int zor_session_start(zor_bench*, const zor_session_settings*, zor_session**) { return Unsupported("sessions"); }
ZOR_API int zor_session_next_point(zor_session*, double, zor_point*) { return Unsupported("sessions"); }
ZOR_API int zor_session_stop(zor_session*) { return Unsupported("sessions"); }
ZOR_API int zor_session_get_outcome(zor_session*, zor_session_outcome*) { return Unsupported("sessions"); }
ZOR_API int zor_session_release(zor_session*) { return Unsupported("sessions"); }
#endif

#if defined(ZOR_CAPI_NO_RECORDS)
ZOR_API int zor_record_file_info(const char*, zor_record_settings*) { return Unsupported("records"); }
// Even settings->count stays unwritten, so the caller has to look at the status before using it.
ZOR_API int zor_record_file_load(const char*, zor_record_settings*, double*, size_t) { return Unsupported("records"); }
ZOR_API int zor_record_file_save(const char*, const zor_record_settings*, const double*, size_t) {
    return Unsupported("records");
}
ZOR_API int zor_record_stamps(int, double, double*) { return Unsupported("records"); }
ZOR_API int zor_csv_write(const char*, const double*, size_t, const double*, size_t, int, const int*, unsigned int) {
    return Unsupported("records");
}
#endif

#if defined(ZOR_CAPI_NO_JOURNAL)
// The parameter lists must match zor.h exactly: C linkage allows no overloads, so a differing one
// conflicts with the declaration there.
ZOR_API int zor_journal_open(const char*, zor_journal**) { return Unsupported("journal"); }
ZOR_API int zor_journal_close(zor_journal*) { return Unsupported("journal"); }
ZOR_API int zor_journal_runs(zor_journal*, zor_run_info*, size_t, size_t*) { return Unsupported("journal"); }
ZOR_API int zor_journal_run(zor_journal*, long long, zor_run_info*) { return Unsupported("journal"); }
ZOR_API int zor_journal_recover(zor_journal*, long long, zor_record_settings*, double*, double*, size_t, zor_run_gaps*) {
    return Unsupported("journal");
}
#endif

}  // extern "C"
