// The built libOndari.so: its dynamic symbol table, every export by name, and
// the exports' answers, under SDL's dummy and disk audio drivers.
#include <dlfcn.h>
#include <elf.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "soundfixtures.h"
#include "sound/results.h"
#include "tools/soundwriters.h"

// SDL's audio start-up can leave libdbus's own allocations behind; they are
// not the library's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

using namespace soundtest;
using namespace ondari;

// Compared as a set with the library's dynamic symbols, so the order is free but the content is
// exact: an export added to or dropped from the library needs the same change here.
const char* const kExports[] = {
    "OD_Init", "OD_Close", "OD_LoadWSM", "OD_GetWSMTrackCount", "OD_GetWSMLabel", "OD_GetWSMName", "OD_PlayWSM",
    "OD_FadeInWSM", "OD_FadeWSM", "OD_StopWSM", "OD_PauseWSM", "OD_GetWSMPlaying", "OD_GetWSMVolume",
    "OD_SetWSMVolume", "OD_GetWavVolume", "OD_SetWavVolume", "OD_GetVoiceVolume", "OD_SetVoiceVolume",
    "OD_SetWSMEnabled", "OD_SetVoiceEnabled", "OD_SetWavEnabled", "OD_GetWSMEnabled", "OD_GetVoiceEnabled",
    "OD_GetWavEnabled", "OD_PlayWav", "OD_FadeOutWav", "OD_StopWavAll", "OD_PlayVoice", "OD_StopVoice",
    "OD_IsVoicePlaying", "OD_LoadStaticWav", "OD_PlayStaticWav", "OD_UnloadStaticWav",
};

// The library, loaded for the test's lifetime, with its exports by name.
class Library {
public:
    // RTLD_NOW resolves the library's undefined functions at load, so a missing one shows here and
    // not in a later call. RTLD_LOCAL keeps its symbols out of the global scope, leaving the
    // handle as the way to them. A failed load leaves a null handle, which is why tests assert
    // loaded() before any call.
    Library() : handle_(::dlopen(ONDARI_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL)) {}
    ~Library() {
        if (handle_) {
            // The engine must be gone before its code is unmapped. Closing is harmless when a test
            // has already closed it or never had one, since OD_Close then answers 0 too.
            call<std::int32_t()>("OD_Close");
            ::dlclose(handle_);
        }
    }
    bool loaded() const { return handle_ != nullptr; }
    // dlsym on a handle also searches the library's dependencies, so a non-null answer alone does
    // not prove that the library itself defines the name; definedDynamicSymbols settles that.
    void* symbol(const char* name) const { return ::dlsym(handle_, name); }
    template <typename Signature>
    Signature* fn(const char* name) const {
        return reinterpret_cast<Signature*>(symbol(name));
    }
    // The caller must name an existing export and spell its signature exactly, because dlsym
    // carries no type to check against. The arguments convert to the parameter types of Signature,
    // so a plain nullptr arrives as void* or const char*.
    template <typename Signature, typename... Args>
    std::int32_t call(const char* name, Args... args) const {
        return fn<Signature>(name)(args...);
    }

private:
    void* handle_;
};

using Void = std::int32_t();
using Int = std::int32_t(std::int32_t);

// Names of the defined global and weak symbols of an ELF64 file's dynamic table.
std::set<std::string> definedDynamicSymbols(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::set<std::string> names;
    // An unreadable or too short file gives an empty set, which then fails the comparison with
    // kExports.
    if (bytes.size() < sizeof(Elf64_Ehdr)) return names;
    Elf64_Ehdr header;
    std::memcpy(&header, bytes.data(), sizeof header);
    for (int i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr section;
        // Section header i lies i * e_shentsize bytes after e_shoff. Copying it out avoids reading
        // a struct through a byte pointer.
        std::memcpy(&section, bytes.data() + header.e_shoff + static_cast<std::size_t>(i) * header.e_shentsize,
                    sizeof section);
        // Only the dynamic table counts, as it is what the loader sees; the full symbol table
        // would also list internal names.
        if (section.sh_type != SHT_DYNSYM) continue;
        Elf64_Shdr strings;
        // For a symbol table, sh_link is the index of the section that holds its strings.
        std::memcpy(&strings, bytes.data() + header.e_shoff + std::size_t{section.sh_link} * header.e_shentsize,
                    sizeof strings);
        // The bound asks for a whole entry, so a partial one at the section's end is not read.
        for (std::size_t at = section.sh_offset; at + sizeof(Elf64_Sym) <= section.sh_offset + section.sh_size;
             at += sizeof(Elf64_Sym)) {
            Elf64_Sym sym;
            std::memcpy(&sym, bytes.data() + at, sizeof sym);
            const int bind = ELF64_ST_BIND(sym.st_info);
            // Undefined entries are the library's imports, and local ones cannot be linked
            // against; neither is an export.
            if (sym.st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK)) continue;
            // st_name is a byte offset into the string section, where each name ends with a null.
            names.insert(bytes.data() + strings.sh_offset + sym.st_name);
        }
    }
    return names;
}

TEST(Exports, TheLibraryExportsItsThirtyThreeFunctionsAndNothingElse) {
    Library lib;
    ASSERT_TRUE(lib.loaded()) << ::dlerror();
    for (const char* name : kExports) EXPECT_NE(lib.symbol(name), nullptr) << name;
    const auto defined = definedDynamicSymbols(ONDARI_LIBRARY_PATH);
    // The loop above names a missing export; this equality also catches an extra one, such as a
    // helper left visible.
    EXPECT_EQ(defined, std::set<std::string>(std::begin(kExports), std::end(kExports)));
}

TEST(Exports, WithoutAnEngineEveryCallAnswersNotInitialized) {
    Library lib;
    ASSERT_TRUE(lib.loaded());
    // The marker shows below that a refused OD_GetWSMLabel writes nothing into the caller's
    // buffer.
    char out[128] = "untouched";
    EXPECT_EQ(lib.call<Void>("OD_Close"), 0);
    // Getters, setters, loads and plays of several signatures must all give the same answer. This
    // relies on earlier tests having closed their engine, which ~Library does.
    const std::int32_t results[] = {
        lib.call<Void>("OD_GetWSMTrackCount"), lib.call<Void>("OD_GetWSMVolume"), lib.call<Void>("OD_StopWSM"),
        lib.call<Int>("OD_PlayWSM", 1), lib.call<Int>("OD_SetWavVolume", 50), lib.call<Int>("OD_SetWSMEnabled", 0),
        lib.call<Void>("OD_GetVoiceEnabled"), lib.call<Void>("OD_IsVoicePlaying"),
        lib.call<std::int32_t(std::int32_t, char*)>("OD_GetWSMLabel", 1, out),
        lib.call<std::int32_t(const char*)>("OD_LoadWSM", "x.wsm"),
        lib.call<std::int32_t(const char*, std::int32_t)>("OD_PlayStaticWav", "click", 50),
        lib.call<std::int32_t(const char*, std::int32_t, std::int32_t, std::int32_t)>("OD_PlayVoice", "v", 0, 0, 1),
    };
    for (std::int32_t r : results) EXPECT_EQ(r, srNotInitialized);
    EXPECT_STREQ(out, "untouched");
}

TEST(Exports, AnswersOfAnEngineUnderTheDummyDriver) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Declared before lib and so destroyed after it: the engine closes before the fixture
    // directory object goes.
    ScratchFiles files;
    Library lib;
    ASSERT_TRUE(lib.loaded());
    ASSERT_EQ(lib.call<std::int32_t(void*)>("OD_Init", nullptr), 0);
    EXPECT_EQ(lib.call<std::int32_t(void*)>("OD_Init", nullptr), srAlreadyInitialized);
    // The starting volumes differ: 80 for music, 100 for effects and voices.
    EXPECT_EQ(lib.call<Void>("OD_GetWSMVolume"), 80);
    EXPECT_EQ(lib.call<Void>("OD_GetWavVolume"), 100);
    EXPECT_EQ(lib.call<Void>("OD_GetVoiceVolume"), 100);
    EXPECT_EQ(lib.call<Void>("OD_GetWSMEnabled"), 1);
    EXPECT_EQ(lib.call<Void>("OD_GetWSMTrackCount"), 0);

    // 256 is 0x100, whose low byte is 0, so this switches the music off although the argument is
    // not zero.
    EXPECT_EQ(lib.call<Int>("OD_SetWSMEnabled", 256), 0);
    EXPECT_EQ(lib.call<Void>("OD_GetWSMEnabled"), 0) << "only the low byte counts";
    // The byte is kept as given: the getter answers 2, not a normalized 1.
    EXPECT_EQ(lib.call<Int>("OD_SetWSMEnabled", 2), 0);
    EXPECT_EQ(lib.call<Void>("OD_GetWSMEnabled"), 2);
    EXPECT_EQ(lib.call<Int>("OD_SetVoiceEnabled", 0x100), 0);
    EXPECT_EQ(lib.call<Void>("OD_GetVoiceEnabled"), 0);
    EXPECT_EQ(lib.call<Int>("OD_SetWavEnabled", 7), 0);
    EXPECT_EQ(lib.call<Void>("OD_GetWavEnabled"), 7);

    // Volumes run from 0 to 100; a value just outside is refused and the old 100 stays.
    EXPECT_EQ(lib.call<Int>("OD_SetWavVolume", 101), srBadVolume);
    EXPECT_EQ(lib.call<Int>("OD_SetWavVolume", -1), srBadVolume);
    EXPECT_EQ(lib.call<Void>("OD_GetWavVolume"), 100);
    EXPECT_EQ(lib.call<Int>("OD_SetWavVolume", 0), 0);
    // The setter answers the level it has taken, here 30, so a nonzero result is not in itself an
    // error.
    EXPECT_EQ(lib.call<Int>("OD_SetVoiceVolume", 30), 30);
    EXPECT_EQ(lib.call<Void>("OD_GetVoiceVolume"), 30);

    const auto tone = tools::writeWavePcm(2, 44100, 16, tools::sineTone(2, 44100, 0.3, 440, 440));
    const auto wsm = files.write("m.wsm", tools::writeWsm({{"lab", "Name one", {{99, 0}}}}, {tone}));
    ASSERT_EQ(lib.call<std::int32_t(const char*)>("OD_LoadWSM", wsm.c_str()), 0);
    EXPECT_EQ(lib.call<Void>("OD_GetWSMTrackCount"), 1);
    char out[128];
    std::strcpy(out, "untouched");
    using Text = std::int32_t(std::int32_t, char*);
    // Tracks count from 1, so with one track loaded both 0 and 2 are out of range, and neither may
    // touch the buffer.
    EXPECT_EQ(lib.call<Text>("OD_GetWSMLabel", 0, out), srBadTrack);
    EXPECT_EQ(lib.call<Text>("OD_GetWSMLabel", 2, out), srBadTrack);
    EXPECT_STREQ(out, "untouched");
    EXPECT_EQ(lib.call<Text>("OD_GetWSMLabel", 1, out), 0);
    EXPECT_STREQ(out, "lab");
    EXPECT_EQ(lib.call<Text>("OD_GetWSMName", 1, out), 0);
    EXPECT_STREQ(out, "Name one");

    // The dummy driver plays: music, an effect, a voice and a static sound.
    lib.call<Int>("OD_SetWSMEnabled", 1);
    EXPECT_EQ(lib.call<Int>("OD_PlayWSM", 1), 0);
    EXPECT_EQ(lib.call<Void>("OD_GetWSMPlaying"), 1);
    const auto wav = files.write("e.wav", tone);
    using PlayWav = std::int32_t(const char*, const char*, std::int32_t, std::int32_t, std::int32_t, std::int32_t);
    EXPECT_EQ(lib.call<PlayWav>("OD_PlayWav", wav.c_str(), "fx", 0, 0, 100, 1), 0);
    using PlayVoice = std::int32_t(const char*, std::int32_t, std::int32_t, std::int32_t);
    // A size of 0 is accepted with 0 but does not stand for the whole file; the next call passes
    // the file's full size and does start a voice.
    EXPECT_EQ(lib.call<PlayVoice>("OD_PlayVoice", wav.c_str(), 0, 0, 100), 0);
    EXPECT_EQ(lib.call<Void>("OD_IsVoicePlaying"), 0) << "Size 0 starts no voice";
    EXPECT_EQ(lib.call<PlayVoice>("OD_PlayVoice", wav.c_str(), 0, static_cast<std::int32_t>(tone.size()), 100), 0);
    EXPECT_EQ(lib.call<Void>("OD_IsVoicePlaying"), 1);
    using LoadStatic = std::int32_t(const char*, std::int32_t, std::int32_t, const char*);
    EXPECT_EQ(lib.call<LoadStatic>("OD_LoadStaticWav", wav.c_str(), 0, 0, "click"), 0);
    EXPECT_EQ(lib.call<std::int32_t(const char*, std::int32_t)>("OD_PlayStaticWav", "click", 50), 0);
    EXPECT_EQ(lib.call<std::int32_t(std::int32_t, std::int32_t, std::int32_t)>("OD_FadeWSM", 100, 0, -10), 0);
    // A fade down to 0 gives up the current track at once, so the answer is already 0 while the
    // fade has only begun.
    EXPECT_EQ(lib.call<Void>("OD_GetWSMPlaying"), 0);
    EXPECT_EQ(lib.call<Void>("OD_Close"), 0) << "closing during a fade and a stream";
    EXPECT_EQ(lib.call<Void>("OD_GetWSMVolume"), srNotInitialized);
    // This second engine is left open for ~Library to close.
    EXPECT_EQ(lib.call<std::int32_t(void*)>("OD_Init", nullptr), 0) << "a new engine after OD_Close";
}

TEST(Exports, AnEngineWithoutDeviceStaysInPlace) {
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    Library lib;
    ASSERT_TRUE(lib.loaded());
    // The failed device is reported, yet the engine has been created: the second OD_Init finds it
    // in place, and settings such as the music volume still work.
    EXPECT_EQ(lib.call<std::int32_t(void*)>("OD_Init", nullptr), srDeviceFailed);
    EXPECT_EQ(lib.call<std::int32_t(void*)>("OD_Init", nullptr), srAlreadyInitialized);
    using PlayWav = std::int32_t(const char*, const char*, std::int32_t, std::int32_t, std::int32_t, std::int32_t);
    // The answer is srNoDevice, not srNotInitialized, so a caller can tell a silent engine from
    // none.
    EXPECT_EQ(lib.call<PlayWav>("OD_PlayWav", "x.wav", nullptr, 0, 0, 100, 1), srNoDevice);
    EXPECT_EQ(lib.call<Void>("OD_IsVoicePlaying"), 0);
    EXPECT_EQ(lib.call<Int>("OD_SetWSMVolume", 40), 40);
}

TEST(Exports, PlaysATrackThroughTheDiskDriver) {
    ScratchFiles files;
    const std::string output = files.path() + "/out.raw";
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
    // 0 Hz makes the left channel silent, so only the right one carries the 1200 Hz tone and
    // swapped or mixed channels would show.
    const auto tone = tools::writeOggVorbis(2, 44100, tools::sineTone(2, 44100, 1.0, 0, 1200, 0.5));
    const auto wsm = files.write("m.wsm", tools::writeWsm({{"t", "Track", {{1, 0}}}}, {tone}));
    {
        // The inner scope ends the library's life before the output file is read back.
        Library lib;
        ASSERT_TRUE(lib.loaded());
        ASSERT_EQ(lib.call<std::int32_t(void*)>("OD_Init", nullptr), 0);
        ASSERT_EQ(lib.call<std::int32_t(const char*)>("OD_LoadWSM", wsm.c_str()), 0);
        lib.call<Int>("OD_SetWSMVolume", 100);
        ASSERT_EQ(lib.call<Int>("OD_PlayWSM", 1), 0);
        // This driver runs by the clock, not by render calls: 1.3 s leaves room for the 1 s track.
        std::this_thread::sleep_for(std::chrono::milliseconds(1300));
        EXPECT_EQ(lib.call<Void>("OD_Close"), 0);
    }
    std::ifstream in(output, std::ios::binary);
    std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> mix(raw.size() / 2);
    std::memcpy(mix.data(), raw.data(), mix.size() * 2);
    ASSERT_GT(mix.size() / 2, frames(0.8));
    // Find the tone's loudest 0.2 s and check it sits in the right channel.
    double best = 0;
    std::size_t at = 0;
    // Windows of 0.2 s advance by 0.1 s, so wherever the 1 s tone starts in the file, at least one
    // window lies wholly inside it.
    for (std::size_t f = 0; f + frames(0.2) <= mix.size() / 2; f += frames(0.1)) {
        const double level = toneLevel(mix, 1, 1200, f, frames(0.2));
        if (level > best) best = level, at = f;
    }
    EXPECT_NEAR(best, 0.5, 0.05);
    EXPECT_LT(toneLevel(mix, 0, 1200, at, frames(0.2)), 0.01);
}

}  // namespace
