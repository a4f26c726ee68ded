/* The C tests' checks: each failed one prints where and what, with the library's own status and message
   for a call, and counts; the program's exit status says whether any failed. */
#ifndef ZOR_TESTS_CAPICHECK_H
#define ZOR_TESTS_CAPICHECK_H

#include <stdio.h>

#include "zor.h"

/* Counts failed checks for the program's exit status. Being static, it is separate in each source
   file that includes this header, so main sees only its own file's failures. */
static int g_failures = 0;

/* A failed check does not leave the function, so code that depends on the condition needs its own
   guard. The do-while makes the macro a single statement that takes a semicolon, even in an
   unbraced if. */
#define CHECK(condition)                                                                  \
    do {                                                                                  \
        if (!(condition)) {                                                               \
            fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition);       \
            ++g_failures;                                                                 \
        }                                                                                 \
    } while (0)

/* The call runs exactly once, its status kept for both the comparison and the report. The message
   is fetched before any other library call, and its buffer starts as an empty string. */
#define CHECK_STATUS(call, expected)                                                      \
    do {                                                                                  \
        const int status_ = (call);                                                       \
        if (status_ != (expected)) {                                                      \
            char message_[256] = "";                                                      \
            zor_last_error_message(message_, sizeof message_);                            \
            fprintf(stderr, "%s:%d: %s gave %s (%s), expected %s\n", __FILE__, __LINE__, \
                    #call, zor_status_name(status_), message_, zor_status_name(expected)); \
            ++g_failures;                                                                 \
        }                                                                                 \
    } while (0)

#define CHECK_OK(call) CHECK_STATUS(call, ZOR_OK)

#endif
