/*
 * Turns an error code into operator text by a linear search of a fixed errno table, falling back
 * on the code's own message. The table holds untranslated English, and translation happens at each
 * lookup, so the text follows the translators installed at that moment.
 */
#include "SystemErrorText.h"

#include <QCoreApplication>

#include <cerrno>

namespace zor {
namespace {

struct Reason {
    int number;
    const char* text;  // the C library's English wording, so English boxes read as the system does
};

// QT_TRANSLATE_NOOP only marks a literal for extraction; its context must stay equal to the one
// passed to translate() below, or the lookup misses and the English shows.
constexpr Reason kReasons[] = {
    {ENOSPC, QT_TRANSLATE_NOOP("SystemError", "No space left on device")},
    {EDQUOT, QT_TRANSLATE_NOOP("SystemError", "Disk quota exceeded")},
    {EACCES, QT_TRANSLATE_NOOP("SystemError", "Permission denied")},
    {EPERM, QT_TRANSLATE_NOOP("SystemError", "Operation not permitted")},
    {EROFS, QT_TRANSLATE_NOOP("SystemError", "Read-only file system")},
    {EIO, QT_TRANSLATE_NOOP("SystemError", "Input/output error")},
    {ENOENT, QT_TRANSLATE_NOOP("SystemError", "No such file or directory")},
    {ENOTDIR, QT_TRANSLATE_NOOP("SystemError", "Not a directory")},
    {EISDIR, QT_TRANSLATE_NOOP("SystemError", "Is a directory")},
    {ENAMETOOLONG, QT_TRANSLATE_NOOP("SystemError", "File name too long")},
    {EFBIG, QT_TRANSLATE_NOOP("SystemError", "File too large")},
    {EBUSY, QT_TRANSLATE_NOOP("SystemError", "Device or resource busy")},
    {ETXTBSY, QT_TRANSLATE_NOOP("SystemError", "Text file busy")},
    {EMFILE, QT_TRANSLATE_NOOP("SystemError", "Too many open files")},
    {ENOMEM, QT_TRANSLATE_NOOP("SystemError", "Cannot allocate memory")},
    {ELOOP, QT_TRANSLATE_NOOP("SystemError", "Too many levels of symbolic links")},
    // What opening a named pipe without a reader, or a device that is not there, gives.
    {ENXIO, QT_TRANSLATE_NOOP("SystemError", "No program reads from this pipe, or the device is not there")},
};

}  // namespace

QString SystemErrorText(const std::error_code& error) {
    if (!error) return {};
    // Errno numbers mean the same in both categories on Linux; SafeFile reports in the generic
    // one. Another category may reuse a number for something else, so it skips the table.
    if (error.category() == std::generic_category() || error.category() == std::system_category()) {
        for (const Reason& reason : kReasons) {
            if (reason.number == error.value()) return QCoreApplication::translate("SystemError", reason.text);
        }
    }
    // The message arrives as bytes in the locale's encoding, hence the local decoding.
    return QString::fromLocal8Bit(error.message());
}

QString WithSystemReason(const QString& text, const std::error_code& error) {
    const QString reason = SystemErrorText(error);
    // With no error the text comes back unchanged, without a trailing line break.
    return reason.isEmpty() ? text : text + QLatin1Char('\n') + reason;
}

}  // namespace zor
