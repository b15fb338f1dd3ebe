// Preloaded into a Qt program under callgrind: ends the process at the first
// write to the X server after it asked for a window to be mapped, so the
// profile covers exactly the start-up up to the first map. Qt sends the map
// request with whatever it queued behind it when its event loop first goes
// idle, which is why the write, not the request, is the end.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>
#include <xcb/xcb.h>

static int mapRequested;

xcb_void_cookie_t xcb_map_window(xcb_connection_t *connection, xcb_window_t window)
{
    xcb_void_cookie_t (*next)(xcb_connection_t *, xcb_window_t);
    *(void **)&next = dlsym(RTLD_NEXT, "xcb_map_window");
    mapRequested = 1;
    return next(connection, window);
}

ssize_t writev(int fd, const struct iovec *iov, int count)
{
    ssize_t (*next)(int, const struct iovec *, int);
    *(void **)&next = dlsym(RTLD_NEXT, "writev");
    const ssize_t written = next(fd, iov, count);
    if (mapRequested)
        _exit(0);
    return written;
}

ssize_t sendmsg(int fd, const struct msghdr *message, int flags)
{
    ssize_t (*next)(int, const struct msghdr *, int);
    *(void **)&next = dlsym(RTLD_NEXT, "sendmsg");
    const ssize_t sent = next(fd, message, flags);
    if (mapRequested)
        _exit(0);
    return sent;
}
