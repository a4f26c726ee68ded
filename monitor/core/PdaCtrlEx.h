// The program's board object: the library's board controller plus per-port display state that the board
// reading leaves behind for the output labels.
#ifndef ZOR_MONITOR_PDACTRLEX_H
#define ZOR_MONITOR_PDACTRLEX_H

#include <KelDeviceCtrl.h>

class CPdaCtrlEx : public KelDeviceCtrl::CPdaCtrl {
public:
    static constexpr int kPorts = 8;
    // A port's reading is shown in nanoamperes; the factor is set by every non-empty queue read and
    // starts at the same value so that a display before the first read is already right.
    static constexpr double kDefaultDisplayFactor = 1000.0;

    CPdaCtrlEx() {
        for (int port = 0; port < kPorts; ++port) {
            m_bQueueFlagA[port] = false;
            m_bQueueFlagB[port] = false;
            m_dDisplayFactor[port] = kDefaultDisplayFactor;
        }
    }

    bool m_bQueueFlagA[kPorts];       // the last queue read saw status bit 0x20
    bool m_bQueueFlagB[kPorts];       // the last queue read saw status bit 0x40
    double m_dDisplayFactor[kPorts];  // reading × factor = displayed nanoamperes
};

#endif  // ZOR_MONITOR_PDACTRLEX_H
