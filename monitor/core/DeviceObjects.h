// The two device controllers the application owns, and the run journal the measuring cycle feeds. The form reaches them through this, so it sees them
// appear after its first initialisation and can run in tests without an application object.
#ifndef ZOR_MONITOR_DEVICEOBJECTS_H
#define ZOR_MONITOR_DEVICEOBJECTS_H

#include <KelDeviceCtrl.h>

#include "PdaCtrlEx.h"
#include "RunLog.h"

namespace zor {

struct DeviceObjects {
    KelDeviceCtrl::CZorCtrl* m_pZorCtrl = nullptr;  // photomultiplier modules; null until start-up made it
    CPdaCtrlEx* m_pPdaCtrl = nullptr;               // acquisition-board ports; null until start-up made it
    RunLog* m_pRunLog = nullptr;                    // the run journal; null when there is none
};

}  // namespace zor

#endif  // ZOR_MONITOR_DEVICEOBJECTS_H
