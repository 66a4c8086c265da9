#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "platform/paths.h"

namespace plat {

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        // The old descriptor is closed before the new one is taken over, and other is emptied so
        // that its destructor does not close the same descriptor again.
        close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

File File::openReadReal(const std::string& realPath) {
    return File(::open(realPath.c_str(), O_RDONLY | O_CLOEXEC));
}

File File::openRead(std::string_view gamePath) {
    const auto real = resolvePath(gamePath);
    if (!real) return File();
    return openReadReal(*real);
}

File File::createReal(const std::string& realPath) {
    return File(::open(realPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
}

File File::create(std::string_view gamePath) {
    const auto real = resolvePath(gamePath);
    if (!real) return File();
    return createReal(*real);
}

void File::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

File File::duplicate() const { return File(fd_ < 0 ? -1 : ::fcntl(fd_, F_DUPFD_CLOEXEC, 0)); }

std::int64_t File::read(void* buffer, std::size_t count) {
    if (fd_ < 0) return -1;
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd_, out + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // An error after some bytes is reported as a short count: 60 of 100 bytes read before
            // the failure give 60, not -1.
            return done > 0 ? static_cast<std::int64_t>(done) : -1;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(done);
}

bool File::write(std::span<const std::uint8_t> data) {
    if (fd_ < 0) return false;
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd_, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Bytes written before the error stay in the file.
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::int64_t File::seek(std::int64_t offset, From from) {
    if (fd_ < 0) return -1;
    const int whence = from == From::Start ? SEEK_SET : from == From::Current ? SEEK_CUR : SEEK_END;
    return ::lseek(fd_, static_cast<off_t>(offset), whence);
}

std::int64_t File::tell() const { return fd_ < 0 ? -1 : ::lseek(fd_, 0, SEEK_CUR); }

std::int64_t File::size() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
    return st.st_size;
}

std::int32_t File::dosDateTime() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
    return toDosDateTime(st.st_mtime);
}

// 2000-01-02 03:04:06 gives the date 20<<9 | 1<<5 | 2 = 0x2822 and the time 3<<11 | 4<<5 | 3 =
// 0x1883, together 0x28221883. Years from 2044 set the top bit, so a valid stamp can be negative
// and only -1 means failure.
std::int32_t toDosDateTime(std::int64_t unixSeconds) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm {};
    if (::localtime_r(&t, &tm) == nullptr || tm.tm_year < 80 || tm.tm_year > 80 + 127) return -1;
    const std::uint32_t date = (static_cast<std::uint32_t>(tm.tm_year - 80) << 9) |
                               (static_cast<std::uint32_t>(tm.tm_mon + 1) << 5) | static_cast<std::uint32_t>(tm.tm_mday);
    const std::uint32_t time = (static_cast<std::uint32_t>(tm.tm_hour) << 11) |
                               (static_cast<std::uint32_t>(tm.tm_min) << 5) | static_cast<std::uint32_t>(tm.tm_sec / 2);
    return static_cast<std::int32_t>((date << 16) | time);
}

std::vector<std::uint8_t> readWholeFile(std::string_view gamePath) {
    File f = File::openRead(gamePath);
    const std::int64_t size = f.size();
    if (size <= 0) return {};
    std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
    const std::int64_t got = f.read(data);
    if (got < 0) return {};
    // The file may have shrunk since its size was taken, so the buffer is cut to what was read.
    data.resize(static_cast<std::size_t>(got));
    return data;
}

bool writeFileAtomically(std::string_view gamePath, std::span<const std::uint8_t> data) {
    const auto real = resolvePath(gamePath);
    if (!real) return false;
    const std::string temp = *real + ".tmp";
    {
        File out = File::createReal(temp);
        if (!out.valid()) return false;
        // The data is flushed before the rename, or a crash could leave the final name on
        // incomplete contents. Leaving the inner scope then closes the descriptor.
        if (!out.write(data) || ::fsync(out.fd()) != 0) {
            out.close();
            ::unlink(temp.c_str());
            return false;
        }
    }
    if (std::rename(temp.c_str(), real->c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace plat
