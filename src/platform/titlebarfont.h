#pragma once
// The font the window manager draws title bars in, at the resolution the screen really has.
// Each window manager keeps its own setting (openbox its rc.xml, xfwm4 its xfconf channel,
// metacity the desktop's window preferences, kwin_x11 KDE's globals); its size is in points,
// which the window manager turns into pixels at the X server's resolution (Xft.dpi where the
// desktop sets it, else the screen's own size), not at the 96 that Qt assumes.
#include <QFont>
#include <QString>

namespace Platform
{
// The window manager running on the display, by the name it gives itself ("Openbox", "Xfwm4",
// "Metacity", "KWin"); empty without one (or without X11).
QString windowManagerName();
// Dots per inch as the X server gives them (96 without X11).
double screenDpi();
// The title bar font of the running window manager, sized in pixels at screenDpi(). Without a
// known window manager, openbox's default (sans, bold, 8 points).
QFont titleBarFont();
// The title font's size in pixels at screenDpi(), unrounded: what the window manager lays its
// titles out at (Qt rounds a font's pixels to whole ones).
double titleBarPixelSize();

// For tests and the reader above: a font description in the desktop's form ("Sans Bold 9",
// "Cantarell Bold 11") or KDE's ("Noto Sans,10,-1,5,75,0,0,0,0,0"); pointSize receives its
// size in points (0 when it gives none).
QFont fontFromDescription(const QString &description, double *pointSize);
} // namespace Platform
