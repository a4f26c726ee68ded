// What every entry point of the C interface shares: nothing but a status leaves it, and the details of
// a failure wait, per thread, for zor_last_error_message().
#ifndef ZOR_CAPI_BOUNDARY_H
#define ZOR_CAPI_BOUNDARY_H

#include <cmath>
#include <cstddef>
#include <exception>
#include <new>
#include <string>

#include "zor.h"

namespace zor::capi {

// The calling thread's details of its last failed call.
std::string& LastMessage();

// Fails with status and the details; returns status.
inline int Fail(int status, std::string message = {}) {
    LastMessage() = std::move(message);
    return status;
}

// Runs body (returning a status), turning anything thrown into a status: a C caller cannot take an
// exception, and an abort would take its whole program down.
template <typename Body>
int Guarded(Body&& body) noexcept {
    try {
        LastMessage().clear();
        return body();
    } catch (const std::bad_alloc&) {
        return Fail(ZOR_E_NO_MEMORY);
    } catch (const std::exception& e) {
        return Fail(ZOR_E_INTERNAL, e.what());
    } catch (...) {
        return Fail(ZOR_E_INTERNAL, "an unknown exception");
    }
}

// Copies text and a NUL into a buffer of capacity bytes; false (nothing copied) when it does not fit.
inline bool CopyText(const std::string& text, char* out, std::size_t capacity) {
    if (text.size() + 1 > capacity) return false;
    text.copy(out, text.size());
    out[text.size()] = '\0';
    return true;
}

// The same into a fixed field, cut at a character boundary when it is too long (UTF-8).
template <std::size_t N>
void CopyField(const std::string& text, char (&field)[N]) {
    std::size_t length = text.size() < N ? text.size() : N - 1;
    while (length > 0 && length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    text.copy(field, length);
    field[length] = '\0';
}

// ZOR_OK as an int, so that lambdas that also return Fail(...) deduce one type.
inline constexpr int kOk = ZOR_OK;

inline bool ValidChannel(int channel) { return channel >= 0 && channel < ZOR_CHANNELS; }

}  // namespace zor::capi

#endif  // ZOR_CAPI_BOUNDARY_H
