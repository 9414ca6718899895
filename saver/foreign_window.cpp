#include "saver/foreign_window.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSysInfo>

#include <sys/shm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace rivuly::saver {
namespace {

xcb_connection_t* Connection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

template <typename Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

const xcb_visualtype_t* FindVisual(const xcb_setup_t* setup, xcb_visualid_t id) {
    for (auto screens = xcb_setup_roots_iterator(setup); screens.rem; xcb_screen_next(&screens))
        for (auto depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem; xcb_depth_next(&depths))
            for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals))
                if (visuals.data->visual_id == id) return visuals.data;
    return nullptr;
}

// Whether a window of this depth and visual keeps its pixels as 32-bit
// words 0x00RRGGBB in our byte order, as a QImage of Format_RGB32 does.
bool TakesRgb32(xcb_connection_t* c, std::uint8_t depth, xcb_visualid_t visualId) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    const bool ourOrder = (setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) ==
                          (QSysInfo::ByteOrder == QSysInfo::LittleEndian);
    bool words = false;
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem; xcb_format_next(&formats))
        if (formats.data->depth == depth) words = formats.data->bits_per_pixel == 32;
    const xcb_visualtype_t* visual = FindVisual(setup, visualId);
    return ourOrder && words && depth >= 24 && visual && visual->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
           visual->red_mask == 0xff0000 && visual->green_mask == 0xff00 && visual->blue_mask == 0xff;
}

std::string Hex(xcb_window_t window) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(window));
    return text;
}

} // namespace

ForeignWindow::~ForeignWindow() {
    if (c_ == nullptr) return;
    QCoreApplication::instance()->removeNativeEventFilter(this);
    Settle();
    Unshare();
    xcb_free_gc(c_, gc_);
    xcb_flush(c_);
}

xcb_window_t ForeignWindow::Root() {
    xcb_connection_t* c = Connection();
    return c ? xcb_setup_roots_iterator(xcb_get_setup(c)).data->root : 0;
}

bool ForeignWindow::Open(xcb_window_t window, std::string& why) {
    xcb_connection_t* c = Connection();
    if (c == nullptr) {
        why = "no X server to draw on";
        return false;
    }
    const Owned<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr),
                                                   &std::free);
    const Owned<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr), &std::free);
    if (!geometry || !attributes) {
        why = "no window " + Hex(window) + " on the X server (BadWindow)";
        return false;
    }
    if (!TakesRgb32(c, geometry->depth, attributes->visual)) {
        why = "window " + Hex(window) + " is not a 24-bit true-colour window";
        return false;
    }
    // Its size, its exposures and its end, on top of what Qt already
    // listens for on it (the root window's changes).
    const std::uint32_t events =
        attributes->your_event_mask | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_EXPOSURE;
    const xcb_void_cookie_t listen = xcb_change_window_attributes_checked(c, window, XCB_CW_EVENT_MASK, &events);
    if (xcb_generic_error_t* error = xcb_request_check(c, listen)) {
        std::free(error);
        why = "no window " + Hex(window) + " on the X server (BadWindow)";
        return false;
    }
    c_ = c;
    window_ = window;
    depth_ = geometry->depth;
    size_ = QSize(geometry->width, geometry->height);
    gc_ = xcb_generate_id(c);
    xcb_create_gc(c, gc_, window, 0, nullptr);
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
    mayShare_ = shm != nullptr && shm->present;
    QCoreApplication::instance()->installNativeEventFilter(this);
    return true;
}

void ForeignWindow::Show(const QImage& image, QRect rect) {
    rect &= image.rect();
    if (c_ == nullptr || rect.isEmpty()) return;
    if (Holds(image)) {
        PutShared(rect);
        Fence();
        xcb_flush(c_);
        return;
    }
    // In strips of rows, each within the server's longest request.
    const auto row = static_cast<std::uint32_t>(rect.width()) * 4;
    const std::uint32_t longest = xcb_get_maximum_request_length(c_) * 4 - 64;
    const int rows = static_cast<int>(std::max<std::uint32_t>(1, longest / row));
    for (int y = rect.top(); y <= rect.bottom(); y += rows) Put(image, QRect(rect.left(), y, rect.width(), std::min(rows, rect.bottom() + 1 - y)));
    xcb_flush(c_);
}

void ForeignWindow::Show(const QImage& image, const Tiles& changes) {
    if (changes.all) return Show(image, image.rect());
    if (c_ == nullptr) return;
    // A request per stretch of changed tiles: fewer pixels for the X server
    // to copy (and, without shared memory, to send) than a tile row's from
    // its first changed tile to its last.
    const bool shared = Holds(image);
    bool put = false;
    changes.ForEachStretch([this, &image, shared, &put](int left, int top, int width, int height) {
        const QRect rect = QRect(left, top, width, height) & image.rect();
        if (shared) {
            PutShared(rect);
        } else {
            Put(image, rect);
        }
        put = true;
    });
    if (!put) return;
    if (shared) Fence();
    xcb_flush(c_);
}

bool ForeignWindow::Holds(const QImage& image) const {
    return shared_.pixels != nullptr && image.constBits() == reinterpret_cast<const uchar*>(shared_.pixels) &&
           image.size() == shared_.size;
}

void ForeignWindow::PutShared(QRect rect) {
    if (rect.isEmpty()) return;
    xcb_shm_put_image(c_, window_, gc_, static_cast<std::uint16_t>(shared_.size.width()),
                      static_cast<std::uint16_t>(shared_.size.height()), static_cast<std::uint16_t>(rect.left()),
                      static_cast<std::uint16_t>(rect.top()), static_cast<std::uint16_t>(rect.width()),
                      static_cast<std::uint16_t>(rect.height()), static_cast<std::int16_t>(rect.left()),
                      static_cast<std::int16_t>(rect.top()), depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, shared_.segment, 0);
}

// The server handles a client's requests in order, and copies a shared
// put's pixels as it handles it: once the reply to a request after the puts
// is there, it reads the memory no more.
void ForeignWindow::Fence() {
    if (fenced_) xcb_discard_reply(c_, fence_.sequence);
    fence_ = xcb_get_input_focus(c_);
    fenced_ = true;
}

void ForeignWindow::Settle() {
    if (!fenced_) return;
    std::free(xcb_get_input_focus_reply(c_, fence_, nullptr));
    fenced_ = false;
}

std::uint32_t* ForeignWindow::Lend(int width, int height) {
    Settle();
    Unshare();
    if (c_ == nullptr || !mayShare_) return nullptr;
    const std::size_t bytes = sizeof(std::uint32_t) * static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Only the saver's user may attach it, so a server on another machine,
    // which cannot tell who the saver is, gets no access to a segment of the
    // same id there.
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id == -1) return nullptr;
    void* memory = shmat(id, nullptr, 0);
    if (memory == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return nullptr;
    }
    const xcb_shm_seg_t segment = xcb_generate_id(c_);
    xcb_generic_error_t* error =
        xcb_request_check(c_, xcb_shm_attach_checked(c_, segment, static_cast<std::uint32_t>(id), 1));
    // Marked now, the memory goes as soon as both the saver and the server
    // let go of it, however the saver ends.
    shmctl(id, IPC_RMID, nullptr);
    if (error != nullptr) {
        std::free(error);
        shmdt(memory);
        mayShare_ = false;
        return nullptr;
    }
    shared_ = {segment, static_cast<std::uint32_t*>(memory), QSize(width, height)};
    return shared_.pixels;
}

void ForeignWindow::Unshare() {
    if (shared_.pixels == nullptr) return;
    xcb_shm_detach(c_, shared_.segment);
    shmdt(shared_.pixels);
    shared_ = {};
}

// One request's worth of the image: its rows go straight from the image
// when they are whole, else by the strip.
void ForeignWindow::Put(const QImage& image, QRect rect) {
    if (rect.isEmpty()) return;
    const auto width = static_cast<std::size_t>(rect.width());
    const auto height = static_cast<std::size_t>(rect.height());
    const uchar* data = image.constScanLine(rect.top()) + 4 * rect.left();
    if (rect.width() != image.width()) {
        strip_.resize(width * height);
        for (std::size_t y = 0; y < height; ++y) {
            const auto* from = reinterpret_cast<const std::uint32_t*>(image.constScanLine(rect.top() + static_cast<int>(y)));
            std::copy_n(from + rect.left(), width, strip_.data() + y * width);
        }
        data = reinterpret_cast<const uchar*>(strip_.data());
    }
    xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_, static_cast<std::uint16_t>(width),
                  static_cast<std::uint16_t>(height), static_cast<std::int16_t>(rect.left()),
                  static_cast<std::int16_t>(rect.top()), 0, depth_, static_cast<std::uint32_t>(4 * width * height),
                  data);
}

bool ForeignWindow::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7F) { // the high bit marks an event another client sent
    case 0: {
        // A drawing request that reached the window after its end.
        const auto* error = reinterpret_cast<const xcb_generic_error_t*>(event);
        if (error->resource_id != window_ && error->resource_id != gc_) return false;
        if (Gone) Gone();
        return true;
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
        if (configure->window != window_) return false;
        const QSize size(configure->width, configure->height);
        if (size != size_) {
            size_ = size;
            if (Resized) Resized(size);
        }
        return false;
    }
    case XCB_EXPOSE:
        if (reinterpret_cast<const xcb_expose_event_t*>(event)->window == window_ && Exposed) Exposed();
        return false;
    case XCB_MAP_NOTIFY:
        if (reinterpret_cast<const xcb_map_notify_event_t*>(event)->window == window_ && Exposed) Exposed();
        return false;
    case XCB_DESTROY_NOTIFY:
        if (reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window == window_ && Gone) Gone();
        return false;
    default: return false;
    }
}

} // namespace rivuly::saver
