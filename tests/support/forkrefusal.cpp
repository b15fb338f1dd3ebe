#include "forkrefusal.h"

#include <cerrno>
#include <cstddef>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

bool refuseNewProcesses()
{
#if !defined(__x86_64__)
    return false; // the system calls below are named for x86-64
#else
    constexpr unsigned allow = SECCOMP_RET_ALLOW;
    constexpr unsigned again = SECCOMP_RET_ERRNO | EAGAIN;
    constexpr unsigned absent = SECCOMP_RET_ERRNO | ENOSYS;
    sock_filter filter[] = {
        /* 0 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        /* 1 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 0, 7),
        /* 2 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        /* 3 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone3, 7, 0),
        /* 4 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fork, 5, 0),
        /* 5 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_vfork, 4, 0),
        /* 6 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 0, 2),
        /* 7 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        /* 8 */ BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_VM, 0, 1),
        /* 9 */ BPF_STMT(BPF_RET | BPF_K, allow),
        /* 10 */ BPF_STMT(BPF_RET | BPF_K, again),
        /* 11 */ BPF_STMT(BPF_RET | BPF_K, absent),
    };
    sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
        && syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
#endif
}

bool canRefuseNewProcesses()
{
    const pid_t child = fork();
    if (child == 0) {
        if (!refuseNewProcesses())
            _exit(1);
        const pid_t grandchild = fork();
        if (grandchild == 0)
            _exit(0);
        _exit(grandchild < 0 && errno == EAGAIN ? 0 : 2);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
