// What a forked child does first: it closes the descriptors it was told to,
// and it ends with the program once that was set up.
#include "platform/forks.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "tests/platform/forked_family.h"

namespace {

// Which of the two descriptors a forked child finds open: bit 0 the first,
// bit 1 the second.
int openInChild(int first, int second) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit((::fcntl(first, F_GETFD) != -1 ? 1 : 0) | (::fcntl(second, F_GETFD) != -1 ? 2 : 0));
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(ForkedChild, ClosesTheNamedDescriptorsOnly) {
    int named[2], other[2];
    ASSERT_EQ(::pipe(named), 0);
    ASSERT_EQ(::pipe(other), 0);
    EXPECT_EQ(openInChild(named[1], other[1]), 3) << "nothing named yet";
    plat::closeInForkedChildren(named[1]);
    EXPECT_EQ(openInChild(named[1], other[1]), 2);
    EXPECT_NE(::fcntl(named[1], F_GETFD), -1) << "the parent's own stays open";
    plat::keepInForkedChildren(named[1]);
    EXPECT_EQ(openInChild(named[1], other[1]), 3) << "no longer named";
    for (const int fd : {named[0], named[1], other[0], other[1]}) ::close(fd);
}

TEST(ForkedChild, EndsWhenTheProgramIsKilled) {
    using namespace std::chrono_literals;
    platformtest::ForkedFamily family([] { plat::endForkedChildrenWithProgram(); }, [] {});
    ASSERT_TRUE(family.started());
    EXPECT_FALSE(family.childEndsWithin(0ms));
    family.killParent();
    EXPECT_TRUE(family.childEndsWithin(10s)) << "the child outlived the program";
}

}  // namespace
