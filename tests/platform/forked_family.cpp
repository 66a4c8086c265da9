#include "tests/platform/forked_family.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platformtest {
namespace {

// The child says it runs once its fork handlers and inChild have run, so
// that nothing the test does next races them.
[[noreturn]] void runChild(int release, int ready, const std::function<void()>& inChild) {
    inChild();
    (void)!::write(ready, "r", 1);
    ::close(ready);
    char byte = 0;
    while (::read(release, &byte, 1) > 0) {
    }
    ::_exit(0);
}

// The parent's side: fork the child, keep none of the pipes, and wait to be
// killed.
[[noreturn]] void runParent(int alive, int release, int ready, const std::function<void()>& inParent,
                            const std::function<void()>& inChild) {
    inParent();
    const pid_t child = ::fork();
    if (child < 0) ::_exit(1);
    if (child == 0) runChild(release, ready, inChild);
    ::close(alive);
    ::close(release);
    ::close(ready);
    for (;;) ::pause();
}

}  // namespace

ForkedFamily::ForkedFamily(const std::function<void()>& inParent, const std::function<void()>& inChild) {
    int alive[2], release[2], ready[2];
    if (::pipe(alive) != 0 || ::pipe(release) != 0 || ::pipe(ready) != 0) return;
    parent_ = ::fork();
    if (parent_ == 0) {
        ::close(alive[0]);
        ::close(release[1]);
        ::close(ready[0]);
        runParent(alive[1], release[0], ready[1], inParent, inChild);
    }
    ::close(alive[1]);
    ::close(release[0]);
    ::close(ready[1]);
    alive_ = alive[0];
    release_ = release[1];
    char byte = 0;
    started_ = parent_ > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
}

ForkedFamily::~ForkedFamily() {
    if (release_ >= 0) ::close(release_);
    killParent();
    if (alive_ >= 0) ::close(alive_);
}

void ForkedFamily::killParent() {
    if (parent_ <= 0) return;
    ::kill(parent_, SIGKILL);
    ::waitpid(parent_, nullptr, 0);
    parent_ = -1;
}

bool ForkedFamily::childEndsWithin(std::chrono::milliseconds limit) const {
    pollfd end {alive_, POLLIN, 0};
    return ::poll(&end, 1, static_cast<int>(limit.count())) == 1;
}

}  // namespace platformtest
