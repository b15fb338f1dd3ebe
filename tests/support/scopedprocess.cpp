#include "scopedprocess.h"

#include "processinfo.h"

#include <QTest>

#include <sys/prctl.h>
#include <unistd.h>

ScopedProcess::ScopedProcess(Group group)
    : group(group)
{
    const pid_t parent = getpid();
    setChildProcessModifier([this, parent] {
        if (this->group == Group::Own)
            setpgid(0, 0);
        if (childSetup)
            childSetup();
        // After the set-up: a change of user clears the death signal.
        // A leader gets SIGTERM, so that it can end its own children.
        if (prctl(PR_SET_PDEATHSIG, this->group == Group::Own ? SIGTERM : SIGKILL) != 0
            || getppid() != parent) // the test process died meanwhile
            _exit(127);
    });
    // Kept: once the process has ended, processId() says 0, and its
    // group may still be there.
    connect(this, &QProcess::started, this, [this] { startedPid = pid_t(processId()); });
}

ScopedProcess::~ScopedProcess()
{
    stop();
}

void ScopedProcess::stop()
{
    const pid_t pid = startedPid;
    startedPid = 0;
    if (pid <= 0)
        return;
    if (state() != QProcess::NotRunning) {
        ::kill(pid, SIGCONT);
        ::kill(pid, stopSignal);
        if (!waitForFinished(10000)) {
            ::kill(group == Group::Own ? -pid : pid, SIGKILL);
            waitForFinished(5000);
        }
    }
    if (group == Group::Own && !QTest::qWaitFor([pid] { return groupMembers(pid).isEmpty(); }, 5000))
        ::kill(-pid, SIGKILL);
}

QList<qint64> ScopedProcess::groupMembers(pid_t leader)
{
    return ProcessInfo::groupMembers(leader);
}
