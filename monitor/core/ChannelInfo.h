// The texts a click on an output label shows: who the channel's device is. Module texts pass through as
// the device sent them; the board text is UTF-8, its serial converted from Latin-1 byte for byte.
#ifndef ZOR_MONITOR_CHANNELINFO_H
#define ZOR_MONITOR_CHANNELINFO_H

#include <cstddef>
#include <string>

#include "AcquisitionDevices.h"

namespace zor {

inline constexpr int kModuleTextCapacity = 17;
inline constexpr int kBoardSerialBytes = 32;
inline constexpr int kBoardSerialShown = 31;

// Each query clears its buffer first, so a query that fails gives an empty text.
std::string GetModuleNameText(ModuleAccess& modules, int index);
std::string GetModuleVersionText(ModuleAccess& modules, int index);
std::string GetModuleSensorText(ModuleAccess& modules, int index);
std::string GetModuleSerialText(ModuleAccess& modules, int index);

// "name version sensor serial"; the device is asked serial, sensor, version, name in that order.
std::string ModuleInfoText(ModuleAccess& modules, int index);

// "%d.%d.%d" of bits 31-20, 19-8 and 7-0.
std::string FirmwareVersionText(unsigned int version);

// Each byte as the character of the same number (Latin-1), in UTF-8: how device texts are shown.
std::string Latin1ToUtf8(const char* bytes, std::size_t count);

// The board's serial as the information text shows it, in UTF-8 (see below).
std::string GetBoardSerialText(BoardAccess& boards, int port);

// The serial in quotes (up to its first NUL, at most 31 bytes, as read even when the read failed), then
// the firmware version and a line break; a failed firmware read shows 0.0.0.
std::string GetBoardInfoText(BoardAccess& boards, int port);

}  // namespace zor

#endif  // ZOR_MONITOR_CHANNELINFO_H
