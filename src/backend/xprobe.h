#pragma once

#include "sessionoffer.h"

#include <QByteArray>
#include <QSize>

#include <sys/types.h>

// Asks an X server, with a deadline. The X client library waits for the
// server's reply to its connection setup without a bound, and would hold
// the thread that asked for good; so a child process asks, and the caller
// waits on its pipe no longer than it chooses. The probe before Qt starts
// (displayprobe.h) and the watch on Qt's own start (xstartwatch.h) both ask
// this way.
namespace Backend {

// How long an X server has to answer a connection before it counts as one
// that does not answer. A healthy local server answers within milliseconds.
constexpr int xAnswerMs = 1000;

class XProbe
{
public:
    // Starts asking the X server `display`. It is not asked where `display`
    // is empty or the system refuses the child process.
    explicit XProbe(const QByteArray &display);
    // Ends the question, by the child's pid.
    ~XProbe();

    XProbe(const XProbe &) = delete;
    XProbe &operator=(const XProbe &) = delete;

    // The pipe to poll while the answer is awaited, or -1 once the child
    // has gone (or was never there).
    int fd() const { return input; }
    // Reads what the pipe holds; at its end the child has gone.
    void read();
    // Reads what arrives within `ms`, if anything does.
    void readWithin(int ms);

    bool wasAsked() const { return asked; }
    // The server accepted the connection.
    bool answers() const { return answered; }
    // The server replied to the connection, accepting or refusing it: the
    // question has its answer, or ended with the server's refusal.
    bool replied() const { return answered || (asked && input < 0); }
    // Still listening for Xft.dpi, which it did not find at first, on a
    // server that has just started (or whose age is not known).
    bool mayPublishXftDpi() const;
    // What it told, into the X server's part of `offer`.
    void describe(SessionOffer &offer) const;

private:
    void takeLines();

    pid_t child = -1;
    bool asked = false;
    int input = -1;
    QByteArray received;
    bool answered = false;
    int dpi = 0;
    qint64 ageMs = -1; // the server's, when it had no Xft.dpi
    QSize screenSize;
};

}
