/*
 * Opens the libpq shared library at run time and fills a table of function pointers from it, once
 * per process. LoadLibPq comes first and reports a failure as text; Pq then hands out the same
 * table to code that already holds a libpq object. The outcome is kept either way, so a failed
 * load is not tried again.
 */
#include "LibPq.h"

#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace zor::delivery {
namespace {

#if defined(_WIN32)
constexpr char kLibrary[] = "libpq.dll";
void* OpenLibrary() { return reinterpret_cast<void*>(LoadLibraryA(kLibrary)); }
void* Symbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}
std::string LastError() { return "error " + std::to_string(GetLastError()); }
#else
constexpr char kLibrary[] = "libpq.so.5";
void* OpenLibrary() { return dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL); }
void* Symbol(void* library, const char* name) { return dlsym(library, name); }
std::string LastError() {
    // dlerror returns null when it has no error to tell, and a std::string must not be built from
    // null.
    const char* said = dlerror();
    return said != nullptr ? said : "";
}
#endif

struct Loaded {
    LibPq functions;
    std::string error;  // empty once every function was found
};

// The library stays loaded for the rest of the process: connections may live until its end.
Loaded Load() {
    Loaded loaded;
    void* library = OpenLibrary();
    if (library == nullptr) {
        loaded.error = std::string(kLibrary) + ": " + LastError();
        return loaded;
    }
// The header's list drives both the members and these lookups, so a name added there is looked up
// here too. The first missing name is the one reported.
#define ZOR_LIBPQ_FIND(name)                                                                       \
    loaded.functions.name = reinterpret_cast<decltype(&::name)>(Symbol(library, #name));           \
    if (loaded.functions.name == nullptr && loaded.error.empty()) loaded.error = std::string(kLibrary) + " lacks " #name;
    ZOR_LIBPQ_FUNCTIONS(ZOR_LIBPQ_FIND)
#undef ZOR_LIBPQ_FIND
    return loaded;
}

const Loaded& Library() {
    // C++ runs this initialiser once even when several threads arrive together; the others wait
    // for it.
    static const Loaded loaded = Load();
    return loaded;
}

}  // namespace

const LibPq* LoadLibPq(std::string* error) {
    const Loaded& loaded = Library();
    if (loaded.error.empty()) return &loaded.functions;
    if (error != nullptr) *error = loaded.error;
    return nullptr;
}

const LibPq& Pq() {
    const LibPq* functions = LoadLibPq(nullptr);
    if (functions == nullptr) std::abort();  // a libpq object without libpq: cannot happen
    return *functions;
}

}  // namespace zor::delivery
