// TArcLoad: the reader of one ARCG archive. The whole index stays in memory,
// with hash tables of its folded names; the archive file stays open while the
// reader lives, and a lookup hands out a second descriptor of it positioned at
// the entry found.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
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
    // One directory or file record of the index: a name and two numbers.
    struct Record {
        std::string_view name;
        std::uint32_t first = 0;   // FileTableOffset or DataOffset
        std::uint32_t second = 0;  // FileCount or DataSize
    };
    // A file record found by name: its place in the directory and its record.
    struct FileSlot {
        int ordinal = 0;
        Record record;
    };
    // The file records of one directory by folded name, the first of equal
    // names, and how many records lie whole in the index before a damaged one.
    struct FileTable {
        std::unordered_map<std::string, FileSlot> byName;
        int readable = 0;
    };
    // Reads the directory or file record at index offset at and moves at to
    // the next one; false when the record does not lie whole inside the index.
    bool readRecord(std::size_t& at, Record& out) const;
    void indexDirectories();
    // The file table of directory dir, made at its first lookup.
    const FileTable& filesOf(const Record& dir);
    bool findRecord(std::string_view dirName, std::string_view fileName, Record& file);

    std::vector<std::uint8_t> Index;
    bool hasIndex_ = false;
    std::int64_t archiveSize_ = 0;
    plat::File archive_;
    // Folded directory names to the first directory record of each.
    std::unordered_map<std::string, Record> directories_;
    // File tables by their offset and count in the file.
    std::unordered_map<std::uint64_t, FileTable> fileTables_;
};
