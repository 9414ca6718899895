#pragma once

#include <QAbstractNativeEventFilter>
#include <QImage>
#include <QRect>
#include <QSize>

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <functional>
#include <string>
#include <vector>

#include "render/tile_notes.h"
#include "saver/picture.h"

namespace rivuly::saver {

// A window another program made (the screensaver daemon's, or the root
// window), drawn on through Qt's own connection to the X server. Only its
// size, its exposure and its end are listened for: the pointer and the keys
// stay with whoever has them.
//
// As a pixel store it lends a picture memory that the X server shares
// (MIT-SHM), so that a put names a part of it and the server copies the
// pixels from there: nothing is copied on the way, nor written to the
// socket. Where the server has no MIT-SHM, or cannot attach the memory (a
// display on another machine), it lends none, and the pixels go in the
// requests themselves.
class ForeignWindow : public QAbstractNativeEventFilter, public PixelStore {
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

    std::uint32_t* Lend(int width, int height) override;
    void Settle() override;

private:
    // Memory the X server has attached, and the picture it holds.
    struct Shared {
        xcb_shm_seg_t segment = 0;
        std::uint32_t* pixels = nullptr;
        QSize size;
    };

    void Put(const QImage& image, QRect rect);
    // Whether `image` is the picture in the shared memory.
    bool Holds(const QImage& image) const;
    // With `image` in the shared memory, a put that names `rect` of it.
    void PutShared(QRect rect);
    void Unshare();
    // The server reads the shared pixels up to the reply to the request
    // after its puts.
    void Fence();

    xcb_connection_t* c_ = nullptr;
    xcb_window_t window_ = 0;
    xcb_gcontext_t gc_ = 0;
    std::uint8_t depth_ = 0;
    QSize size_;
    std::vector<std::uint32_t> strip_; // a stretch's rows, one after the other, on their way to the server
    bool mayShare_ = false;             // the server has MIT-SHM, and no attach has failed
    Shared shared_;
    bool fenced_ = false; // a fence's reply is owed
    xcb_get_input_focus_cookie_t fence_{};
};

} // namespace rivuly::saver
