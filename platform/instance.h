// One running copy per user: an exclusive lock on a file in the user's
// runtime directory, held for the lock object's life. The lock goes with the
// process (forked children close their copy of it), so a crashed or killed
// copy never blocks the next start.
#pragma once

#include <string>
#include <string_view>

namespace plat {

class InstanceLock {
public:
    enum class Result { First, AlreadyRunning, Failed };

    // Tries to take the lock "<dir>/<name>.lock"; dir empty: runtimeDirectory().
    explicit InstanceLock(std::string_view name, std::string dir = {});
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    Result result() const { return result_; }
    const std::string& path() const { return path_; }

private:
    int fd_ = -1;
    Result result_ = Result::Failed;
    std::string path_;
};

// $XDG_RUNTIME_DIR when it is set to an absolute path; otherwise a directory
// of this user's own under the temporary directory, made when missing.
// Empty when neither can be had.
std::string runtimeDirectory();

}  // namespace plat
