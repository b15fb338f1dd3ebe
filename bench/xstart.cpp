// Start-up probe: forks a program and stamps the moment its window with a
// given title is mapped. SubstructureNotify is selected on the root window
// before the fork, so no MapNotify can slip past. Works without a window
// manager, where top-level windows are direct children of the root.
//
//   vesker_bench_xstart TITLE PROGRAM [ARGS...]
//
// Prints "mapped_ms=<ms> pid=<pid> window=<id>" once the window is mapped,
// then waits for the program to end and exits with its status. SIGTERM and
// SIGINT are passed on to the program.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {
pid_t child = -1;

void forward(int signo)
{
    if (child > 0)
        kill(child, signo);
}

double nowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

std::string windowTitle(Display *display, Window window)
{
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data)
            == Success
        && data && type == utf8) {
        title.assign(reinterpret_cast<char *>(data), count);
    }
    if (data)
        XFree(data);
    if (title.empty()) {
        char *name = nullptr;
        if (XFetchName(display, window, &name) && name) {
            title = name;
            XFree(name);
        }
    }
    return title;
}

// A window may vanish between its MapNotify and our property read.
int ignoreErrors(Display *, XErrorEvent *)
{
    return 0;
}
}

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s TITLE PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    const std::string wanted = argv[1];
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "%s: cannot open display\n", argv[0]);
        return 2;
    }
    XSetErrorHandler(ignoreErrors);
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);
    fcntl(ConnectionNumber(display), F_SETFD, FD_CLOEXEC);

    std::signal(SIGTERM, forward);
    std::signal(SIGINT, forward);
    const double start = nowMs();
    child = fork();
    if (child < 0) {
        std::perror("fork");
        return 2;
    }
    if (child == 0) {
        execvp(argv[2], argv + 2);
        std::perror(argv[2]);
        _exit(127);
    }

    // Wait on the X connection; give up if the program dies or never maps.
    bool mapped = false;
    const double deadline = start + 30000;
    while (!mapped) {
        while (!mapped && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != MapNotify)
                continue;
            const double stamp = nowMs();
            if (windowTitle(display, event.xmap.window) == wanted) {
                std::printf("mapped_ms=%.3f pid=%d window=%lu\n", stamp - start, int(child),
                            static_cast<unsigned long>(event.xmap.window));
                std::fflush(stdout);
                mapped = true;
            }
        }
        if (mapped)
            break;
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            std::fprintf(stderr, "%s: program ended before mapping its window\n", argv[0]);
            return 1;
        }
        const double left = deadline - nowMs();
        if (left <= 0) {
            std::fprintf(stderr, "%s: no window titled \"%s\" within 30 s\n", argv[0], wanted.c_str());
            kill(child, SIGTERM);
            waitpid(child, nullptr, 0);
            return 1;
        }
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        // Short slices only so a program that dies early is noticed.
        poll(&fd, 1, left < 200 ? int(left) + 1 : 200);
    }
    XCloseDisplay(display);

    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return WIFSIGNALED(status) && (WTERMSIG(status) == SIGTERM || WTERMSIG(status) == SIGINT) ? 0 : 1;
}
