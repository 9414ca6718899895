#pragma once

#include <QIcon>
#include <QLocale>
#include <QString>

#include "ui/platform_check.h"

namespace rivuly {

// With no session bus address given, libdbus looks for the user's bus in
// $XDG_RUNTIME_DIR and, failing that, starts a bus of its own through
// dbus-launch, the first time Qt's accessibility bridge or platform theme
// asks for one. This points the program's libdbus at the user's bus alone,
// so that a running bus is used and none is started. Call before the
// application object.
void StartNoSessionBus();

// The window's line for PlatformCheck: why Qt's platform `plugin` opened no
// window (`plugin` empty where Qt named none), and how to get a display.
QString NoPlatformMessage(const QString& plugin, PlatformFault fault);

// Gives the application its name ("rivuly"), display name ("Ривулы"),
// version, desktop entry and icon, and the language of the system's locale.
// Call once the application object exists.
void SetUpApplication();

// The window's own texts (tooltips, accessible names, refusals) are written
// in Russian; for any other language the English translation built into the
// program is installed. Texts made afterwards follow; the captions are never
// translated. Returns whether the translation is in use.
bool UseLanguageOf(const QLocale& locale);

// The tap icon at every size the program carries: 16 and 32 px from the icon
// file, and the larger desktop sizes.
QIcon TapIcon();

} // namespace rivuly
