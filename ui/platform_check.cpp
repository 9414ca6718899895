#include "ui/platform_check.h"

#include <QByteArray>
#include <QRegularExpression>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

namespace rivuly {

namespace {

struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

std::mutex heldLock;
QtMessageHandler passedOn = nullptr;
NoPlatformLine noPlatformLine;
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
    const QByteArray line = noPlatformLine(plugin, fault).toUtf8() + '\n';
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

PlatformCheck::PlatformCheck(NoPlatformLine line) {
    noPlatformLine = std::move(line);
    passedOn = qInstallMessageHandler(HoldMessages);
}

PlatformCheck::~PlatformCheck() {
    qInstallMessageHandler(passedOn);
    const std::lock_guard lock(heldLock);
    for (const HeldMessage& message : held) {
        passedOn(message.type, QMessageLogContext(nullptr, 0, nullptr, message.category.constData()), message.text);
    }
    held.clear();
    noPlatformLine = nullptr;
}

} // namespace rivuly
