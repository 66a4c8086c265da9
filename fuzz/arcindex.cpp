// The archive reader over arbitrary files. The first byte gives the length of
// a path to look up and the next bytes the path. With the top bit of a second
// byte clear the rest is the archive as it is; with it set, the rest names
// entries of an archive built by the writer, whose bytes are then flipped
// where the input says, so damage reaches deep into a well-formed index.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_file.h"
#include "graphics/arcload.h"
#include "platform/bytes.h"
#include "platform/dialogs.h"
#include "tools/arcwriter.h"

namespace {

std::vector<std::uint8_t> makeArchive(plat::ByteReader& in) {
    tools::ArcWriter writer;
    const unsigned entries = in.u8() % 8;
    for (unsigned i = 0; i < entries && in.ok(); ++i) {
        const std::size_t nameBytes = in.u8() % 24;
        const auto name = in.take(nameBytes);
        const std::string path(reinterpret_cast<const char*>(name.data()), name.size());
        writer.add(path, std::string(in.u8() % 16, 'x'));
    }
    std::vector<std::uint8_t> archive = writer.build();
    while (in.ok() && in.remaining() >= 3) {
        const std::size_t at = in.u16() % archive.size();
        archive[at] ^= in.u8();
    }
    return archive;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static plat::RecordingDialogs dialogs;
    static plat::ScopedDialogs scope(dialogs);
    dialogs.messages.clear();
    if (size < 2) return 0;
    const std::size_t pathBytes = std::min<std::size_t>(data[0], size - 2);
    const std::string looked(reinterpret_cast<const char*>(data + 1), pathBytes);
    const bool built = (data[1 + pathBytes] & 0x80) != 0;
    plat::ByteReader rest({data + 2 + pathBytes, size - 2 - pathBytes});
    const std::vector<std::uint8_t> archive =
        built ? makeArchive(rest) : std::vector<std::uint8_t>(rest.bytes().begin(), rest.bytes().end());
    fuzz::InputFile& file = fuzz::inputFile();
    file.write(archive.data(), archive.size());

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
