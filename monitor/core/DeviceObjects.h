// The two device controllers the application owns. The form reaches them through this, so it sees them
// appear after its first initialisation and can run in tests without an application object.
#ifndef ZOR_MONITOR_DEVICEOBJECTS_H
#define ZOR_MONITOR_DEVICEOBJECTS_H

#include <KelDeviceCtrl.h>

#include "PdaCtrlEx.h"

namespace zor {

struct DeviceObjects {
    KelDeviceCtrl::CZorCtrl* m_pZorCtrl = nullptr;  // photomultiplier modules; null until start-up made it
    CPdaCtrlEx* m_pPdaCtrl = nullptr;               // acquisition-board ports; null until start-up made it
};

}  // namespace zor

#endif  // ZOR_MONITOR_DEVICEOBJECTS_H
