#include "x11_window.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QSysInfo>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/tsan_edges.h"

namespace rivuly {

namespace {

xcb_connection_t* Connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

template <typename Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

const xcb_visualtype_t* FindVisual(const xcb_setup_t* setup, xcb_visualid_t id) {
    for (auto screens = xcb_setup_roots_iterator(setup); screens.rem; xcb_screen_next(&screens)) {
        for (auto depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem; xcb_depth_next(&depths)) {
            for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals)) {
                if (visuals.data->visual_id == id) return visuals.data;
            }
        }
    }
    return nullptr;
}

// The window's depth where its pixels are 32-bit words 0x00RRGGBB in the
// same byte order as ours, so that a QImage of Format_RGB32 goes as it is;
// 0 where they are not.
std::uint8_t Rgb32Depth(xcb_connection_t* c, xcb_window_t window) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    const bool ourOrder = (setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) ==
                          (QSysInfo::ByteOrder == QSysInfo::LittleEndian);
    const Owned<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr), &std::free);
    const Owned<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr), &std::free);
    if (!ourOrder || !geometry || !attributes) return 0;
    const std::uint8_t depth = geometry->depth;
    bool words = false;
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem; xcb_format_next(&formats)) {
        if (formats.data->depth == depth) words = formats.data->bits_per_pixel == 32;
    }
    const xcb_visualtype_t* visual = FindVisual(setup, attributes->visual);
    const bool rgb = visual && visual->_class == XCB_VISUAL_CLASS_TRUE_COLOR && visual->red_mask == 0xff0000 &&
                     visual->green_mask == 0xff00 && visual->blue_mask == 0xff;
    return words && rgb && depth >= 24 ? depth : 0;
}

class QuitWhenDestroyedFilter : public QAbstractNativeEventFilter {
public:
    explicit QuitWhenDestroyedFilter(xcb_window_t window) : window_(window) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        // Qt's reader thread took the event from libxcb and queued it for
        // this one, by Qt's own synchronisation.
        const auto event = TakeHandedCopy(*static_cast<const xcb_generic_event_t*>(message));
        // The high bit marks an event another client sent.
        if ((event.response_type & 0x7F) != XCB_DESTROY_NOTIFY) return false;
        static_assert(sizeof(xcb_destroy_notify_event_t) <= sizeof(xcb_generic_event_t));
        xcb_destroy_notify_event_t destroyed;
        std::memcpy(&destroyed, &event, sizeof destroyed);
        if (destroyed.window == window_) QCoreApplication::quit();
        return false;
    }

private:
    xcb_window_t window_;
};

} // namespace

void SetWindowBackground(QWidget* window, const QImage& look) {
    xcb_connection_t* c = Connection();
    if (!c || look.isNull()) return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const std::uint8_t depth = Rgb32Depth(c, id);
    if (depth == 0) return;
    const QImage image = look.convertToFormat(QImage::Format_RGB32);
    const auto width = static_cast<std::uint16_t>(image.width());
    const auto height = static_cast<std::uint16_t>(image.height());

    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, depth, pixmap, id, width, height);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, 0, nullptr);
    // In strips of rows, each within the server's longest request.
    const auto row = static_cast<std::uint32_t>(image.bytesPerLine());
    const std::uint32_t longest = xcb_get_maximum_request_length(c) * 4 - 64;
    const int rows = static_cast<int>(std::max<std::uint32_t>(1, longest / row));
    // From here to the flush libxcb sends the pixels, which Qt's painting
    // wrote in part on its thread pool and waited for by its own means.
    const LibraryHandOver painted;
    for (int y = 0; y < height; y += rows) {
        const int strip = std::min(rows, height - y);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, width, static_cast<std::uint16_t>(strip), 0,
                      static_cast<std::int16_t>(y), 0, depth, row * static_cast<std::uint32_t>(strip),
                      image.constScanLine(y));
    }
    xcb_change_window_attributes(c, id, XCB_CW_BACK_PIXMAP, &pixmap);
    // The window holds on to the pixmap's contents.
    xcb_free_gc(c, gc);
    xcb_free_pixmap(c, pixmap);
    xcb_flush(c);
}

void ClearWindowBackground(QWidget* window) {
    xcb_connection_t* c = Connection();
    if (!c) return;
    const std::uint32_t none = XCB_BACK_PIXMAP_NONE;
    xcb_change_window_attributes(c, static_cast<xcb_window_t>(window->winId()), XCB_CW_BACK_PIXMAP, &none);
    xcb_flush(c);
}

void QuitWhenDestroyed(const QWidget& window) {
    if (!Connection()) return;
    // Lives as long as the application, which it filters for.
    static QuitWhenDestroyedFilter filter(static_cast<xcb_window_t>(window.winId()));
    QCoreApplication::instance()->installNativeEventFilter(&filter);
}

} // namespace rivuly
