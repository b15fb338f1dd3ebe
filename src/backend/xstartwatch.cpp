#include "xstartwatch.h"

#include "displayprobe.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

using Clock = std::chrono::steady_clock;

// Long enough for a remote or heavily loaded X server: one that has said
// nothing for this long, while the program ran, never will.
constexpr std::chrono::milliseconds silenceLimit(12000);
// The server's silence is counted in steps. A step that ends far later
// than asked did not run: the program was stopped or starved meanwhile
// (a suspended machine stops the clock itself), and a reply may be
// waiting unread, so that step is not counted against the server.
constexpr std::chrono::milliseconds step(250);
constexpr std::chrono::milliseconds lateStep(1000);

struct Watch
{
    std::mutex lock;
    std::condition_variable changed;
    bool started = false;  // the platform is up
    bool answered = false; // the watch's own connection got an answer
};

// Shared with the threads, which may outlive every other owner: one stays
// blocked on a silent server until the program ends.
std::shared_ptr<Watch> current;

void watch(const std::shared_ptr<Watch> &state, const QByteArray &display, const QByteArray &message)
{
    const std::chrono::milliseconds patience(Backend::xAnswerMs);
    std::unique_lock<std::mutex> guard(state->lock);
    if (state->changed.wait_for(guard, patience, [&] { return state->started; }))
        return;
    // Slow or silent: a connection of our own asks the server, on a thread
    // of its own, since it may never return. An answer there shows a server
    // that works, and Qt's start is left to finish however long it takes.
    try {
        std::thread([state, display] {
            xcb_disconnect(xcb_connect(display.constData(), nullptr));
            const std::lock_guard<std::mutex> answer(state->lock);
            state->answered = true;
            state->changed.notify_all();
        }).detach();
    } catch (const std::system_error &) {
        return; // cannot ask: Qt's start is left to itself
    }
    std::chrono::milliseconds silence = patience;
    while (silence < silenceLimit) {
        const Clock::time_point before = Clock::now();
        if (state->changed.wait_for(guard, step, [&] { return state->started || state->answered; }))
            return;
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before);
        if (took < step + lateStep)
            silence += took;
    }
    // The main thread is inside Qt's connection: nothing of the program's
    // may run on, so the program ends here, its line written first.
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, message.constData(), size_t(message.size()));
    _exit(EXIT_FAILURE);
}

} // namespace

void Backend::watchXStart(const QByteArray &program, const QByteArray &display, const QByteArray &line)
{
    auto state = std::make_shared<Watch>();
    const QByteArray message = program + ": " + line + '\n';
    try {
        std::thread(watch, state, display, message).detach();
    } catch (const std::system_error &) {
        return; // no thread to watch with: Qt's start is left to itself
    }
    current = std::move(state);
}

void Backend::endXStartWatch()
{
    if (!current)
        return;
    {
        const std::lock_guard<std::mutex> guard(current->lock);
        current->started = true;
        current->changed.notify_all();
    }
    current.reset();
}
