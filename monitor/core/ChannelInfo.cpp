#include "ChannelInfo.h"

#include <cstring>

namespace zor {
namespace {

using ModuleTextQuery = long (ModuleAccess::*)(int, char*, int);

std::string ModuleText(ModuleAccess& modules, ModuleTextQuery query, int index) {
    char text[kModuleTextCapacity] = {};
    (modules.*query)(index, text, kModuleTextCapacity);
    return std::string(text, strnlen(text, kModuleTextCapacity));
}

// The program's own format strings, the same in every language.
constexpr char kSerialFormatHead[] = "シリアル: \"";
constexpr char kSerialFormatTail[] = "\", ";
constexpr char kFirmwareFormatHead[] = "ファームウェア: ";
constexpr char kFirmwareFormatTail[] = "\n";

}  // namespace

// Each byte is the character of the same number (Latin-1), written as UTF-8: the C library's conversion
// of the original program, in the classic locale, maps bytes so, and a device text is no UTF-8 anyway.
std::string Latin1ToUtf8(const char* bytes, std::size_t count) {
    std::string text;
    text.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x80) {
            text += static_cast<char>(byte);
        } else {
            text += static_cast<char>(0xC0 | (byte >> 6));
            text += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return text;
}

std::string GetModuleNameText(ModuleAccess& modules, int index) {
    return ModuleText(modules, &ModuleAccess::GetZorName, index);
}
std::string GetModuleVersionText(ModuleAccess& modules, int index) {
    return ModuleText(modules, &ModuleAccess::GetZorVer, index);
}
std::string GetModuleSensorText(ModuleAccess& modules, int index) {
    return ModuleText(modules, &ModuleAccess::GetZorSensor, index);
}
std::string GetModuleSerialText(ModuleAccess& modules, int index) {
    return ModuleText(modules, &ModuleAccess::GetZorSerial, index);
}

std::string ModuleInfoText(ModuleAccess& modules, int index) {
    const std::string serial = GetModuleSerialText(modules, index);
    const std::string sensor = GetModuleSensorText(modules, index);
    const std::string version = GetModuleVersionText(modules, index);
    const std::string name = GetModuleNameText(modules, index);
    return name + ' ' + version + ' ' + sensor + ' ' + serial;
}

std::string FirmwareVersionText(unsigned int version) {
    return std::to_string(version >> 20) + '.' + std::to_string((version >> 8) & 0xFFF) + '.' +
           std::to_string(version & 0xFF);
}

std::string GetBoardSerialText(BoardAccess& boards, int port) {
    // The serial shows whatever the read left in the cleared field, also when it failed: a blank serial
    // (0xFF bytes, which the library reports as invalid) shows as "ÿÿÿ…".
    char serial[kBoardSerialBytes] = {};
    boards.GetSerial(port, serial);
    return Latin1ToUtf8(serial, strnlen(serial, kBoardSerialShown));
}

std::string GetBoardInfoText(BoardAccess& boards, int port) {
    // A failed version shows 0.0.0.
    const std::string serial = GetBoardSerialText(boards, port);
    unsigned int version = 0;
    if (boards.GetFirmwareVersion(port, &version) != Status_Success) version = 0;

    std::string text = kSerialFormatHead;
    text += serial;
    text += kSerialFormatTail;
    text += kFirmwareFormatHead;
    text += FirmwareVersionText(version);
    text += kFirmwareFormatTail;
    return text;
}

}  // namespace zor
