// Writes a few well-formed inputs for each fuzz target that has no committed
// corpus, framed the way the target reads its input, so that short runs start
// deep inside the formats: write_fuzz_seeds <dir> makes <dir>/fuzz_<target>/.
// Every seed is loaded once here; one that does not load fails the writer.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/arcload.h"
#include "graphics/bal.h"
#include "graphics/dibunit.h"
#include "graphics/tmbf.h"
#include "platform/bytes.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/movie.h"
#include "platform/pictures.h"
#include "tools/arcwriter.h"
#include "tools/balwriter.h"
#include "tools/imagerecord.h"
#include "tools/mbfwriter.h"
#include "tools/moviewriter.h"
#include "tools/scratch.h"
#include "tools/tx04writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The file behind one byte that picks how a target reads the rest.
Bytes afterByte(std::uint8_t first, const Bytes& file) {
    // The braces make a vector holding the one byte; parentheses would make one of that many zero
    // bytes, empty for 0.
    Bytes out {first};
    out.insert(out.end(), file.begin(), file.end());
    return out;
}

// A picture with smooth gradients, flat runs and a repeated block, so that
// the TX04 encoder uses every kind of code on it.
tools::RecordPicture patterned(int width, int height, int bitCount) {
    tools::RecordPicture p = tools::RecordPicture::blank(width, height, bitCount);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* px = p.pixel(x, y);
            for (int c = 0; c < p.bytesPerPixel(); ++c) {
                // Splits each row into thirds. At width 40, x from 0 to 12 is the gradient, 13 to
                // 25 is flat, and 26 to 39 repeats every four pixels. For x 5, y 2 and c 1 the
                // gradient gives 20 + 4 = 24. Large values wrap in the cast below: 273 is stored
                // as 17.
                const int v = x < width / 3 ? x * 4 + y * (c + 1) : x < 2 * width / 3 ? 0x80 + c : (x % 4) * 50 + c;
                px[c] = static_cast<std::uint8_t>(v);
            }
        }
    }
    if (bitCount == 8) {
        // 256 entries of four bytes. Entry 3 holds 3, 4, 5 and 6; the last entries wrap past 255.
        p.Colors.resize(1024);
        for (std::size_t i = 0; i < p.Colors.size(); ++i) p.Colors[i] = static_cast<std::uint8_t>(i / 4 + i % 4);
    }
    return p;
}

Bytes bmRecord(const tools::RecordPicture& p) {
    plat::ByteWriter out;
    tools::writeBM(out, p);
    return out.take();
}

Bytes bcRecord(const tools::RecordPicture& p) {
    plat::ByteWriter out;
    tools::writeBC(out, p);
    return out.take();
}

// The result is the bare JPEG stream, with no record header in front. The depth of 24 gives the
// encoder three bytes per pixel.
Bytes jpegRecord(int width, int height) {
    const tools::RecordPicture p = patterned(width, height, 24);
    return plat::encodeJpeg(p.Pixels.data(), width, height, p.stride(), 80);
}

// Puts the seeds under the root given by the caller, while the files made for the load checks go
// to a scratch directory of its own and so stay out of the corpus.
class SeedWriter {
public:
    explicit SeedWriter(std::filesystem::path root) : root_(std::move(root)) {}

    // Writes one seed; false (with a message) when it does not load.
    bool write(std::string_view target, std::string_view name, const Bytes& bytes, bool loads) {
        const std::filesystem::path dir = root_ / ("fuzz_" + std::string(target));
        std::filesystem::create_directories(dir);
        plat::File out = plat::File::createReal((dir / name).string());
        if (!out.valid() || !out.write(bytes)) {
            std::fprintf(stderr, "write_fuzz_seeds: cannot write %s\n", (dir / name).c_str());
            return false;
        }
        // The seed is already on disk at this point, so one that does not load can still be looked
        // at after the message.
        if (!loads) std::fprintf(stderr, "write_fuzz_seeds: %s does not load\n", (dir / name).c_str());
        return loads;
    }

    const tools::ScratchDir& scratch() const { return scratch_; }

private:
    std::filesystem::path root_;
    tools::ScratchDir scratch_;
};

// Passes the size along because a JPEG is decoded only when the loader knows it. Success is judged
// by the unit having pixels afterwards.
bool recordLoads(const SeedWriter& w, const Bytes& record) {
    const std::string path = w.scratch().write("record", record);
    plat::File handle = plat::File::openReadReal(path);
    TDIBUnit unit;
    unit.LoadSized(handle, static_cast<int>(record.size()));
    return unit.Bits != nullptr;
}

// Input: path length, path, a byte with the top bit clear, the archive.
bool archiveSeeds(SeedWriter& w) {
    bool ok = true;
    tools::ArcWriter flat;
    flat.add("FlgTbl", std::string(40, '\x01'));
    flat.add("SE\\A1_19288", "RIFF");
    flat.add("SE\\B2", std::string(300, 'b'));
    flat.add("a\\b\\c", "abc");
    // Holds the same folder in two spellings and one name added twice, so the lookups meet both
    // near and exact duplicates.
    tools::ArcWriter mixed;
    mixed.add("Data\\one", "1");
    mixed.add("DATA\\two", "22");
    mixed.add("Data\\one", "again");
    mixed.add("FlgTbl", std::string(2, '\0'));
    const std::pair<const char*, const tools::ArcWriter*> archives[] = {{"flat", &flat}, {"mixed", &mixed}};
    // Differs in case from the entry added to the flat archive. Its 11 characters make the input
    // start with the byte 11, then the path, a 0 and the archive.
    const std::string looked = "se\\a1_19288";
    for (const auto& [name, writer] : archives) {
        const Bytes archive = writer->build();
        const std::string path = w.scratch().write("archive", archive);
        TArcLoad arc;
        // Both archives hold FlgTbl, so failing to find it means the index was not read properly.
        const bool loads = arc.Open(path) && arc.FindIndex("FlgTbl") >= 0;
        Bytes input {static_cast<std::uint8_t>(looked.size())};
        input.insert(input.end(), looked.begin(), looked.end());
        input.push_back(0);
        input.insert(input.end(), archive.begin(), archive.end());
        // Unlike a short-circuiting and, this still calls write after an earlier failure, so one
        // bad seed does not keep the others from being written.
        ok &= w.write("arcindex", name, input, loads);
    }
    return ok;
}

// Input: the animation file itself.
bool balSeeds(SeedWriter& w) {
    bool ok = true;
    std::vector<TAnmGroupRec> groups(2);
    groups[0].Name = "Base";
    groups[0].Parts = {{0, 0, 0, 0}, {1, 0, 4, 2}};
    groups[1].Name = "Eyes";
    groups[1].Parts = {{1, 0, -3, 5}};
    std::vector<TAnmSeqRec> sequences(1);
    sequences[0].Name = "\x83\x4E\x83\x8A\x83\x62\x83\x4E";  // "クリック"
    sequences[0].Frames = {{1, 0, 2, {}, {}}, {2, 1, 3, {}, {}}, {0, 0, 0, {}, {}}};
    // The third cell is given no image, so the bank also has an entry without pixels. The size
    // must match the count checked after loading.
    std::vector<tools::DbCell> cells(3);
    // One index per pixel, 5 * 3 = 15, with a full table of 256 four-byte colours. The 32-bit cell
    // below needs 4 * 4 * 4 = 64 bytes.
    cells[0].Image = tools::cellImage8(5, 3, std::vector<std::uint8_t>(1024, 0x40), std::vector<std::uint8_t>(15, 2));
    cells[1].Image = tools::cellImage32(4, 4, std::vector<std::uint8_t>(64, 0x99));
    cells[1].X = 7;
    cells[1].Flags = 1;
    // The lowest and highest versions that the bal target's recipe draws, and one pair in between.
    for (const auto& [anm, db] : {std::pair {0, 0}, std::pair {2, 1}, std::pair {9, 3}}) {
        const Bytes file = tools::writeBal(tools::writeAnmTable(anm, groups, sequences), tools::writeDbBank(db, cells));
        plat::File handle = plat::File::openReadReal(w.scratch().write("anim.bal", file));
        TBalRef bal = TBal::Create();
        // The counts are compared too, so a load that reports success but loses a group or a cell
        // is still rejected.
        const bool loads = bal->Load(handle) && bal->Script->GroupCount() == 2 && bal->Cells->Count == 3;
        ok &= w.write("bal", "anm" + std::to_string(anm) + "-db" + std::to_string(db), file, loads);
    }
    return ok;
}

// Input: a byte that is 0 modulo 4, then the record.
bool imageRecordSeeds(SeedWriter& w) {
    bool ok = true;
    // The BM rows hold 13, 18 and 33 bytes of pixels, none a multiple of four, so row padding
    // matters when they are read.
    const std::pair<std::string, Bytes> records[] = {
        {"bm8", bmRecord(patterned(13, 7, 8))},  {"bm16", bmRecord(patterned(9, 5, 16))},
        {"bm24", bmRecord(patterned(11, 6, 24))}, {"bc24", bcRecord(patterned(40, 12, 24))},
        {"bc32", bcRecord(patterned(24, 10, 32))}, {"jpeg", jpegRecord(24, 16)},
    };
    // The load check gets the bare record, as the target strips the leading byte. That 0 selects
    // the branch that passes the rest on unchanged.
    for (const auto& [name, record] : records) ok &= w.write("imagerecord", name, afterByte(0, record), recordLoads(w, record));
    return ok;
}

// Input: the pack itself.
bool mbfSeeds(SeedWriter& w) {
    bool ok = true;
    tools::MbfWriter plain;
    plain.add("bm", bmRecord(patterned(6, 4, 24)));
    plain.add("bc", bcRecord(patterned(8, 5, 32)));
    tools::MbfWriter based;
    based.setBase(bcRecord(patterned(16, 8, 24)));
    // The widths run from 4 to 7 and the depths alternate between 24 and 32 bits, so neighbouring
    // parts differ in both.
    for (int i = 0; i < 4; ++i) based.add("part" + std::to_string(i), bcRecord(patterned(4 + i, 3, i % 2 ? 32 : 24)));
    // A copy, so the size set on the next line leaves the plain pack as it was.
    tools::MbfWriter lazy = plain;
    // Declares a size at the threshold, so that this small pack is loaded lazily without holding
    // that much picture data.
    lazy.setPictureDataSize(TMBF::kLazyThreshold);
    const std::pair<const char*, const tools::MbfWriter*> packs[] = {{"plain", &plain}, {"based", &based}, {"lazy", &lazy}};
    for (const auto& [name, writer] : packs) {
        const Bytes pack = writer->build();
        const std::string path = w.scratch().write("pack.mbf", pack);
        plat::File handle = plat::File::openReadReal(path);
        TMBF loaded;
        loaded.Load(path, handle);
        // Asking for the first unit makes a lazy pack decode a picture as well, which the count
        // alone would not show.
        const bool loads = loaded.Count() > 0 && loaded.Unit(0) != nullptr;
        ok &= w.write("mbf", name, pack, loads);
    }
    return ok;
}

// Input: a byte 0, then the movie file.
bool movieSeeds(SeedWriter& w) {
    bool ok = true;
    tools::NumberedMovie withSound;
    withSound.width = 64;
    withSound.height = 48;
    withSound.frames = 6;
    tools::NumberedMovie silent = withSound;
    silent.toneHz = 0;
    const std::pair<const char*, const tools::NumberedMovie*> movies[] = {{"sound", &withSound}, {"silent", &silent}};
    for (const auto& [name, movie] : movies) {
        const std::string path = w.scratch().file("movie.mpg");
        // Returns at once, so the remaining movies are skipped when the encoder fails.
        if (!tools::writeNumberedMovie(path, *movie)) return false;
        plat::MovieOptions options;
        options.width = 40;
        options.height = 30;
        options.sound = plat::MovieSound::Pulled;
        // Uses the same size and sound options as the movie target, but only opens the movie.
        // Nothing is played, so no clock is set.
        const bool loads = plat::Movie::open(path, options) != nullptr;
        ok &= w.write("movie", name, afterByte(0, plat::readWholeFile(path)), loads);
    }
    return ok;
}

// Input: the stream itself.
bool tx04Seeds(SeedWriter& w) {
    bool ok = true;
    const tools::RecordPicture pictures[] = {patterned(120, 40, 24), patterned(33, 9, 8), patterned(20, 20, 32)};
    for (const tools::RecordPicture& p : pictures) {
        // The encoder gets the row-delta form of the picture, and the decoder gives back that
        // form, so the comparison below is with these bytes and not with the picture.
        const Bytes pixels = tools::applyRowDelta(p);
        const Bytes stream = tools::encodeTX04(pixels, p.stride(), p.Height);
        Bytes out(pixels.size() + TDIBUnit::kLoadSpareBytes);
        // The decoder must report the exact pixel size, 360 * 40 = 14400 for the first picture,
        // and reproduce each byte. The spare bytes at the end of the buffer are not compared.
        const bool loads = TDIBUnit::DecodeTX04(stream, out) == p.stride() * p.Height &&
                           std::equal(pixels.begin(), pixels.end(), out.begin());
        // The depth alone tells the files apart, so a second picture of the same depth would
        // overwrite the first one's seed.
        ok &= w.write("tx04", "bits" + std::to_string(p.BitCount), stream, loads);
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_fuzz_seeds <dir>\n");
        return 2;
    }
    // Must be in place before the first load and last until the end of main, so that messages
    // raised by the loaders are recorded here.
    plat::RecordingDialogs dialogs;
    plat::ScopedDialogs scope(dialogs);
    SeedWriter w(argv[1]);
    bool ok = archiveSeeds(w);
    ok &= balSeeds(w);
    ok &= imageRecordSeeds(w);
    ok &= mbfSeeds(w);
    ok &= movieSeeds(w);
    ok &= tx04Seeds(w);
    // Returns 1 if any seed failed; a wrong argument count has already returned 2.
    return ok ? 0 : 1;
}
