// The classes hold no state, so construction, destruction and assignment do nothing, and each pair of
// classes shares one routine. The constructors and destructors are written identically in this one unit
// and identical-code folding (GCC's -fipa-icf, MSVC's /OPT:ICF) gives each pair one body. The compiler
// will not fold the assignments, whose result types differ, so on ELF the board class's assignment is
// bound to the module class's routine by name.
#include <KelDeviceCtrl.h>

namespace KelDeviceCtrl {

CZorCtrl::CZorCtrl() = default;
CPdaCtrl::CPdaCtrl() = default;

CZorCtrl::~CZorCtrl() = default;
CPdaCtrl::~CPdaCtrl() = default;

CZorCtrl& CZorCtrl::operator=(const CZorCtrl&) { return *this; }

#if defined(__GNUC__) && defined(__ELF__)
// KelDeviceCtrl::CPdaCtrl::operator=(const CPdaCtrl&) is KelDeviceCtrl::CZorCtrl::operator=(const CZorCtrl&).
asm(".globl _ZN13KelDeviceCtrl8CPdaCtrlaSERKS0_\n"
    ".type _ZN13KelDeviceCtrl8CPdaCtrlaSERKS0_, @function\n"
    ".set _ZN13KelDeviceCtrl8CPdaCtrlaSERKS0_, _ZN13KelDeviceCtrl8CZorCtrlaSERKS0_\n");
#else
CPdaCtrl& CPdaCtrl::operator=(const CPdaCtrl&) { return *this; }
#endif

}  // namespace KelDeviceCtrl
