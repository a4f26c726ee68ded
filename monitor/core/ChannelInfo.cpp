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

std::string GetBoardInfoText(BoardAccess& boards, int port) {
    // What a failed read may have left in the buffers is not shown: an empty serial, version 0.0.0.
    char serial[kBoardSerialBytes] = {};
    if (boards.GetSerial(port, serial) != Status_Success) std::memset(serial, 0, sizeof serial);
    unsigned int version = 0;
    if (boards.GetFirmwareVersion(port, &version) != Status_Success) version = 0;

    std::string text = kSerialFormatHead;
    text.append(serial, strnlen(serial, kBoardSerialShown));
    text += kSerialFormatTail;
    text += kFirmwareFormatHead;
    text += FirmwareVersionText(version);
    text += kFirmwareFormatTail;
    return text;
}

}  // namespace zor
