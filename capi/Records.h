// What the records and journal groups share: a record file's status as the C interface's, and the
// record's settings in C form.
#ifndef ZOR_CAPI_RECORDS_H
#define ZOR_CAPI_RECORDS_H

#include <system_error>

#include "RecordFile.h"
#include "zor.h"

namespace zor::capi {

int RecordStatus(RecordFileStatus status, const char* path, const std::error_code& reason);
zor_record_settings ToC(const RecordFileSettings& settings);

}  // namespace zor::capi

#endif  // ZOR_CAPI_RECORDS_H
