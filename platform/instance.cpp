#include "platform/instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/forks.h"

namespace plat {

std::string runtimeDirectory() {
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg != nullptr && xdg[0] == '/') return xdg;
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = (tmp != nullptr && tmp[0] == '/') ? tmp : "/tmp";
    dir += "/tovan-runtime-" + std::to_string(::getuid());
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
    // Only a real directory that this user owns and nobody else may write to:
    // another user must not be able to hold our lock.
    struct stat st {};
    // lstat does not follow a symbolic link, so a link at this path fails the directory test.
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 0077) != 0)
        return {};
    return dir;
}

InstanceLock::InstanceLock(std::string_view name, std::string dir) {
    if (dir.empty()) dir = runtimeDirectory();
    if (dir.empty()) return;
    path_ = dir + "/" + std::string(name) + ".lock";
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) return;
    // A forked child (a message box's) gets a copy of the descriptor, and
    // the lock belongs to the open file that the copy shares: the child
    // closes its copy, so the lock ends with this process alone.
    closeInForkedChildren(fd_);
    int rc;
    do {
        rc = ::flock(fd_, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        result_ = Result::First;
    } else {
        result_ = errno == EWOULDBLOCK ? Result::AlreadyRunning : Result::Failed;
    }
}

InstanceLock::~InstanceLock() {
    if (fd_ < 0) return;
    keepInForkedChildren(fd_);
    ::close(fd_);
}

}  // namespace plat
