// The one-copy lock: the first holder wins, a second open of the same lock
// (another process, or another descriptor) is told it runs already, and the
// lock goes with its holder, even while a child it forked lives on.
#include "platform/instance.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "tests/platform/forked_family.h"
#include "tools/scratch.h"

namespace {

using Result = plat::InstanceLock::Result;

TEST(InstanceLock, TheSecondHolderIsToldTheFirstRuns) {
    tools::ScratchDir dir;
    {
        // The lock is taken in the constructor and lasts as long as the object, so it needs a
        // name; a temporary would give it up at once.
        const plat::InstanceLock first("game", dir.path());
        EXPECT_EQ(first.result(), Result::First);
        EXPECT_EQ(first.path(), dir.path() + "/game.lock");
        // Refused even within the same process, so the lock belongs to one open of the file and
        // not to the process as a whole.
        const plat::InstanceLock second("game", dir.path());
        EXPECT_EQ(second.result(), Result::AlreadyRunning);
        const plat::InstanceLock other("another", dir.path());
        EXPECT_EQ(other.result(), Result::First) << "locks of other names are independent";
    }
    // The inner scope has destroyed the first holder, so the same name can be locked again. The
    // refused second lock must not have left anything behind that blocks it.
    const plat::InstanceLock again("game", dir.path());
    EXPECT_EQ(again.result(), Result::First) << "released with its holder";
}

TEST(InstanceLock, AnotherProcessIsToldTheFirstRuns) {
    tools::ScratchDir dir;
    const plat::InstanceLock first("game", dir.path());
    ASSERT_EQ(first.result(), Result::First);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child opens the lock anew while the parent still holds it. It leaves through _exit, so
    // it neither returns into the test runner nor runs the exit handlers copied from the parent.
    // Status 1 stands for the expected answer, so an ordinary exit with 0 cannot pass for it.
    if (child == 0) {
        const plat::InstanceLock second("game", dir.path());
        ::_exit(second.result() == Result::AlreadyRunning ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit status has a meaning only if the child ended normally and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

// A message box's child is forked by the holder; when the holder is killed,
// the next start gets the lock although the child still runs.
TEST(InstanceLock, AKilledHoldersChildDoesNotKeepTheLock) {
    using namespace std::chrono_literals;
    tools::ScratchDir dir;
    std::unique_ptr<plat::InstanceLock> held;
    platformtest::ForkedFamily family([&] { held = std::make_unique<plat::InstanceLock>("game", dir.path()); },
                                      // This child outlives its parent, whatever the process set up before.
                                      [] { ::prctl(PR_SET_PDEATHSIG, 0); });
    ASSERT_TRUE(family.started());
    EXPECT_EQ(plat::InstanceLock("game", dir.path()).result(), Result::AlreadyRunning) << "the parent holds it";
    family.killParent();
    ASSERT_FALSE(family.childEndsWithin(0ms)) << "the child runs on";
    EXPECT_EQ(plat::InstanceLock("game", dir.path()).result(), Result::First);
}

TEST(InstanceLock, ALockThatCannotBeMadeFails) {
    const plat::InstanceLock lock("game", "/nonexistent-directory-for-the-lock");
    // Failure is reported as a result of its own, distinct from a lock that is already held.
    EXPECT_EQ(lock.result(), Result::Failed);
}

TEST(InstanceLock, TheRuntimeDirectoryIsTheUsersOwn) {
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    // Copied before the first setenv, which may invalidate the pointer from getenv. Afterwards
    // saved serves only to tell whether the variable was set.
    const std::string keep = saved != nullptr ? saved : "";
    ::setenv("XDG_RUNTIME_DIR", "/run/user/somewhere", 1);
    EXPECT_EQ(plat::runtimeDirectory(), "/run/user/somewhere");
    ::setenv("XDG_RUNTIME_DIR", "relative/path", 1);
    const std::string fallback = plat::runtimeDirectory();
    ASSERT_FALSE(fallback.empty()) << "a relative setting is not used";
    struct stat st {};
    ASSERT_EQ(::stat(fallback.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, ::getuid());
    // No permission bits for the group or for others.
    EXPECT_EQ(st.st_mode & 0077, 0u);
    if (saved != nullptr) {
        ::setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
    } else {
        ::unsetenv("XDG_RUNTIME_DIR");
    }
}

}  // namespace
