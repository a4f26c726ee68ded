// The program's icon, embedded in the executable: the main window, the About box and every dialog show it.
#ifndef ZOR_APP_PROGRAMICON_H
#define ZOR_APP_PROGRAMICON_H

#include <QIcon>

namespace zor {

inline constexpr char kProgramIconPath[] = ":/zor/zor.svg";

// Drawn by Qt's SVG icon engine (Debian: libqt6svg6); without the engine the icon comes out empty.
inline QIcon ProgramIcon() { return QIcon(QString::fromLatin1(kProgramIconPath)); }

}  // namespace zor

#endif  // ZOR_APP_PROGRAMICON_H
