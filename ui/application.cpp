#include "application.h"

#include <QApplication>
#include <QTranslator>

namespace rivuly {

void SetUpApplication() {
    QApplication::setApplicationName(QStringLiteral("rivuly"));
    // The same as the window's caption, so the window system shows the
    // caption alone.
    QApplication::setApplicationDisplayName(QStringLiteral("Ривулы"));
    QApplication::setApplicationVersion(QStringLiteral(RIVULY_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("rivuly"));
    QApplication::setWindowIcon(TapIcon());
    UseLanguageOf(QLocale::system());
}

bool UseLanguageOf(const QLocale& locale) {
    static QTranslator english;
    QCoreApplication::removeTranslator(&english);
    if (locale.language() == QLocale::Russian) return false;
    if (english.isEmpty() && !english.load(QStringLiteral(":/i18n/rivuly_en.qm"))) return false;
    return QCoreApplication::installTranslator(&english);
}

QIcon TapIcon() {
    QIcon icon(QStringLiteral(":/tap.ico")); // both of its images, 32 and 16 px
    for (int size : {48, 64, 128}) icon.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace rivuly
