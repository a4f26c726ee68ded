// The program's icon, embedded in the executable: the main window, the About box and every dialog show it.
#ifndef ZOR_APP_PROGRAMICON_H
#define ZOR_APP_PROGRAMICON_H

#include <QIcon>

namespace zor {

inline constexpr char kProgramIconPath[] = ":/zor/zor.svg";

// Drawn from the SVG when a window first asks for a size of it. Not through Qt's SVG icon engine, which is
// a plugin: finding and loading it cost every start a millisecond, and drawing the icon needs only QtSvg.
QIcon ProgramIcon();

}  // namespace zor

#endif  // ZOR_APP_PROGRAMICON_H
