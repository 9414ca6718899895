// Times the real window from the X server's side, as a user sees it:
//
//   window-latency COUNT CLICKS [after-frame] -- COMMAND [ARG...]
//
// starts COMMAND (the program, or taskset running it), types COUNT into
// "Кол-во", clicks "Заново" and "3D", then clicks "3D" CLICKS times, each at
// a random moment within a tick (with after-frame: just after a frame has
// come onto the screen, so that the tick that follows is under way), and at
// last presses Alt+F4 just after a frame. It prints a line a click and one
// for the whole:
//
//   click I ms M frame_first F
//   count C tick_ms T clicks N click_median_ms M click_max_ms X frame_first K close_ms E status R
//
// M is from the click, sent as the X server's own input (XTEST), to the
// first screen read where "3D" looks different; F is 1 when a new frame came
// onto the screen before that. T is the median of three times between
// frames before the clicks, E from Alt+F4, sent the same way, until the process has ended,
// R its exit status. Needs a display with a window manager that closes a
// window at Alt+F4 (tools/window_pace.sh latency makes one) and xdotool, which
// types the count.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Rect {
    int x, y, w, h;
};
constexpr Rect kThreeD{630, 202, 81, 33}; // inside B2's edges
constexpr Rect kWater{2, 2, 621, 621};    // PIC's client area
constexpr auto kNever = std::chrono::seconds(60); // for a frame or a click to show

[[noreturn]] void Die(const char* why) {
    std::fprintf(stderr, "window-latency: %s\n", why);
    std::exit(1);
}

pid_t Spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) Die("cannot start a command");
    return pid;
}

void Run(const std::vector<std::string>& args) {
    int status = 0;
    if (waitpid(Spawn(args), &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) Die("xdotool failed");
}

class Display {
public:
    Display() : connection_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(connection_)) Die("no display");
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        pidAtom_ = Atom("_NET_WM_PID");
    }
    ~Display() { xcb_disconnect(connection_); }

    // The viewable window of process `pid` that is the window's size.
    std::optional<xcb_window_t> WindowOf(pid_t pid) { return Find(root_, pid, 0); }

    // A press and a release of the first button where the pointer is.
    void Click() {
        Fake(XCB_BUTTON_PRESS, 1);
        Fake(XCB_BUTTON_RELEASE, 1);
        xcb_flush(connection_);
    }

    // Alt+F4, pressed and released.
    void AltF4() {
        const xcb_keycode_t alt = KeyCode(0xffe9), f4 = KeyCode(0xffc1); // Alt_L, F4
        if (alt == 0 || f4 == 0) Die("no Alt or F4 on the keyboard");
        Fake(XCB_KEY_PRESS, alt);
        Fake(XCB_KEY_PRESS, f4);
        Fake(XCB_KEY_RELEASE, f4);
        Fake(XCB_KEY_RELEASE, alt);
        xcb_flush(connection_);
    }

    std::vector<std::uint8_t> Pixels(xcb_window_t window, Rect r) {
        xcb_get_image_reply_t* reply = xcb_get_image_reply(
            connection_,
            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<std::int16_t>(r.x),
                          static_cast<std::int16_t>(r.y), static_cast<std::uint16_t>(r.w),
                          static_cast<std::uint16_t>(r.h), ~0u),
            nullptr);
        if (!reply) return {};
        const std::uint8_t* data = xcb_get_image_data(reply);
        std::vector<std::uint8_t> pixels(data, data + xcb_get_image_data_length(reply));
        std::free(reply);
        return pixels;
    }

private:
    void Fake(std::uint8_t type, std::uint8_t detail) {
        xcb_test_fake_input(connection_, type, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }

    xcb_keycode_t KeyCode(xcb_keysym_t keysym) {
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        const int first = setup->min_keycode, count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
            connection_,
            xcb_get_keyboard_mapping(connection_, setup->min_keycode, static_cast<std::uint8_t>(count)), nullptr);
        if (!mapping) return 0;
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping);
        xcb_keycode_t code = 0;
        for (int i = 0; i < count * mapping->keysyms_per_keycode && code == 0; ++i) {
            if (keysyms[i] == keysym) code = static_cast<xcb_keycode_t>(first + i / mapping->keysyms_per_keycode);
        }
        std::free(mapping);
        return code;
    }

    xcb_atom_t Atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return atom;
    }

    std::optional<xcb_window_t> Find(xcb_window_t window, pid_t pid, int depth) {
        if (depth > 3) return std::nullopt;
        xcb_get_property_reply_t* property = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, pidAtom_, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        bool match = property && xcb_get_property_value_length(property) == 4 &&
                     *static_cast<std::uint32_t*>(xcb_get_property_value(property)) == static_cast<std::uint32_t>(pid);
        std::free(property);
        if (match) {
            xcb_get_window_attributes_reply_t* attributes =
                xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr);
            xcb_get_geometry_reply_t* geometry =
                xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
            match = attributes && geometry && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                    geometry->width == 713 && geometry->height == 627;
            std::free(attributes);
            std::free(geometry);
            if (match) return window;
        }
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr);
        if (!tree) return std::nullopt;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        std::optional<xcb_window_t> found;
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) found = Find(children[i], pid, depth + 1);
        std::free(tree);
        return found;
    }

    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
    xcb_atom_t pidAtom_ = XCB_ATOM_NONE;
};

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void Pause() { std::this_thread::sleep_for(std::chrono::microseconds(500)); }

int Usage() {
    std::fprintf(stderr, "usage: window-latency COUNT CLICKS [after-frame] -- COMMAND [ARG...]\n");
    return 2;
}

} // namespace

int main(int argc, char* argv[]) {
    int dashes = 1;
    while (dashes < argc && std::strcmp(argv[dashes], "--") != 0) ++dashes;
    if (dashes < 3 || dashes > 4 || dashes + 1 >= argc) return Usage();
    const std::string count = argv[1];
    const int clicks = std::atoi(argv[2]);
    const bool afterFrame = dashes == 4 && std::strcmp(argv[3], "after-frame") == 0;
    if (clicks < 1 || (dashes == 4 && !afterFrame)) return Usage();

    Display display;
    const pid_t app = Spawn(std::vector<std::string>(argv + dashes + 1, argv + argc));
    std::optional<xcb_window_t> found;
    for (int i = 0; i < 300 && !found; ++i) {
        found = display.WindowOf(app);
        if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!found) Die("no window");
    const xcb_window_t window = *found;
    const std::string wid = std::to_string(window);

    Run({"xdotool", "mousemove", "--window", wid, "670", "90", "click", "1", "key", "ctrl+a", "BackSpace", "type",
         count});
    Run({"xdotool", "mousemove", "--window", wid, "670", "30", "click", "1"});
    Run({"xdotool", "mousemove", "--window", wid, "670", "218", "click", "1"});

    // The moment the next frame comes onto the screen.
    const auto nextFrame = [&] {
        const Clock::time_point asked = Clock::now();
        const std::vector<std::uint8_t> before = display.Pixels(window, kWater);
        while (display.Pixels(window, kWater) == before) {
            if (Clock::now() - asked > kNever) Die("no new frame");
            Pause();
        }
        return Clock::now();
    };
    nextFrame();
    std::vector<double> frames;
    Clock::time_point last = nextFrame();
    for (int i = 0; i < 3; ++i) {
        const Clock::time_point next = nextFrame();
        frames.push_back(Ms(next - last));
        last = next;
    }
    const double tickMs = Median(frames);

    std::mt19937 random(27);
    std::vector<double> latencies;
    int frameFirst = 0;
    for (int i = 1; i <= clicks; ++i) {
        if (afterFrame) nextFrame();
        else std::this_thread::sleep_for(std::chrono::microseconds(random() % static_cast<unsigned>(tickMs * 1000 + 1)));
        const std::vector<std::uint8_t> look = display.Pixels(window, kThreeD);
        const std::vector<std::uint8_t> water = display.Pixels(window, kWater);
        const Clock::time_point clicked = Clock::now();
        display.Click();
        bool newFrame = false;
        while (display.Pixels(window, kThreeD) == look) {
            newFrame = newFrame || display.Pixels(window, kWater) != water;
            if (Clock::now() - clicked > kNever) Die("the click never showed");
            Pause();
        }
        const double ms = Ms(Clock::now() - clicked);
        latencies.push_back(ms);
        frameFirst += newFrame;
        std::printf("click %d ms %.1f frame_first %d\n", i, ms, newFrame ? 1 : 0);
    }

    nextFrame();
    const Clock::time_point closed = Clock::now();
    display.AltF4();
    int status = 0;
    waitpid(app, &status, 0);
    const double closeMs = Ms(Clock::now() - closed);
    std::printf("count %s tick_ms %.1f clicks %d click_median_ms %.1f click_max_ms %.1f frame_first %d "
                "close_ms %.1f status %d\n",
                count.c_str(), tickMs, clicks, Median(latencies), *std::max_element(latencies.begin(), latencies.end()),
                frameFirst, closeMs, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return 0;
}
