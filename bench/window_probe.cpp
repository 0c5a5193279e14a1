// Starts a program and watches, from outside, the moment its window (by exact title) is mapped on
// the X server; then either repeats that for a start-up time, watches the program idle, or clicks
// in its window and times the menu that opens. Or only clicks in a shown window.
//   window_probe start TITLE RUNS PROGRAM [ARGS...]   one "start_ms N" line per run
//   window_probe idle TITLE SECONDS PROGRAM [ARGS...] "rss_kb N" after start, "idle_cpu_ms N"
//   window_probe menu TITLE X,Y PROGRAM [ARGS...]     "menu_ms N": a second after the start, from
//                                                     a click at X,Y in the window to the next
//                                                     window mapped (the menu)
//   window_probe click TITLE X,Y                      a click at X,Y in the shown window
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kMapBound = std::chrono::seconds(30);

std::string Property(Display* display, Window window, const char* name) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom atom = XInternAtom(display, name, False);
    if (XGetWindowProperty(display, window, atom, 0, 1024, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) != Success || !data)
        return {};
    std::string value(reinterpret_cast<char*>(data), format == 8 ? count : 0);
    XFree(data);
    return value;
}

bool Titled(Display* display, Window window, const std::string& title) {
    return Property(display, window, "_NET_WM_NAME") == title || Property(display, window, "WM_NAME") == title;
}

pid_t Start(char** argv) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    if (posix_spawnp(&child, argv[0], &actions, nullptr, argv, environ) != 0) child = -1;
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

void End(pid_t child) {
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
}

// Hands each X event to `awaited` until it returns true, and notes that moment; false when none
// does within the bound.
bool AwaitEvent(Display* display, const std::function<bool(const XEvent&)>& awaited, Clock::time_point& at) {
    const auto deadline = Clock::now() + kMapBound;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    while (Clock::now() < deadline) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (awaited(event)) {
                at = Clock::now();
                return true;
            }
        }
        poll(&connection, 1, 100);
    }
    return false;
}

// Waits for a top-level window with the title to be mapped (without a window manager top-level
// windows are the root's children).
bool AwaitMapped(Display* display, const std::string& title, Clock::time_point& mappedAt) {
    std::set<Window> mapped;
    return AwaitEvent(display, [&](const XEvent& event) {
        Window window = 0;
        if (event.type == MapNotify) {
            window = event.xmap.window;
            mapped.insert(window);
            XSelectInput(display, window, PropertyChangeMask);  // the title may come later
        } else if (event.type == PropertyNotify && mapped.count(event.xproperty.window)) {
            window = event.xproperty.window;
        } else if (event.type == UnmapNotify) {
            mapped.erase(event.xunmap.window);
        }
        return window && Titled(display, window, title);
    }, mappedAt);
}

// The program's resident memory in KiB and its CPU time (user and system) in clock ticks.
long ResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

long CpuTicks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto end = text.rfind(')');
    if (end == std::string::npos) return -1;
    std::istringstream fields(text.substr(end + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int index = 3; fields >> field; ++index) {  // fields counted from 1; state is the 3rd
        if (index == 14) utime = std::atol(field.c_str());
        if (index == 15) {
            stime = std::atol(field.c_str());
            break;
        }
    }
    return utime + stime;
}

// The largest viewable top-level window with the title (Qt gives its menus the program's name too).
Window ShownWindow(Display* display, const std::string& title) {
    Window root = 0, parent = 0, *children = nullptr, found = 0;
    unsigned int count = 0;
    long largest = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
        const long area = long(attributes.width) * attributes.height;
        if (area > largest && Titled(display, children[i], title)) {
            largest = area;
            found = children[i];
        }
    }
    if (children) XFree(children);
    return found;
}

// Presses and releases the first button at the point of the window, as a user's click.
void Click(Display* display, Window window, int x, int y) {
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(display, DefaultScreen(display), rootX, rootY, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
}

// Waits for another top-level window than the one given to be mapped.
bool AwaitOtherMapped(Display* display, Window known, Clock::time_point& mappedAt) {
    return AwaitEvent(display, [known](const XEvent& event) {
        return event.type == MapNotify && event.xmap.window != known;
    }, mappedAt);
}

bool ParsePoint(const char* text, int& x, int& y) { return std::sscanf(text, "%d,%d", &x, &y) == 2; }

int Usage() {
    std::fprintf(stderr,
                 "usage: window_probe start|idle|menu TITLE RUNS|SECONDS|X,Y PROGRAM [ARGS...]\n"
                 "       window_probe click TITLE X,Y\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return Usage();
    const std::string mode = argv[1], title = argv[2];
    int amount = 0, x = 0, y = 0;
    const bool pointed = mode == "menu" || mode == "click";
    if (pointed ? !ParsePoint(argv[3], x, y) : (amount = std::atoi(argv[3])) <= 0) return Usage();
    if (mode != "start" && mode != "idle" && mode != "menu" && mode != "click") return Usage();
    if (mode != "click" && argc < 5) return Usage();
    char** program = argv + 4;

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "window_probe: no X display\n");
        return 1;
    }
    if (mode == "click") {
        const Window window = ShownWindow(display, title);
        if (!window) {
            std::fprintf(stderr, "window_probe: no window \"%s\" shown\n", title.c_str());
            return 1;
        }
        Click(display, window, x, y);
        XCloseDisplay(display);
        return 0;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, True);

    const int runs = mode == "start" ? amount : 1;
    for (int run = 0; run < runs; ++run) {
        const auto startedAt = Clock::now();
        const pid_t child = Start(program);
        if (child < 0) {
            std::fprintf(stderr, "window_probe: cannot start %s\n", program[0]);
            return 1;
        }
        Clock::time_point mappedAt;
        if (!AwaitMapped(display, title, mappedAt)) {
            End(child);
            std::fprintf(stderr, "window_probe: no window \"%s\" within the bound\n", title.c_str());
            return 1;
        }
        if (mode == "start") {
            std::printf("start_ms %.2f\n", std::chrono::duration<double, std::milli>(mappedAt - startedAt).count());
        } else if (mode == "menu") {
            std::this_thread::sleep_for(std::chrono::seconds(1));  // start-up work settles
            XSync(display, True);
            const Window window = ShownWindow(display, title);
            if (!window) {
                End(child);
                std::fprintf(stderr, "window_probe: no window \"%s\" shown\n", title.c_str());
                return 1;
            }
            const auto clickedAt = Clock::now();
            Click(display, window, x, y);
            Clock::time_point openedAt;
            if (!AwaitOtherMapped(display, window, openedAt)) {
                End(child);
                std::fprintf(stderr, "window_probe: no menu opened within the bound\n");
                return 1;
            }
            std::printf("menu_ms %.2f\n", std::chrono::duration<double, std::milli>(openedAt - clickedAt).count());
        } else {
            std::this_thread::sleep_for(std::chrono::seconds(1));  // start-up work settles
            std::printf("rss_kb %ld\n", ResidentKiB(child));
            const long before = CpuTicks(child);
            std::this_thread::sleep_for(std::chrono::seconds(amount));
            const long used = CpuTicks(child) - before;
            std::printf("idle_cpu_ms %.0f\n", 1000.0 * double(used) / double(sysconf(_SC_CLK_TCK)));
        }
        std::fflush(stdout);
        End(child);
        XSync(display, True);  // drops the events of the ended program's windows
    }
    XCloseDisplay(display);
    return 0;
}
