// libpq, loaded when a database is first used rather than when the program starts: it brings some twenty
// libraries of its own (TLS, Kerberos, LDAP), whose loading cost Zor's start-up about a third of its time on
// every bench, with a database or without. The table holds the functions the delivery calls.
#ifndef ZOR_RECORD_DELIVERY_LIBPQ_H
#define ZOR_RECORD_DELIVERY_LIBPQ_H

#include <libpq-fe.h>

#include <string>

namespace zor::delivery {

struct LibPq {
#define ZOR_LIBPQ_FUNCTION(name) decltype(&::name) name = nullptr;
#define ZOR_LIBPQ_FUNCTIONS(F)                                                                                   \
    F(PQclear) F(PQconnectdbParams) F(PQconnectionNeedsPassword) F(PQconninfoFree) F(PQconninfoParse)            \
    F(PQerrorMessage) F(PQexec) F(PQexecParams) F(PQfinish) F(PQfreemem) F(PQgetisnull) F(PQgetlength)           \
    F(PQgetResult) F(PQgetvalue) F(PQnfields) F(PQntuples) F(PQputCopyData) F(PQputCopyEnd) F(PQresultErrorField) \
    F(PQresultErrorMessage) F(PQresultStatus) F(PQsetNoticeProcessor) F(PQstatus)
    ZOR_LIBPQ_FUNCTIONS(ZOR_LIBPQ_FUNCTION)
#undef ZOR_LIBPQ_FUNCTION
};

// The functions, loaded at the first call from any thread; null when libpq cannot be loaded, with the
// reason in *error (may be null).
const LibPq* LoadLibPq(std::string* error);

// The functions once LoadLibPq has given them: every libpq object the program holds was made through them.
const LibPq& Pq();

}  // namespace zor::delivery

#endif  // ZOR_RECORD_DELIVERY_LIBPQ_H
