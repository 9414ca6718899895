#pragma once

#include <QAbstractNativeEventFilter>
#include <QImage>
#include <QRect>
#include <QSize>

#include <xcb/xcb.h>

#include <functional>
#include <string>
#include <vector>

#include "render/tile_notes.h"

namespace rivuly::saver {

// A window another program made (the screensaver daemon's, or the root
// window), drawn on through Qt's own connection to the X server. Only its
// size, its exposure and its end are listened for: the pointer and the keys
// stay with whoever has them.
class ForeignWindow : public QAbstractNativeEventFilter {
public:
    ForeignWindow() = default;
    ~ForeignWindow() override;
    ForeignWindow(const ForeignWindow&) = delete;
    ForeignWindow& operator=(const ForeignWindow&) = delete;

    // Takes `window` on; on failure leaves it and says why, in one line.
    // The Qt application must be on the xcb platform.
    bool Open(xcb_window_t window, std::string& why);
    // The screen's root window.
    static xcb_window_t Root();

    QSize Size() const { return size_; }
    /// Puts `rect` of `image` (the window's size, RGB32) on the window.
    void Show(const QImage& image, QRect rect);
    /// Puts the tiles `changes` of `image` on the window (all of it with
    /// `changes.all`).
    void Show(const QImage& image, const Tiles& changes);

    std::function<void(QSize)> Resized;
    std::function<void()> Exposed;
    std::function<void()> Gone; // destroyed, or never there

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

private:
    void Put(const QImage& image, QRect rect);

    xcb_connection_t* c_ = nullptr;
    xcb_window_t window_ = 0;
    xcb_gcontext_t gc_ = 0;
    std::uint8_t depth_ = 0;
    QSize size_;
    std::vector<std::uint32_t> strip_; // a stretch's rows, one after the other, on their way to the server
};

} // namespace rivuly::saver
