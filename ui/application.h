#pragma once

#include <QIcon>
#include <QLocale>
#include <QString>

namespace rivuly {

// With no session bus address given, libdbus looks for the user's bus in
// $XDG_RUNTIME_DIR and, failing that, starts a bus of its own through
// dbus-launch, the first time Qt's accessibility bridge or platform theme
// asks for one. This points the program's libdbus at the user's bus alone,
// so that a running bus is used and none is started. Call before the
// application object.
void StartNoSessionBus();

// While one lives, Qt's messages are held back. When no platform can open
// the window, the program says so in one line, with how to get a display,
// and ends with status 1, where Qt would advise a reinstall and abort. At
// its end the held messages go out as usual. Made just before the
// application object, ended just after.
class PlatformCheck {
public:
    PlatformCheck();
    ~PlatformCheck();
    PlatformCheck(const PlatformCheck&) = delete;
    PlatformCheck& operator=(const PlatformCheck&) = delete;
};

// Why Qt's platform plugin opened no window.
enum class PlatformFault {
    kNoDisplay,    // it started, and found no display to open one on
    kNotInstalled, // Qt found no plugin of that name
    kNotStarted    // found, but it did not start (a library missing, say)
};

// The line PlatformCheck prints when Qt's platform `plugin` opened no
// window; `plugin` is empty where Qt named none.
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
