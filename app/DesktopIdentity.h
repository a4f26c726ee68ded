// How the desktop ties the program's windows to its entry, whatever name the program was started by: on
// Wayland by the app id, which names the desktop entry (org.zor.Zor.desktop); on X11 by the window class,
// which the entry gives as StartupWMClass. Both are set before the first window is created.
#ifndef ZOR_APP_DESKTOPIDENTITY_H
#define ZOR_APP_DESKTOPIDENTITY_H

#include <QCoreApplication>
#include <QGuiApplication>

namespace zor {

inline constexpr char kDesktopFileName[] = "org.zor.Zor";
inline constexpr char kWindowClass[] = "Zor";

// Qt names the X11 window class after the application name.
inline void ApplyDesktopIdentity() {
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopFileName));
    QCoreApplication::setApplicationName(QString::fromLatin1(kWindowClass));
}

}  // namespace zor

#endif  // ZOR_APP_DESKTOPIDENTITY_H
