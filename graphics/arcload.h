// TArcLoad: the reader of one ARCG archive. The whole index stays in memory;
// a lookup reopens the archive file positioned at the entry found.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

struct TArcHeader {
    std::array<char, 4> Magic {};
    std::uint32_t Version = 0;
    std::uint32_t IndexOffset = 0;
    std::uint32_t IndexSize = 0;
    std::uint16_t DirCount = 0;
    std::array<std::uint8_t, 14> Reserved {};

    static constexpr std::size_t kBytes = 32;
};

class TArcLoad {
public:
    TArcLoad() = default;
    TArcLoad(const TArcLoad&) = delete;
    TArcLoad& operator=(const TArcLoad&) = delete;

    bool Open(const std::string& path);
    // The lookup with messages; leaves Handle open at the entry on success.
    bool OpenFile(std::string_view path);
    // The lookup without messages: the entry's file index, or -1.
    int FindIndex(std::string_view path);
    bool Find(std::string_view path, bool showMessages);
    // Reads from the open entry; 0 when none is open.
    int Read(void* buffer, int count);
    void Close();
    // Forgets the entry after a loader consumed (and closed) the handle; a
    // handle the loader left open is closed here, so none leaks.
    void Detach();

    std::string FileName;
    bool ArchiveMode = true;
    plat::File Handle;
    int EntrySize = 0;
    int EntryOffset = 0;
    TArcHeader Header;
    int FileIndex = 0;
    std::int32_t FileDate = -1;

private:
    struct Record;
    // Reads the directory or file record at index offset at and moves at to
    // the next one; false when the record does not lie whole inside the index.
    bool readRecord(std::size_t& at, Record& out) const;

    std::vector<std::uint8_t> Index;
    bool hasIndex_ = false;
    std::int64_t archiveSize_ = 0;
};
