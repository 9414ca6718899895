#pragma once

#include <QIcon>
#include <QLocale>

namespace rivuly {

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
