// A message page (3 lines of 30 mixed kana and kanji) drawn into the back
// buffer through a layout's glyph cache, warm and cold, against FreeType
// loading and rendering the page's distinct characters (the ones a cold page
// renders; repeats come from the cache) at the same size by itself.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/run_times.h"

#include "graphics/dibbox.h"
#include "graphics/glyphblend.h"
#include "platform/fonts.h"
#include "platform/text.h"

namespace {

constexpr int kLines = 3;
constexpr int kColumns = 30;
constexpr int kCacheEntries = 1024;

// Ninety characters of a public-domain novel's opening.
const char32_t kPage[] =
    U"吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした所で"
    U"ニャーニャー泣いていた事だけは記憶している。吾輩はここで始めて人間というものを見た。しかもあとで聞く";

std::u32string pageText() { return std::u32string(kPage).substr(0, kLines * kColumns); }

// Each character of the page once, in the order of first use.
std::u32string distinctCharacters() {
    std::u32string distinct;
    for (char32_t c : pageText())
        if (distinct.find(c) == std::u32string::npos) distinct += c;
    return distinct;
}

// The page's lines as CP932.
std::vector<std::string> pageLines() {
    const std::u32string page = pageText();
    std::vector<std::string> lines;
    for (int i = 0; i < kLines; ++i) {
        std::string utf8;
        for (char32_t c : page.substr(static_cast<std::size_t>(i * kColumns), kColumns)) {
            // UTF-8 of one code point below U+10000.
            if (c < 0x800) {
                utf8 += static_cast<char>(0xC0 | (c >> 6));
                utf8 += static_cast<char>(0x80 | (c & 0x3F));
            } else {
                utf8 += static_cast<char>(0xE0 | (c >> 12));
                utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                utf8 += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        lines.push_back(plat::utf8ToCp932(utf8).value_or(""));
    }
    return lines;
}

struct Page {
    Page(int pixels, bool outline) : lines(pageLines()) {
        box.CreateScreen(800, 600);
        box.AntiAliasText = true;
        box.TextOutline = outline;
        layout = box.AddTextLayout();
        layout->Font.Name = plat::kFaceGothic;
        layout->Font.Height = -pixels;
        layout->X = 10;
        layout->Y = 40;
        layout->Rows = kLines;
        layout->Columns = kColumns;
        layout->LineSpacing = 6;
        layout->OutlineColorIndex = 14;
        box.CalcLayoutRect(layout);
        box.AssignGlyphCache(layout, kCacheEntries);
    }

    void draw() {
        for (int i = 0; i < kLines; ++i) {
            box.BeginText(layout, i, lines[static_cast<std::size_t>(i)].c_str());
            box.DrawLayoutText(nullptr, layout);
        }
        box.BackBuffer->ResetDirty();
    }

    TDIBBox box;
    tagTXTLAYOUT* layout = nullptr;
    std::vector<std::string> lines;
};

void PageWarm(benchmark::State& state) {
    Page page(static_cast<int>(state.range(0)), state.range(1) != 0);
    page.draw();
    for (auto _ : state) page.draw();
    benchmark::DoNotOptimize(page.box.BackBuffer->Bits);
}

void PageCold(benchmark::State& state) {
    Page page(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        page.layout->Cache->ClearSlots();
        page.draw();
    }
    benchmark::DoNotOptimize(page.box.BackBuffer->Bits);
}

void FreeTypeAlone(benchmark::State& state) {
    plat::RawGlyphRenderer renderer({plat::kFaceGothic, -static_cast<int>(state.range(0))});
    if (!renderer.ok()) {
        state.SkipWithError("no font");
        return;
    }
    const std::u32string glyphs = distinctCharacters();
    for (auto _ : state) benchmark::DoNotOptimize(renderer.render(glyphs));
    state.counters["glyphs"] = static_cast<double>(glyphs.size());
}

// The glyph cache alone rendering the page's characters cold, without drawing.
void CacheCold(benchmark::State& state) {
    TFontCash cache;
    plat::TFont font;
    font.Name = plat::kFaceGothic;
    font.Height = -static_cast<int>(state.range(0));
    cache.SetFont(font);
    cache.SetCapacity(kCacheEntries);
    std::vector<std::uint16_t> codes;
    for (const std::string& line : pageLines())
        for (std::size_t i = 0; i + 1 < line.size(); i += 2)
            codes.push_back(static_cast<std::uint16_t>(static_cast<std::uint8_t>(line[i]) << 8 |
                                                       static_cast<std::uint8_t>(line[i + 1])));
    plat::GlyphMetrics m;
    for (auto _ : state) {
        cache.ClearSlots();
        for (std::uint16_t c : codes) benchmark::DoNotOptimize(cache.GetGlyph(c, m));
    }
}

// One 22 x 21 map (a 20-pixel glyph) of a real kanji, blended by each kernel.
void MapKernel(benchmark::State& state) {
    const glyphblend::Kernel kernel =
        state.range(0) == 0 ? glyphblend::BlendMap24Scalar : glyphblend::BlendMap24Vector();
    if (!kernel) {
        state.SkipWithError("no vector kernel");
        return;
    }
    TFontCash cache;
    plat::TFont font;
    font.Name = plat::kFaceGothic;
    font.Height = -20;
    cache.SetFont(font);
    plat::GlyphMetrics m;
    const std::uint8_t* map = cache.GetGlyph(0x8ABF, m);  // 漢
    TDIBUnit target;
    target.Create(64, 64, 24);
    const std::uint8_t colour[3] = {255, 255, 255};
    const glyphblend::MapBlend job {target.ScanLine(1), -target.Stride, map, plat::grayRowBytes(m.BlackBoxX),
                                    m.BlackBoxX, m.BlackBoxY, colour, nullptr};
    for (auto _ : state) {
        kernel(job, blendTable());
        benchmark::ClobberMemory();
    }
}

// The fastest of the repetitions: the figure least disturbed by other work on the machine.
double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

}  // namespace

BENCHMARK(MapKernel)->Arg(0)->Arg(1)->ComputeStatistics("min", fastest);

// 20 pixels is the message window's size (rendered at 40 and averaged down),
// 24 the history's (rendered directly); FreeType at 40 is what the 20-pixel
// page rasterises.
// Second argument: the outline (on in the game's settings) as four more blends a character.
BENCHMARK(PageWarm)->ArgsProduct({{20, 24}, {1, 0}})->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);
BENCHMARK(PageCold)->ArgsProduct({{20, 24}, {1, 0}})->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);
BENCHMARK(CacheCold)->Arg(20)->Arg(24)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);
BENCHMARK(FreeTypeAlone)->Arg(20)->Arg(24)->Arg(40)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchtimes::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Each cold figure against FreeType rendering the same glyphs at the size
    // it rasterises.
    const struct {
        const char* ours;
        const char* freetype;
    } kPairs[] = {{"PageCold/24/1", "FreeTypeAlone/24"}, {"PageCold/24/0", "FreeTypeAlone/24"},
                  {"PageCold/20/1", "FreeTypeAlone/40"}, {"PageCold/20/0", "FreeTypeAlone/40"},
                  {"CacheCold/24", "FreeTypeAlone/24"},  {"CacheCold/20", "FreeTypeAlone/40"}};
    std::printf("\nAgainst FreeType alone on the page's %zu distinct glyphs:\n", distinctCharacters().size());
    for (const auto& p : kPairs)
        if (const double r = reporter.ratio(p.ours, p.freetype); r > 0)
            std::printf("  %-14s %5.2fx %s\n", p.ours, r, p.freetype);
    benchmark::Shutdown();
    return 0;
}
