// The measuring core over the program's device objects: the adapters, the channel reader and the cycle,
// as the form and the headless tools use them. In the form the objects appear only after its first
// initialisation, so the form makes this when a handler first needs a device.
#ifndef ZOR_MONITOR_MEASURINGDEVICES_H
#define ZOR_MONITOR_MEASURINGDEVICES_H

#include "AcquisitionCycle.h"
#include "AcquisitionLibraryDevices.h"
#include "AcquisitionReader.h"
#include "Detection.h"
#include "DeviceObjects.h"
#include "MonitorState.h"
#include "TestZorDoc.h"

namespace zor {

struct MeasuringDevices {
    MeasuringDevices(const DeviceObjects& objects, MonitorState& state, CTestZorDoc& doc)
        : made(objects),
          modules(*objects.m_pZorCtrl, &gate),
          boards(*objects.m_pPdaCtrl, &gate),
          reader(modules, boards, BoardDisplayOf(*objects.m_pPdaCtrl)),
          cycle(state, doc, reader) {
        // A record says what its modules measured with: the voltages Start reads from them, not the
        // record's own (0.5 V until the operator sets one), which a saved file would otherwise claim.
        cycle.SetRecordReadVoltages(true);
    }

    bool MadeFor(const DeviceObjects& objects) const {
        return made.m_pZorCtrl == objects.m_pZorCtrl && made.m_pPdaCtrl == objects.m_pPdaCtrl;
    }

    const DeviceObjects made;  // the objects these adapters refer to
    ExchangeGate gate;         // closed when the program ends: the jobs in flight end after their exchange
    LibraryModules modules;
    LibraryBoards boards;
    ChannelReader reader;
    AcquisitionCycle cycle;
};

}  // namespace zor

#endif  // ZOR_MONITOR_MEASURINGDEVICES_H
