// Plays damaged movies: the input either is the file itself (first byte 0)
// or patches a small valid movie, as pairs of a position (u32, taken modulo
// the file's size) and a byte XORed into it. Every movie must open or fail,
// and a played one must end, within a bounded number of frames.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/movie.h"
#include "tools/moviewriter.h"
#include "tools/scratch.h"

namespace {

std::vector<char> gMovie;

// Removed with its files when the process exits.
const tools::ScratchDir& scratch() {
    static const tools::ScratchDir dir;
    return dir;
}

std::string scratchFile(const char* name) { return scratch().file(name); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tools::NumberedMovie fixture;
    fixture.width = 64;
    fixture.height = 48;
    fixture.frames = 8;
    if (!tools::writeNumberedMovie(scratchFile("seed.mpg"), fixture)) std::abort();
    std::ifstream in(scratchFile("seed.mpg"), std::ios::binary);
    gMovie.assign(std::istreambuf_iterator<char>(in), {});
    if (gMovie.empty()) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    plat::ByteReader input({data, size});
    std::vector<char> file;
    if (input.u8() == 0 || !input.ok()) {
        file.assign(reinterpret_cast<const char*>(data) + input.pos(), reinterpret_cast<const char*>(data) + size);
    } else {
        file = gMovie;
        while (input.remaining() >= 5) {
            const std::uint32_t at = input.u32();
            file[at % file.size()] ^= static_cast<char>(input.u8());
        }
    }
    const std::string path = scratchFile("input.mpg");
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(file.data(), static_cast<std::streamsize>(file.size()));

    plat::ManualClock clock;
    plat::MovieOptions options;
    options.width = 40;
    options.height = 30;
    options.sound = plat::MovieSound::Pulled;
    options.clock = &clock;
    auto movie = plat::Movie::open(path, options);
    if (!movie || !movie->play()) return 0;
    std::vector<std::int16_t> sound(2 * 2048);
    for (int frame = 0; frame < 2000; ++frame) {
        if (movie->update() == plat::MovieUpdate::Ended) return 0;
        movie->pullSound(sound);
        clock.advance(40);
    }
    std::abort();  // a damaged movie that never ends would hang the game
}
