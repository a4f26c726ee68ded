// A libpq connection string as the operator gives it (key=value pairs or a postgresql:// URI): whether
// libpq understands it, whether it holds a password, and the text that may be shown of it.
#ifndef ZOR_RECORD_DELIVERY_CONNECTIONTEXT_H
#define ZOR_RECORD_DELIVERY_CONNECTIONTEXT_H

#include <string>

namespace zor::delivery {

struct ConnectionText {
    bool understood = false;  // libpq parsed it
    std::string problem;      // libpq's reason when it did not
    bool hasPassword = false;
    std::string shown;        // key=value pairs, a password as ********: safe for any message or log
};

ConnectionText ReadConnectionText(const std::string& conninfo);

}  // namespace zor::delivery

#endif  // ZOR_RECORD_DELIVERY_CONNECTIONTEXT_H
