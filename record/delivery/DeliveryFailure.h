// Why a delivery to the central database failed, in the operator's words: the server cannot be reached,
// it refused the login, the user lacks the rights, its disk is full, the connection was lost.
#ifndef ZOR_RECORD_DELIVERY_DELIVERYFAILURE_H
#define ZOR_RECORD_DELIVERY_DELIVERYFAILURE_H

#include <string>

namespace zor::delivery {

enum class FailureKind {
    None,
    BadConnectionString,  // libpq does not understand it
    Unreachable,          // no server there (down, wrong host or socket, a network that drops it)
    LoginRefused,         // authentication refused, no password found, no such user or database
    NoRights,             // the user may not create the tables or write them
    ServerFull,           // the server's disk is full
    ConnectionLost,       // the server went away during the delivery
    NewerSchema,          // a newer program set up the database
    Journal,              // the run journal could not be read or marked
    Server,               // any other refusal of the server
    NoClientLibrary,      // libpq cannot be loaded
};

struct DeliveryFailure {
    FailureKind kind = FailureKind::None;
    std::string detail;  // the server's or libpq's first line, or the journal's reason

    explicit operator bool() const { return kind != FailureKind::None; }
    // "the database server cannot be reached (connection to server ... failed: Connection refused)".
    std::string Sentence() const;
};

// A failed connection attempt, from libpq's message (the server sends no SQLSTATE before the login is
// complete). needsPassword: the server asked for a password and none was found.
DeliveryFailure ConnectionFailure(const std::string& message, bool needsPassword);
// A failed command, from its SQLSTATE (may be empty) and message; connectionBad: the connection is gone.
DeliveryFailure CommandFailure(const std::string& sqlState, const std::string& message, bool connectionBad);

}  // namespace zor::delivery

#endif  // ZOR_RECORD_DELIVERY_DELIVERYFAILURE_H
