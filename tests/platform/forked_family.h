// A parent process with one child of its own, for tests of what outlives
// whom. The parent runs inParent, forks the child and then waits to be
// killed; the child runs inChild and then waits until the family is let go.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>

namespace platformtest {

class ForkedFamily {
public:
    ForkedFamily(const std::function<void()>& inParent, const std::function<void()>& inChild);
    // Lets the child go and kills the parent if it still runs.
    ~ForkedFamily();
    ForkedFamily(const ForkedFamily&) = delete;
    ForkedFamily& operator=(const ForkedFamily&) = delete;

    // Both processes run (the parent forked the child).
    bool started() const { return started_; }
    void killParent();
    // True when the child has ended within the time.
    bool childEndsWithin(std::chrono::milliseconds limit) const;

private:
    pid_t parent_ = -1;
    bool started_ = false;
    int alive_ = -1;    // read end; the child alone holds the write end
    int release_ = -1;  // write end; the child waits for it to close
};

}  // namespace platformtest
