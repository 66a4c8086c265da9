// Looking entries up in an archive by name: a random entry of one directory
// of 1,000 or 100,000 entries, found, opened at its bytes and closed again.
// Goal: the 100,000-entry lookup within twice the 1,000-entry one.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "graphics/arcload.h"
#include "platform/random.h"
#include "tools/arcwriter.h"
#include "tools/scratch.h"

namespace {

std::string entryName(int i) { return std::string("Voice\\v").append(std::to_string(i)); }

void BM_ArchiveLookup(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    tools::ArcWriter writer;
    for (int i = 0; i < entries; ++i) writer.add(entryName(i), "data");
    tools::ScratchDir scratch;
    const std::string path = scratch.write("voice.arc", writer.build());
    TArcLoad archive;
    if (!archive.Open(path)) {
        state.SkipWithError("the archive did not open");
        return;
    }
    // The names to look up, drawn beforehand, in upper case as scripts may write them.
    plat::Random random {1};
    std::vector<std::string> names;
    for (int i = 0; i < 4096; ++i) names.push_back("VOICE\\V" + std::to_string(random.next() % entries));
    // A directory's table is made at its first lookup, left out here.
    int missed = archive.FindIndex(names.front()) < 0;
    archive.Close();
    std::size_t next = 0;
    for (auto _ : state) {
        missed += archive.FindIndex(names[next++ % names.size()]) < 0;
        archive.Close();
    }
    if (missed > 0) state.SkipWithError("a lookup failed");
}
BENCHMARK(BM_ArchiveLookup)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
