#include <QApplication>

#include "ui/form1.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/tap.ico")));
    QApplication::setDesktopFileName(QStringLiteral("rivuly"));
    rivuly::Form1 window;
    window.show();
    return QApplication::exec();
}
