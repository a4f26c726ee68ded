// The bench behind a zor_bench handle: the device library's two objects, the adapters and the channel
// reader of the monitor's core, and the channels that detection found, as zor-cli has them.
#ifndef ZOR_CAPI_BENCH_H
#define ZOR_CAPI_BENCH_H

#include <mutex>

#include <KelDeviceCtrl.h>

#include "AcquisitionLibraryDevices.h"
#include "AcquisitionReader.h"
#include "Boundary.h"
#include "Detection.h"
#include "MonitorState.h"
#include "PdaCtrlEx.h"

struct zor_bench {
    // Calls on the bench come one at a time, from whichever thread.
    std::mutex mutex;
    zor::MonitorState state;
    zor::DetectionResult detected;
    KelDeviceCtrl::CZorCtrl zor;
    CPdaCtrlEx pda;
    zor::LibraryModules modules{zor};
    zor::LibraryBoards boards{pda};
    zor::ChannelReader reader{modules, boards, zor::BoardDisplayOf(pda)};
    // The session that owns the devices now; null when the caller may use them.
    zor_session* session = nullptr;
};

namespace zor::capi {

// Runs body(bench) with the bench's lock held, when the bench is there and no session owns its devices.
template <typename Body>
int WithBench(zor_bench* bench, Body&& body) noexcept {
    return Guarded([&]() -> int {
        if (bench == nullptr) return Fail(ZOR_E_NULL_ARGUMENT, "the bench handle is null");
        const std::lock_guard lock(bench->mutex);
        if (bench->session != nullptr) return Fail(ZOR_E_BUSY);
        return body(*bench);
    });
}

}  // namespace zor::capi

#endif  // ZOR_CAPI_BENCH_H
