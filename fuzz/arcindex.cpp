// The archive reader over arbitrary files: the first byte gives the length of
// a path to look up, the next bytes the path, the rest is the archive.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_file.h"
#include "graphics/arcload.h"
#include "platform/dialogs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static plat::RecordingDialogs dialogs;
    static plat::ScopedDialogs scope(dialogs);
    dialogs.messages.clear();
    if (size < 1) return 0;
    const std::size_t pathBytes = std::min<std::size_t>(data[0], size - 1);
    const std::string looked(reinterpret_cast<const char*>(data + 1), pathBytes);
    fuzz::InputFile& file = fuzz::inputFile();
    file.write(data + 1 + pathBytes, size - 1 - pathBytes);

    TArcLoad arc;
    arc.Open(file.path());
    for (const std::string& path : {looked, std::string("FlgTbl"), std::string("SE\\A1_19288"), std::string("a\\b\\c")}) {
        if (arc.OpenFile(path)) {
            std::uint8_t buffer[64];
            arc.Read(buffer, std::min(arc.EntrySize, 64));
            arc.Close();
        }
        if (arc.FindIndex(path) >= 0) arc.Detach();
    }
    return 0;
}
