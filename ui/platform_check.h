#pragma once

#include <QString>

#include <functional>

namespace rivuly {

// Why Qt's platform plugin opened no window.
enum class PlatformFault {
    kNoDisplay,    // it started, and found no display to open one on
    kNotInstalled, // Qt found no plugin of that name
    kNotStarted    // found, but it did not start (a library missing, say)
};

// The one line a program prints when Qt's platform `plugin` opened no
// window; `plugin` is empty where Qt named none.
using NoPlatformLine = std::function<QString(const QString& plugin, PlatformFault fault)>;

// While one lives, Qt's messages are held back. When no platform can open
// a window, the program prints `line`'s account of why and ends with status
// 1, where Qt would advise a reinstall and abort, dumping core. At its end
// the held messages go out as usual. Made just before the application
// object, ended just after; one at a time.
class PlatformCheck {
public:
    explicit PlatformCheck(NoPlatformLine line);
    ~PlatformCheck();
    PlatformCheck(const PlatformCheck&) = delete;
    PlatformCheck& operator=(const PlatformCheck&) = delete;
};

} // namespace rivuly
