#include "graphics/fontcash.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define FONTCASH_SSE2 1
#endif

namespace {

constexpr int kMaxLevel = 63;

}  // namespace

TFontCash::TFontCash() : Slots(kSlotCount, nullptr) {
    // Coverage to map level: a 0.75 power brightens thin strokes; levels that
    // would come out below 4 are dropped, so 1 never stands for coverage.
    for (int i = 0; i <= plat::kGrayLevels; ++i) {
        const int v = static_cast<int>(64.0 * std::pow(i / 64.0, 0.75) + 0.5);
        Gamma_[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v < 4 ? 0 : std::min(v, kMaxLevel));
    }
}

void TFontCash::SetFont(const plat::TFont& font) {
    std::fill(Slots.begin(), Slots.end(), nullptr);
    Font.Assign(font);
    TextMetrics = Font.Metrics();
    FontName = Font.Name;
    CellHeight = TextMetrics.Height;
    CellWidth = TextMetrics.MaxCharWidth;
    Supersample = 0;
    if (TextMetrics.Height < kSupersampleBelow) {
        if (!DoubleFont) DoubleFont = std::make_unique<plat::TFont>();
        DoubleFont->Assign(Font);
        DoubleFont->Height = Font.Height * 2;
        Supersample = 2;
    }
    RebuildPool();
}

void TFontCash::SetCapacity(int count) {
    if (count <= 0) return;
    Capacity = count;
    RebuildPool();
}

void TFontCash::RebuildPool() {
    const auto size = static_cast<std::size_t>(std::max(BitmapSize(), 0));
    Pool.assign(static_cast<std::size_t>(Capacity) * size, 0);
    Entries.assign(static_cast<std::size_t>(Capacity), tagGLYPHENTRY {});
    for (int i = 0; i < Capacity; ++i) {
        tagGLYPHENTRY& e = Entries[static_cast<std::size_t>(i)];
        e.Index = i;
        e.Bitmap = Pool.data() + static_cast<std::size_t>(i) * size;
        e.Prev = i > 0 ? &Entries[static_cast<std::size_t>(i - 1)] : nullptr;
        e.Next = i + 1 < Capacity ? &Entries[static_cast<std::size_t>(i + 1)] : nullptr;
    }
    Head = Entries.empty() ? nullptr : &Entries.front();
    Tail = Entries.empty() ? nullptr : &Entries.back();
    // The old entries are gone, so every slot is cleared, not only theirs.
    std::fill(Slots.begin(), Slots.end(), nullptr);
}

void TFontCash::ClearSlots() {
    // A slot only ever points at an entry that holds its code, so clearing
    // the slots of the entries is clearing them all, at a fraction of the cost.
    for (tagGLYPHENTRY& e : Entries) {
        if (e.Code == 0) continue;
        const int slot = SlotOf(e.Code);
        if (slot >= 0 && Slots[static_cast<std::size_t>(slot)] == &e) Slots[static_cast<std::size_t>(slot)] = nullptr;
    }
}

int TFontCash::SlotOf(std::uint16_t code) {
    if (code <= 0x100) return code;
    const int slot = code - 0x8000;
    return slot >= 0 ? slot : -1;
}

void TFontCash::moveToHead(tagGLYPHENTRY* entry) {
    if (entry == Head) return;
    if (entry == Tail) Tail = entry->Prev;
    if (entry->Prev) entry->Prev->Next = entry->Next;
    if (entry->Next) entry->Next->Prev = entry->Prev;
    entry->Prev = nullptr;
    entry->Next = Head;
    Head->Prev = entry;
    Head = entry;
}

const std::uint8_t* TFontCash::GetGlyph(std::uint16_t code, plat::GlyphMetrics& metrics) {
    const int slot = SlotOf(code);
    if (slot < 0 || Tail == nullptr) return nullptr;
    if (tagGLYPHENTRY* hit = Slots[static_cast<std::size_t>(slot)]) {
        moveToHead(hit);
        metrics = hit->Metrics;
        return hit->Bitmap;
    }
    tagGLYPHENTRY* entry = Tail;
    moveToHead(entry);
    if (entry->Code != 0) {
        const int old = SlotOf(entry->Code);
        if (old >= 0 && Slots[static_cast<std::size_t>(old)] == entry) Slots[static_cast<std::size_t>(old)] = nullptr;
    }
    const std::span<std::uint8_t> map(entry->Bitmap, static_cast<std::size_t>(BitmapSize()));
    if (!RenderGlyph(code, entry->Metrics, map)) {
        // Not the glyph the recycled entry held before: nothing at all.
        std::fill(map.begin(), map.end(), 0);
        entry->Metrics = {};
    }
    Slots[static_cast<std::size_t>(slot)] = entry;
    entry->Code = code;
    metrics = entry->Metrics;
    return entry->Bitmap;
}

bool TFontCash::outline(plat::Font& font, std::uint16_t code, plat::GlyphMetrics& metrics) {
    const int size = font.glyphOutline(code, plat::GlyphFormat::Gray8, metrics, {});
    if (size == plat::kGlyphError || metrics.BlackBoxX < 0 || metrics.BlackBoxY < 0) return false;
    const std::size_t needed = static_cast<std::size_t>(plat::grayRowBytes(metrics.BlackBoxX)) *
                               static_cast<std::size_t>(metrics.BlackBoxY);
    outline_.assign(std::max(needed, static_cast<std::size_t>(size)), 0);
    if (size > 0 && font.glyphOutline(code, plat::GlyphFormat::Gray8, metrics, outline_) == plat::kGlyphError)
        return false;
    return true;
}

bool TFontCash::RenderGlyph(std::uint16_t code, plat::GlyphMetrics& metrics, std::span<std::uint8_t> map) {
    if (CellWidth <= 0 || CellHeight <= 0 || map.size() < static_cast<std::size_t>(BitmapSize())) return false;
    plat::TFont& used = Supersample == 2 && DoubleFont ? *DoubleFont : Font;
    plat::Font* font = used.Handle();
    if (!font) return false;
    TextMetrics = font->textMetrics();
    plat::GlyphMetrics source;
    if (!outline(*font, code, source)) return false;
    if (Supersample == 2)
        renderSupersampled(source, metrics, map);
    else
        renderDirect(source, metrics, map);
    return true;
}

namespace {

// The ring of a direct map, worked out in a work area: the levels with 16
// empty bytes left and right of every row and an empty row above and below,
// so that every neighbour a block of 16 reads lies inside, and the marked
// rows apart from them (marking in place would make each block wait on the
// store of the one before).
struct RingWork {
    int stride = 0;
    int outStride = 0;
    std::uint8_t* first = nullptr;  // the first map row's first pixel
    std::uint8_t* out = nullptr;

    RingWork(std::vector<std::uint8_t>& bytes, int pitch, int rows)
        : stride(((pitch + 15) & ~15) + 32), outStride((pitch + 15) & ~15) {
        const auto levelBytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(rows + 2);
        bytes.assign(levelBytes + static_cast<std::size_t>(outStride) * static_cast<std::size_t>(rows), 0);
        first = bytes.data() + stride + 16;
        out = bytes.data() + levelBytes;
    }
    std::uint8_t* row(int y) const { return first + static_cast<std::ptrdiff_t>(y) * stride; }
    std::uint8_t* outRow(int y) const { return out + static_cast<std::ptrdiff_t>(y) * outStride; }
};

// Empty pixels with a covered pixel left, right, above or below become 1.
// Pixels past a row's width are empty and have no covered neighbour, so whole
// blocks of 16 can be marked, past the pitch too.
void markRing(const RingWork& work, int pitch, int rows) {
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* p = work.row(y);
        std::uint8_t* q = work.outRow(y);
        int x = 0;
#if FONTCASH_SSE2
        const __m128i one = _mm_set1_epi8(1);
        const __m128i zero = _mm_setzero_si128();
        auto covered = [&](const std::uint8_t* at) {
            return _mm_cmpgt_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), one);
        };
        for (; x < pitch; x += 16) {
            const std::uint8_t* at = p + x;
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            const __m128i near = _mm_or_si128(_mm_or_si128(covered(at - 1), covered(at + 1)),
                                              _mm_or_si128(covered(at - work.stride), covered(at + work.stride)));
            const __m128i ring = _mm_and_si128(_mm_cmpeq_epi8(v, zero), near);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(q + x), _mm_or_si128(v, _mm_and_si128(ring, one)));
        }
#endif
        for (; x < pitch; ++x) {
            const bool near = p[x - 1] > 1 || p[x + 1] > 1 || p[x - work.stride] > 1 || p[x + work.stride] > 1;
            q[x] = p[x] == 0 && near ? 1 : p[x];
        }
    }
}

}  // namespace

void TFontCash::renderDirect(const plat::GlyphMetrics& source, plat::GlyphMetrics& metrics,
                             std::span<std::uint8_t> map) {
    // The black box is clipped to the cell, so the map fits its pool slice
    // whatever font is in use.
    const int w = std::min(source.BlackBoxX, CellWidth);
    const int h = std::min(source.BlackBoxY, CellHeight);
    const int srcPitch = plat::grayRowBytes(source.BlackBoxX);
    const int mapW = w + 2;
    const int mapH = h + 2;
    const int pitch = plat::grayRowBytes(mapW);
    const RingWork work(work_, pitch, mapH);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = outline_.data() + static_cast<std::size_t>(y * srcPitch);
        std::uint8_t* dst = work.row(y + 1) + 1;
        for (int x = 0; x < w; ++x) dst[x] = Gamma_[std::min<std::uint8_t>(src[x], plat::kGrayLevels)];
    }
    markRing(work, pitch, mapH);
    for (int y = 0; y < mapH; ++y)
        std::memcpy(map.data() + static_cast<std::size_t>(y * pitch), work.outRow(y), static_cast<std::size_t>(pitch));
    metrics = source;
    metrics.BlackBoxX = mapW;
    metrics.BlackBoxY = mapH;
}

void TFontCash::renderSupersampled(const plat::GlyphMetrics& source, plat::GlyphMetrics& metrics,
                                   std::span<std::uint8_t> map) {
    // Lay the double-size outline into a work area two cells wide, shifted
    // right by its horizontal origin, clipped at the area's right edge.
    const int workPitch = 2 * CellWidth;
    const int h = source.BlackBoxY;
    const int srcPitch = plat::grayRowBytes(source.BlackBoxX);
    const int shift = std::max(source.OriginX, 0);
    const int copied = std::clamp(workPitch - shift, 0, source.BlackBoxX);
    const int rows = std::min(h / 2, CellHeight);
    work_.assign(static_cast<std::size_t>(workPitch) * static_cast<std::size_t>(2 * rows), 0);
    for (int y = 0; y < 2 * rows && copied > 0; ++y)
        std::memcpy(work_.data() + static_cast<std::size_t>(y * workPitch + shift),
                    outline_.data() + static_cast<std::size_t>(y * srcPitch), static_cast<std::size_t>(copied));

    const int mapW = CellWidth + 2;
    const int mapH = rows + 2;
    const int pitch = plat::grayRowBytes(mapW);
    std::fill_n(map.begin(), static_cast<std::size_t>(pitch * mapH), 0);
    for (int r = 1; r <= rows; ++r) {
        const std::uint8_t* top = work_.data() + static_cast<std::size_t>(2 * (r - 1) * workPitch);
        const std::uint8_t* bottom = top + workPitch;
        std::uint8_t* row = map.data() + static_cast<std::size_t>(r * pitch);
        const std::uint8_t* above = row - pitch;
        // The average of each 2 x 2 block (at most 64), eight at a time
        // where the vector unit allows, then through the gamma table (at
        // most 63) with the ring, only right of and below the ink: an empty
        // pixel whose left neighbour (column 0 is always empty) or upper
        // neighbour is covered. Marking a pixel 1 never makes its right
        // neighbour covered, so testing the marked row is the same as
        // testing the levels alone.
        int c = 1;
#if FONTCASH_SSE2
        const __m128i lowBytes = _mm_set1_epi16(0x00FF);
        const __m128i most = _mm_set1_epi16(plat::kGrayLevels);
        for (; c + 7 <= CellWidth; c += 8) {
            const int k = 2 * (c - 1);
            const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + k));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + k));
            const __m128i s = _mm_add_epi16(_mm_add_epi16(_mm_and_si128(t, lowBytes), _mm_srli_epi16(t, 8)),
                                            _mm_add_epi16(_mm_and_si128(b, lowBytes), _mm_srli_epi16(b, 8)));
            const __m128i level = _mm_min_epi16(_mm_srli_epi16(s, 2), most);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(row + c), _mm_packus_epi16(level, level));
        }
#endif
        for (; c <= CellWidth; ++c) {
            const int k = 2 * (c - 1);
            const int s = top[k] + top[k + 1] + bottom[k] + bottom[k + 1];
            row[c] = static_cast<std::uint8_t>(std::min(s / 4, plat::kGrayLevels));
        }
        for (int x = 1; x <= CellWidth; ++x) {
            const std::uint8_t v = Gamma_[row[x]];
            const bool ring = v == 0 && (row[x - 1] > 1 || above[x] > 1);
            row[x] = ring ? 1 : v;
        }
    }
    metrics.BlackBoxX = mapW;
    metrics.BlackBoxY = mapH;
    metrics.OriginX = 0;
    metrics.OriginY = source.OriginY / 2;
    metrics.CellIncX = source.CellIncX / 2;
    metrics.CellIncY = source.CellIncY;
}

std::vector<std::uint16_t> TFontCash::CodesByRecency() const {
    std::vector<std::uint16_t> codes;
    for (const tagGLYPHENTRY* e = Head; e; e = e->Next) codes.push_back(e->Code);
    return codes;
}
