#include "application.h"

#include <QApplication>
#include <QByteArray>
#include <QTranslator>

#include <cctype>
#include <cstdio>
#include <cstring>

namespace rivuly {

namespace {

// A D-Bus address's value: every byte but the few the address syntax keeps
// as they are written as %HH.
QByteArray AddressValue(const QByteArray& bytes) {
    QByteArray value;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || std::strchr("-_/.\\*", c)) {
            value += c;
        } else {
            value += '%';
            value += QByteArray::number(byte, 16).rightJustified(2, '0');
        }
    }
    return value;
}

} // namespace

void StartNoSessionBus() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    // The user's bus where libdbus would look for it first. Where there is
    // no such folder, an address of no kind libdbus knows, which it refuses
    // at once: either way it has no address left to start a bus for.
    qputenv("DBUS_SESSION_BUS_ADDRESS",
            runtime.isEmpty() ? QByteArrayLiteral("none:") : "unix:path=" + AddressValue(runtime) + "/bus");
}

QString NoPlatformMessage(const QString& plugin, PlatformFault fault) {
    const QString advice = QStringLiteral("Run it in a desktop session, over ssh -X, or in a virtual display: "
                                          "xvfb-run rivuly");
    const QString start = QStringLiteral("rivuly: cannot open the window: ");
    if (plugin.isEmpty()) return start + QStringLiteral("no platform of Qt's came up. ") + advice;
    switch (fault) {
    case PlatformFault::kNoDisplay:
        return start + QStringLiteral("no display answers on Qt's \"%1\" platform. ").arg(plugin) + advice;
    case PlatformFault::kNotInstalled: {
        // Where Debian keeps the plugins of the two platforms the window is made for.
        const QString package = plugin.startsWith(QLatin1String("wayland")) ? QStringLiteral(" (Debian's qt6-wayland)")
                                : plugin == QLatin1String("xcb")            ? QStringLiteral(" (Debian's qt6-qpa-plugins)")
                                                                            : QString();
        return start + QStringLiteral("Qt has no \"%1\" platform here%2. ").arg(plugin, package) + advice;
    }
    case PlatformFault::kNotStarted:
        break;
    }
    return start + QStringLiteral("Qt's \"%1\" platform did not start (QT_DEBUG_PLUGINS=1 says why). ").arg(plugin) + advice;
}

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
