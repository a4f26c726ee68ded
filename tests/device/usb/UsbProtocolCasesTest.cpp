#include "UsbTestBench.h"
