// Files: one owner per open descriptor, 64-bit positions, DOS date stamps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class File {
public:
    File() = default;
    ~File() { close(); }
    File(File&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens a game path (CP932, Windows separators) for reading; invalid on failure.
    static File openRead(std::string_view gamePath);
    // Creates or truncates a game path for writing; invalid on failure.
    static File create(std::string_view gamePath);
    // The same for real (already resolved) paths.
    static File openReadReal(const std::string& realPath);
    static File createReal(const std::string& realPath);

    bool valid() const { return fd_ >= 0; }
    explicit operator bool() const { return valid(); }
    int fd() const { return fd_; }
    void close();
    // A second descriptor of the same open file; it shares the position.
    // Invalid when this one is, or the system refused.
    File duplicate() const;

    // Bytes read (fewer at end of file), or -1 on error. Retries interrupted reads.
    std::int64_t read(void* buffer, std::size_t count);
    std::int64_t read(std::span<std::uint8_t> buffer) { return read(buffer.data(), buffer.size()); }
    bool readExact(std::span<std::uint8_t> buffer) {
        return read(buffer) == static_cast<std::int64_t>(buffer.size());
    }
    bool write(std::span<const std::uint8_t> data);

    enum class From { Start, Current, End };
    // New position from the start, or -1 on failure.
    std::int64_t seek(std::int64_t offset, From from = From::Start);
    std::int64_t tell() const;
    std::int64_t size() const;
    // Last-write time in local time as a DOS date and time: date in the high
    // 16 bits, time (two-second units) in the low 16 bits; -1 when unknown.
    std::int32_t dosDateTime() const;

private:
    explicit File(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// The whole file at a game path; empty when it cannot be read.
std::vector<std::uint8_t> readWholeFile(std::string_view gamePath);

// Writes a file through a temporary beside it and a rename, so a failed write
// leaves any earlier file whole.
bool writeFileAtomically(std::string_view gamePath, std::span<const std::uint8_t> data);

// Converts a POSIX time to the DOS date/time form in local time; -1 before 1980.
std::int32_t toDosDateTime(std::int64_t unixSeconds);

}  // namespace plat
