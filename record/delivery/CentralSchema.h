// The central database's tables, created and brought up to date by the program itself: benches, runs,
// run_outputs and points, with the schema's version in zor_schema.
#ifndef ZOR_RECORD_DELIVERY_CENTRALSCHEMA_H
#define ZOR_RECORD_DELIVERY_CENTRALSCHEMA_H

#include "DeliveryFailure.h"

namespace zor::delivery {

class PgSession;

inline constexpr int kCentralSchemaVersion = 1;

// Creates the tables when missing and upgrades older ones, in one transaction under a lock of its own, so
// benches starting at once take turns. A database set up by a newer program is refused (NewerSchema).
DeliveryFailure PrepareCentralSchema(PgSession& session);

}  // namespace zor::delivery

#endif  // ZOR_RECORD_DELIVERY_CENTRALSCHEMA_H
