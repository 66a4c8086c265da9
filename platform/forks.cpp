#include "platform/forks.h"

#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

namespace plat {
namespace {

// Fork handlers take no argument, so the descriptors to close are the
// process's own table. A child reads it right after the fork, when only
// async-signal-safe calls are allowed: plain atomics, no lock.
struct ClosedSlot {
    std::atomic<int> fd {-1};
};
ClosedSlot closedInChildren[8];

void closeNamedDescriptors() {
    for (ClosedSlot& slot : closedInChildren) {
        const int fd = slot.fd.load();
        if (fd >= 0) ::close(fd);
        slot.fd.store(-1);
    }
}

// The forking process, noted by the forking thread just before the fork: a
// child whose parent already died before it could ask to follow it ends at
// once instead of living on.
thread_local pid_t forkingProcess = 0;

void noteForkingProcess() { forkingProcess = ::getpid(); }

void followParent() {
    // KILL, not TERM: the child still runs the program's signal handlers,
    // which turn TERM into a quit event that nobody reads there.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != forkingProcess) ::_exit(1);
}

}  // namespace

void closeInForkedChildren(int fd) {
    static const int handler = ::pthread_atfork(nullptr, nullptr, &closeNamedDescriptors);
    if (handler != 0) return;
    for (ClosedSlot& slot : closedInChildren) {
        int free = -1;
        if (slot.fd.compare_exchange_strong(free, fd)) return;
    }
}

void keepInForkedChildren(int fd) {
    for (ClosedSlot& slot : closedInChildren) {
        int named = fd;
        if (slot.fd.compare_exchange_strong(named, -1)) return;
    }
}

void endForkedChildrenWithProgram() {
    static const int handler = ::pthread_atfork(&noteForkingProcess, nullptr, &followParent);
    (void)handler;
}

}  // namespace plat
