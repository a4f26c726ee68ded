// Splitting the short texts of device paths and device maps into their fields.
#ifndef KEL_PLATFORM_USB_TEXTFIELDS_H
#define KEL_PLATFORM_USB_TEXTFIELDS_H

#include <string_view>
#include <vector>

namespace kel::platform::usb {

// Every field, empty ones included, so "1,,2" has three and "" has one.
inline std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == separator) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

}  // namespace kel::platform::usb

#endif  // KEL_PLATFORM_USB_TEXTFIELDS_H
