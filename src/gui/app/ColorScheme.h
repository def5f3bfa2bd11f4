#pragma once

#include <QDBusConnection>
#include <QPalette>
#include <QString>

namespace quorvel {

// Which colours the program draws with: the desktop's, or a light or dark palette forced by the
// environment variable QUORVEL_COLOR_SCHEME ("light" or "dark"), for screenshots and tests.
enum class ColorScheme
{
    Desktop,
    Light,
    Dark,
};

// "light" and "dark" (in any case) name a forced scheme; anything else follows the desktop.
ColorScheme colorSchemeFromName(const QString &name);
ColorScheme colorSchemeFromEnvironment();

// The desktop's light or dark preference as the XDG desktop portal on this D-Bus connection tells it
// (org.freedesktop.appearance color-scheme: 1 dark, 2 light). Desktop when it has no preference, or
// no portal answers within a short wait.
ColorScheme portalColorScheme(const QDBusConnection &bus);

// The dark palette of the Fusion style, used when the scheme is forced to dark.
QPalette darkPalette();

// True when the palette draws light text on a dark window.
bool isDarkPalette(const QPalette &palette);

// The Fusion style for every window, with the desktop's palette (which follows its light or dark
// setting) or the forced one. Where the platform's palette is light but the desktop portal on the
// session bus prefers dark (GNOME with this Qt), the dark palette is used. Called once the
// application object exists, before any window.
void applyColorScheme(ColorScheme scheme);

} // namespace quorvel
