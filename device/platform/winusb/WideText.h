// Device paths are wide text on Windows and UTF-8 in the platform interface.
#ifndef KEL_PLATFORM_WINUSB_WIDETEXT_H
#define KEL_PLATFORM_WINUSB_WIDETEXT_H

#include <windows.h>

#include <string>

namespace kel::platform::winusb {

// Converts in two passes, one to measure and one to fill. The explicit length keeps the terminator
// out of the size, so "é" gives exactly two bytes. Empty text returns early because the API
// rejects a zero length.
inline std::string ToUtf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    if (size <= 0) return {};
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

inline std::wstring FromUtf8(const std::string& text) {
    if (text.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    // A failed conversion also returns an empty string, so callers cannot tell it from empty
    // input.
    if (size <= 0) return {};
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

}  // namespace kel::platform::winusb

#endif  // KEL_PLATFORM_WINUSB_WIDETEXT_H
