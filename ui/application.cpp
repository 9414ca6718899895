#include "application.h"

#include <QApplication>
#include <QByteArray>
#include <QRegularExpression>
#include <QTranslator>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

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

struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

std::mutex heldLock;
QtMessageHandler passedOn = nullptr;
std::vector<HeldMessage> held;

// Qt's own account of why no platform came up, in the held messages: the
// plugin's name, whether it was found, and whether a display was what
// failed it (X's "could not connect to display", Wayland's wl_display).
void SayNoPlatform() {
    static const QRegularExpression named(QStringLiteral("Could not (find|load) the Qt platform plugin \"([^\"]*)\""));
    QString plugin;
    PlatformFault fault = PlatformFault::kNotStarted;
    bool display = false;
    for (const HeldMessage& message : held) {
        display = display || message.text.contains(QLatin1String("display"), Qt::CaseInsensitive);
        const QRegularExpressionMatch match = named.match(message.text);
        if (!match.hasMatch()) continue;
        plugin = match.captured(2);
        fault = match.captured(1) == QLatin1String("find") ? PlatformFault::kNotInstalled : PlatformFault::kNotStarted;
    }
    if (fault == PlatformFault::kNotStarted && display) fault = PlatformFault::kNoDisplay;
    const QByteArray line = NoPlatformMessage(plugin, fault).toUtf8() + '\n';
    std::fwrite(line.data(), 1, static_cast<std::size_t>(line.size()), stderr);
    std::fflush(stderr);
}

void HoldMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    {
        const std::lock_guard lock(heldLock);
        if (type == QtFatalMsg && text.contains(QLatin1String("no Qt platform plugin could be initialized"))) {
            SayNoPlatform();
            // Ends before Qt's abort, which would dump core.
            std::_Exit(1);
        }
        if (type != QtFatalMsg) {
            held.push_back({type, QByteArray(context.category), text});
            return;
        }
    }
    passedOn(type, context, text);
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

PlatformCheck::PlatformCheck() { passedOn = qInstallMessageHandler(HoldMessages); }

PlatformCheck::~PlatformCheck() {
    qInstallMessageHandler(passedOn);
    const std::lock_guard lock(heldLock);
    for (const HeldMessage& message : held) {
        passedOn(message.type, QMessageLogContext(nullptr, 0, nullptr, message.category.constData()), message.text);
    }
    held.clear();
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
