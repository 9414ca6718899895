#include <QApplication>

#include <langinfo.h>

#include <clocale>
#include <cstring>

#include "ui/application.h"
#include "ui/form1.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Qt hands the window system its texts as UTF-8. Under a locale of
    // another character set (the C locale of an empty environment) Xlib
    // would take those bytes for Latin-1 and garble the title it sets, so
    // the character type follows Qt's; nothing else of the locale changes.
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
    rivuly::SetUpApplication();
    rivuly::Form1 window;
    window.show();
    return QApplication::exec();
}
