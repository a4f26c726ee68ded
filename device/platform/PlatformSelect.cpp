#include "platform/Platform.h"

#include <cstdlib>
#include <string_view>

namespace kel::platform {
namespace {

Platform* g_testPlatform = nullptr;

std::unique_ptr<Platform> CreateFromEnvironment() {
    const char* backend = std::getenv("KEL_DEVICE_BACKEND");
    if (backend != nullptr && std::string_view(backend) == "sim") return CreateSimPlatform();
    return CreateUsbPlatform();
}

}  // namespace

Platform& ActivePlatform() {
    if (g_testPlatform != nullptr) return *g_testPlatform;
    // Created on first use, so a program can choose the backend in its environment before any device call.
    // Never destroyed: the module table's unload walk runs during static destruction and still needs it.
    static Platform* const platform = CreateFromEnvironment().release();
    return *platform;
}

Platform* SetPlatformForTesting(Platform* platform) {
    Platform* previous = g_testPlatform;
    g_testPlatform = platform;
    return previous;
}

}  // namespace kel::platform
