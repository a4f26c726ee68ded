// The system's reason for a failed file operation, in the operator's language: the reasons a save or an
// export meets in practice carry their own translation; any other is the system's own text.
#ifndef ZOR_RECORD_SYSTEMERRORTEXT_H
#define ZOR_RECORD_SYSTEMERRORTEXT_H

#include <QString>

#include <system_error>

namespace zor {

// Empty for an empty error.
QString SystemErrorText(const std::error_code& error);

// text, then the reason on a line of its own when there is one.
QString WithSystemReason(const QString& text, const std::error_code& error);

}  // namespace zor

#endif  // ZOR_RECORD_SYSTEMERRORTEXT_H
