#include "xstartwatch.h"

#include "xprobe.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unistd.h>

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
constexpr std::chrono::milliseconds patience(Backend::xAnswerMs);

struct Watch
{
    // Waits up to `time` for the platform to be up.
    bool startedWithin(std::chrono::milliseconds time)
    {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, time, [&] { return started; });
    }

    std::mutex lock;
    std::condition_variable changed;
    bool started = false; // the platform is up
};

// Shared with the thread, which may outlive every other owner.
std::shared_ptr<Watch> current;

// Whether the platform comes up or the X server shows it works before the
// server's silence reaches its limit. The server is asked on a connection
// of the watch's own (xprobe.h): an answer there shows a server that works,
// and Qt's start is left to finish however long it takes. Where the system
// refuses that question, Qt's connection alone tells.
bool startsOrAnswers(Watch &state, const QByteArray &display)
{
    Backend::XProbe question(display);
    for (std::chrono::milliseconds silence = patience; silence < silenceLimit;) {
        const Clock::time_point before = Clock::now();
        if (state.startedWithin(step))
            return true;
        question.readWithin(0);
        if (question.replied())
            return true;
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before);
        if (took < step + lateStep)
            silence += took;
    }
    return false;
}

void watch(const std::shared_ptr<Watch> &state, const QByteArray &display, const QByteArray &message)
{
    if (state->startedWithin(patience) || startsOrAnswers(*state, display))
        return;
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
