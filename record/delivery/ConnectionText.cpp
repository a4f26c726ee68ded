#include "ConnectionText.h"

#include "LibPq.h"


#include <cstring>

namespace zor::delivery {
namespace {

// libpq's own quoting for a value that is empty or holds blanks, quotes or backslashes.
std::string QuotedValue(const char* value) {
    const bool plain = *value != '\0' && std::strpbrk(value, " \t\n\r\f\v'\\") == nullptr;
    if (plain) return value;
    std::string quoted = "'";
    for (const char* c = value; *c != '\0'; ++c) {
        if (*c == '\'' || *c == '\\') quoted += '\\';
        quoted += *c;
    }
    return quoted + "'";
}

// libpq's messages may quote the text they failed on; a password must not reach the screen that way.
std::string FirstLine(const char* message) {
    std::string text = message ? message : "";
    if (const auto end = text.find('\n'); end != std::string::npos) text.resize(end);
    return text;
}

}  // namespace

ConnectionText ReadConnectionText(const std::string& conninfo) {
    ConnectionText text;
    std::string unloaded;
    const LibPq* pq = LoadLibPq(&unloaded);
    char* problem = nullptr;
    PQconninfoOption* options = pq != nullptr ? pq->PQconninfoParse(conninfo.c_str(), &problem) : nullptr;
    if (options == nullptr) {
        // The parser's reason quotes the word it stopped at, which may be part of a password.
        text.hasPassword = conninfo.find("password") != std::string::npos || conninfo.find('@') != std::string::npos;
        if (pq == nullptr) {
            text.problem = "the database client library cannot be loaded (" + unloaded + ")";
            return text;
        }
        text.problem = text.hasPassword ? std::string("it is not a connection string libpq understands")
                                        : (problem ? FirstLine(problem) : std::string("out of memory"));
        pq->PQfreemem(problem);
        return text;
    }
    text.understood = true;
    for (const PQconninfoOption* option = options; option->keyword != nullptr; ++option) {
        if (option->val == nullptr) continue;
        const bool secret = std::strcmp(option->keyword, "password") == 0;
        if (secret && *option->val != '\0') text.hasPassword = true;
        if (!text.shown.empty()) text.shown += ' ';
        text.shown += std::string(option->keyword) + '=' + (secret ? std::string("********") : QuotedValue(option->val));
    }
    pq->PQconninfoFree(options);
    return text;
}

}  // namespace zor::delivery
