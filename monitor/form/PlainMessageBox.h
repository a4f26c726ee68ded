// The program's message boxes. Their texts carry device texts, file names and system messages, so they
// are always shown as plain text (Qt would otherwise guess rich text and follow markup such as <img>).
#ifndef ZOR_MONITOR_PLAINMESSAGEBOX_H
#define ZOR_MONITOR_PLAINMESSAGEBOX_H

#include <QMessageBox>

namespace zor {

// Plain text, and wide enough that a window manager can show the whole title beside its buttons (a
// narrow box gets its title cut, as "入…" for "入力エラー").
void MakePlain(QMessageBox& box);

// Shows a modal box with MakePlain applied and returns the button chosen.
int ExecMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                   QMessageBox::StandardButtons buttons, QWidget* parent);

}  // namespace zor

#endif  // ZOR_MONITOR_PLAINMESSAGEBOX_H
