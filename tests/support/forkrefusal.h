#pragma once

// A process that may start threads but no processes of its own, as at a
// process limit: for the child setup of a process a test starts.

// From here on fork() fails with EAGAIN; a clone that shares the memory (a
// thread) still works. clone3 says it does not exist, so that the C library
// starts threads through clone, where the flags can be read. Returns whether
// the filter is in place (it is inherited across exec).
bool refuseNewProcesses();

// Whether the filter can be put in place here and does what it says: a
// child of the test puts it in place and tries to fork (tests QSKIP when
// not, as where seccomp is not available).
bool canRefuseNewProcesses();
