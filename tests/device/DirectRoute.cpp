// The fake is the library's backend itself.
#include "FakeRoute.h"

namespace kel::test {
namespace {

class DirectRoute final : public FakeRoute {
public:
    explicit DirectRoute(FakePlatform& fake) : scope_(fake) {}

private:
    ScopedPlatform scope_;
};

}  // namespace

std::unique_ptr<FakeRoute> RouteTo(FakePlatform& fake) { return std::make_unique<DirectRoute>(fake); }

}  // namespace kel::test
