/*
 * Turns the error texts and codes of libpq and the server into a FailureKind with one line of
 * detail. A failed connection attempt is sorted by phrases in its message, a failed command by its
 * SQLSTATE first and its text second. Both shorten the message with OneLine before matching, so
 * phrases on later lines have no influence. Sentence puts the result into words only when asked,
 * so the kind itself stays independent of the language.
 */
#include "DeliveryFailure.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <cctype>

namespace zor::delivery {
namespace {

// libpq's messages run over lines ("connection to server ... failed: FATAL:  password authentication
// failed for user ...", then hints); the first says it, with runs of blanks made one.
std::string OneLine(const std::string& message) {
    // Newlines before the first text are skipped, and the next one ends the line: "\nFATAL:  x
    // \nhint" becomes "FATAL: x".
    std::string line;
    for (const char c : message) {
        if (c == '\n') {
            if (!line.empty()) break;
            continue;
        }
        const bool blank = std::isspace(static_cast<unsigned char>(c)) != 0;
        if (blank && (line.empty() || line.back() == ' ')) continue;
        line += blank ? ' ' : c;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

// Only the message is lowered, so words must be given in lower case.
bool Says(const std::string& message, const char* words) {
    std::string lower = message;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.find(words) != std::string::npos;
}

// Codes are compared from their start, so a two-character prefix takes in its whole class: "08006"
// matches "08". An entry for a single code must stand before one for its class, as the first match
// wins.
struct StateKind {
    const char* prefix;  // an SQLSTATE or its class
    FailureKind kind;
};

// PostgreSQL's error codes, most specific first.
constexpr std::array<StateKind, 8> kStateKinds{{
    {"42501", FailureKind::NoRights},      // insufficient_privilege
    {"53100", FailureKind::ServerFull},    // disk_full
    {"57P01", FailureKind::ConnectionLost},  // admin_shutdown
    {"57P02", FailureKind::ConnectionLost},  // crash_shutdown
    {"57P03", FailureKind::Unreachable},   // cannot_connect_now (starting up, shutting down)
    {"08", FailureKind::ConnectionLost},   // connection_exception
    {"28", FailureKind::LoginRefused},     // invalid_authorization_specification
    {"3D", FailureKind::LoginRefused},     // invalid_catalog_name: no such database
}};

}  // namespace

// In the operator's language: the sentence goes to the status bar and to zor-cli's lines as it is.
std::string DeliveryFailure::Sentence() const {
    // The English text is the lookup key in the "Delivery" context, so rewording a sentence below
    // loses its translation until the catalogue follows. The detail is appended untranslated.
    const auto said = [this](const char* text) {
        const std::string sentence = QCoreApplication::translate("Delivery", text).toStdString();
        return detail.empty() ? sentence : sentence + " (" + detail + ")";
    };
    switch (kind) {
    case FailureKind::None: return {};
    case FailureKind::BadConnectionString: return said("the database's connection string is not understood");
    case FailureKind::Unreachable: return said("the database server cannot be reached");
    case FailureKind::LoginRefused: return said("the database server refused the login");
    case FailureKind::NoRights: return said("the database user lacks the rights to create or write the tables");
    case FailureKind::ServerFull: return said("the database server's disk is full");
    case FailureKind::ConnectionLost: return said("the connection to the database server was lost");
    case FailureKind::NewerSchema: return said("the database was set up by a newer version of the program");
    case FailureKind::Journal: return said("the run journal cannot be read or marked");
    case FailureKind::Server: return said("the database server refused the delivery");
    case FailureKind::NoClientLibrary: return said("the database client library (libpq) cannot be loaded");
    }
    return {};
}

// The login phrases are tried before the rights and disk ones, so a message holding both kinds is
// LoginRefused. A missing database ("does not exist") lands there too, as 3D does for commands.
// Whatever matches nothing counts as Unreachable.
DeliveryFailure ConnectionFailure(const std::string& message, bool needsPassword) {
    const std::string line = OneLine(message);
    if (needsPassword) {
        return {FailureKind::LoginRefused, "no password for this user in ~/.pgpass or PGPASSWORD: " + line};
    }
    for (const char* words : {"authentication failed", "no password supplied", "pg_hba.conf", "does not exist",
                              "authentication", "certificate"}) {
        if (Says(line, words)) return {FailureKind::LoginRefused, line};
    }
    if (Says(line, "permission denied")) return {FailureKind::NoRights, line};
    if (Says(line, "no space left")) return {FailureKind::ServerFull, line};
    return {FailureKind::Unreachable, line};
}

DeliveryFailure CommandFailure(const std::string& sqlState, const std::string& message, bool connectionBad) {
    const std::string line = OneLine(message);
    // The code outranks connectionBad: 57P03 gives Unreachable even when the connection is gone. A
    // code outside the table, such as 42P01, falls through to the checks below and ends as Server
    // if the connection still stands.
    for (const StateKind& state : kStateKinds) {
        if (!sqlState.empty() && sqlState.rfind(state.prefix, 0) == 0) return {state.kind, line};
    }
    if (Says(line, "no space left")) return {FailureKind::ServerFull, line};
    // An error without an SQLSTATE is taken as a lost connection, even when connectionBad is
    // false.
    if (connectionBad || sqlState.empty()) return {FailureKind::ConnectionLost, line};
    return {FailureKind::Server, line};
}

}  // namespace zor::delivery
