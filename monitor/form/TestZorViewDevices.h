// The form reaches the devices through the core's bundle of adapters, reader and cycle.
#ifndef ZOR_MONITOR_TESTZORVIEWDEVICES_H
#define ZOR_MONITOR_TESTZORVIEWDEVICES_H

#include "MeasuringDevices.h"

namespace zor {
using FormDevices = MeasuringDevices;
}

#endif  // ZOR_MONITOR_TESTZORVIEWDEVICES_H
