/*
 * Turns text from the environment or a configuration file into a list of VID:PID entries, each
 * tagged as module or board. LoadDeviceMap picks the source. A file goes through AddDeviceMapFile
 * line by line, while an environment variable goes straight to AddDeviceList, where both routes
 * meet and each item is handed to ParseDeviceId. An item or line that does not parse becomes a
 * problem record and reading goes on with the next one.
 */
#include "platform/usb/DeviceMap.h"

#include "platform/usb/TextFields.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace kel::platform::usb {
namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Succeeds only if the whole text is the number and it fits T: "12x", " 12" and, for an 8-bit T,
// "256" all fail. After "12x" the value has already been overwritten with 12, so callers must not
// use it when the result is false.
template <typename T>
bool ParseNumber(std::string_view text, int base, T& value) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return error == std::errc{} && end == text.data() + text.size();
}

std::optional<DeviceClass> ClassOfKey(std::string_view key) {
    if (key == "module" || key == "modules") return DeviceClass::Module;
    if (key == "board" || key == "boards") return DeviceClass::Board;
    return std::nullopt;
}

// Returns nothing if the file cannot be opened, but an empty string for an empty file.
// LoadDeviceMap counts the second as a source that is present.
std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::vector<DeviceMapEntry> DeviceMap::EntriesFor(std::uint16_t vendorId, std::uint16_t productId) const {
    std::vector<DeviceMapEntry> found;
    for (const DeviceMapEntry& e : entries) {
        // All matches are kept, since one device can be listed several times with different
        // interface numbers.
        if (e.vendorId == vendorId && e.productId == productId) found.push_back(e);
    }
    return found;
}

// Only the outer blanks are trimmed, so "1a2b:0003:2" gives VID 0x1a2b, PID 3 and interface 2,
// while "1a2b: 0003" fails on the inner space.
std::optional<DeviceMapEntry> ParseDeviceId(std::string_view item, DeviceClass cls) {
    const std::vector<std::string_view> fields = Split(Trim(item), ':');
    if (fields.size() < 2 || fields.size() > 3) return std::nullopt;
    DeviceMapEntry entry;
    entry.cls = cls;
    // Exactly four digits are required, so "abc:1234" is refused instead of being read as 0x0abc.
    if (fields[0].size() != 4 || fields[1].size() != 4) return std::nullopt;
    if (!ParseNumber(fields[0], 16, entry.vendorId) || !ParseNumber(fields[1], 16, entry.productId)) {
        return std::nullopt;
    }
    if (fields.size() == 3) {
        // Parsed into a local so that the optional is set only by a valid number. "1a2b:0003:" has
        // an empty third field and is refused, not taken as the whole device.
        std::uint8_t number = 0;
        if (!ParseNumber(fields[2], 10, number)) return std::nullopt;
        entry.interfaceNumber = number;
    }
    return entry;
}

void AddDeviceList(DeviceMap& map, DeviceClass cls, std::string_view list, const std::string& source,
                   unsigned line) {
    for (std::string_view item : Split(list, ',')) {
        // Split returns one empty field for an empty list and another after a trailing comma;
        // neither counts as a problem.
        if (Trim(item).empty()) continue;
        if (const auto entry = ParseDeviceId(item, cls)) {
            map.entries.push_back(*entry);
        } else {
            map.problems.push_back({source, line, "not a vvvv:pppp[:interface] item: " + std::string(Trim(item))});
        }
    }
}

void AddDeviceMapFile(DeviceMap& map, std::string_view text, const std::string& source) {
    unsigned number = 0;
    for (std::string_view line : Split(text, '\n')) {
        // Counted before blank and comment lines are skipped, so that problem records carry the
        // line's real position, starting at 1.
        ++number;
        // The comment goes first, so an equals sign inside it cannot be taken for the separator.
        if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        line = Trim(line);
        if (line.empty()) continue;
        const std::size_t equals = line.find('=');
        const auto cls = equals == std::string_view::npos ? std::nullopt : ClassOfKey(Trim(line.substr(0, equals)));
        // A line without an equals sign also ends here, so the substr below never works from npos,
        // where adding 1 would wrap to 0.
        if (!cls) {
            map.problems.push_back({source, number, "expected \"module = ...\" or \"board = ...\": " +
                                                        std::string(line)});
            continue;
        }
        AddDeviceList(map, *cls, line.substr(equals + 1), source, number);
    }
}

std::optional<std::string> ProcessEnvironment(const char* name) {
    const char* value = std::getenv(name);
    // Unset and set-but-empty must stay distinct, because LoadDeviceMap stops looking at files
    // even for an empty variable.
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

std::vector<std::string> DeviceMapFiles(EnvironmentLookup env) {
    constexpr const char* kRelative = "/KelDeviceCtrl/devices.conf";
    std::vector<std::string> files;
    const auto configHome = env("XDG_CONFIG_HOME");
    if (configHome && !configHome->empty()) {
        files.push_back(*configHome + kRelative);
    } else if (const auto home = env("HOME"); home && !home->empty()) {
        files.push_back(*home + "/.config" + kRelative);
    }
    const auto configDirs = env("XDG_CONFIG_DIRS");
    const std::string dirs = configDirs && !configDirs->empty() ? *configDirs : "/etc/xdg";
    for (std::string_view dir : Split(dirs, ':')) {
        // An empty element would turn into a path directly under the root directory.
        if (!dir.empty()) files.push_back(std::string(dir) + kRelative);
    }
    return files;
}

DeviceMap LoadDeviceMap(EnvironmentLookup env) {
    DeviceMap map;
    const auto modules = env("KEL_USB_MODULES");
    const auto boards = env("KEL_USB_BOARDS");
    if (modules || boards) {
        map.source = "environment";
        if (modules) AddDeviceList(map, DeviceClass::Module, *modules, "KEL_USB_MODULES", 0);
        if (boards) AddDeviceList(map, DeviceClass::Board, *boards, "KEL_USB_BOARDS", 0);
        return map;
    }
    for (const std::string& file : DeviceMapFiles(env)) {
        if (const auto text = ReadFile(file)) {
            map.source = file;
            AddDeviceMapFile(map, *text, file);
            // The first file that can be read ends the search even if it yields no entry. Files
            // are not merged.
            return map;
        }
    }
    return map;
}

}  // namespace kel::platform::usb
