/*
 * Turns font requests into glyph bitmaps and layout metrics. TFont asks the current FontService
 * for a font when its description changes; SystemFonts lets fontconfig name a file and opens it
 * with FreeType, while FakeFonts makes predictable boxes without either library. A glyph is
 * fetched in two steps, first with an empty buffer to learn the size, then with room for the
 * bitmap. Both kinds of font end in the same delivery routine, so they treat buffers alike. The
 * current service is a process-wide pointer that ScopedFonts swaps and restores.
 */
#include "platform/fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_ADVANCES_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <tuple>

#include "platform/text.h"

namespace plat {
namespace {

// ---------------------------------------------------------------- helpers

// Writes a bitmap given as rows of levels (or bits) into the caller's buffer.
int deliver(const std::vector<std::uint8_t>& bitmap, std::span<std::uint8_t> buffer) {
    // An empty buffer is a size query and copies nothing. A buffer that is too small is refused
    // outright, so no caller receives part of a bitmap.
    const int size = static_cast<int>(bitmap.size());
    if (buffer.empty()) return size;
    if (buffer.size() < bitmap.size()) return kGlyphError;
    std::copy(bitmap.begin(), bitmap.end(), buffer.begin());
    return size;
}

// An ink-less glyph: a 1 x 1 black box of level 0.
void emptyGlyph(GlyphFormat format, int advance, GlyphMetrics& metrics, std::vector<std::uint8_t>& bitmap) {
    // A blank glyph still moves the pen, so its advance is kept. The bitmap is one zeroed row, to
    // agree with the 1 x 1 box in the metrics.
    metrics = {1, 1, 0, 0, advance, 0};
    bitmap.assign(static_cast<std::size_t>(format == GlyphFormat::Gray8 ? grayRowBytes(1) : monoRowBytes(1)), 0);
}

// Packs rows of grey levels (0..64, w per row) into the bitmap of a format.
void packLevels(GlyphFormat format, int w, int h, const std::uint8_t* levels, int levelPitch,
                std::vector<std::uint8_t>& bitmap) {
    // Grey levels are copied unchanged; filling with zeros first leaves any padding at the end of
    // a row at 0.
    if (format == GlyphFormat::Gray8) {
        const int pitch = grayRowBytes(w);
        bitmap.assign(static_cast<std::size_t>(pitch) * static_cast<std::size_t>(h), 0);
        for (int y = 0; y < h; ++y) std::memcpy(&bitmap[static_cast<std::size_t>(y * pitch)], levels + y * levelPitch, static_cast<std::size_t>(w));
        return;
    }
    const int pitch = monoRowBytes(w);
    bitmap.assign(static_cast<std::size_t>(pitch) * static_cast<std::size_t>(h), 0);
    // A pixel is set only above half of kGrayLevels. The leftmost pixel is the top bit of its
    // byte: x = 10 sets 0x80 >> 2 = 0x20 in byte 1 of the row.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (levels[y * levelPitch + x] > kGrayLevels / 2)
                bitmap[static_cast<std::size_t>(y * pitch + x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
}

// ---------------------------------------------------------------- FreeType

// FreeType's 256 coverage levels to 65: v x 64 / 255, rounded, which for
// every byte is (v + 2) >> 2 = (v >> 2) + bit 1 of v. Eight pixels at a time,
// no byte carrying into the next.
void grayLevelsOf(const std::uint8_t* src, std::uint8_t* dst, int count) {
    constexpr std::uint64_t kLow6 = 0x3F3F3F3F3F3F3F3Full;
    constexpr std::uint64_t kBit0 = 0x0101010101010101ull;
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        std::uint64_t v = 0;
        std::memcpy(&v, src + x, 8);
        // The shifts run across the whole word, so bits of a neighbouring byte slide in at the top
        // of each byte and the masks remove them. The largest sum, 63 + 1 = 64 for v = 255, still
        // fits its byte; v = 6 gives 1 + 1 = 2.
        v = ((v >> 2) & kLow6) + ((v >> 1) & kBit0);
        std::memcpy(dst + x, &v, 8);
    }
    for (; x < count; ++x) dst[x] = static_cast<std::uint8_t>((src[x] >> 2) + ((src[x] >> 1) & 1));
}

struct FreeTypeLibrary {
    FT_Library library = nullptr;
    FreeTypeLibrary() {
        if (FT_Init_FreeType(&library) != 0) library = nullptr;
    }
    ~FreeTypeLibrary() {
        if (library) FT_Done_FreeType(library);
    }
    FreeTypeLibrary(const FreeTypeLibrary&) = delete;
    FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;
};

// One face opened at one pixel size. Keeps the library alive.
class FreeTypeFace {
public:
    // A face that cannot be opened or sized ends with face_ null and no exception, so the creator
    // must test get() first. The width of 0 tells FreeType to use the height for both.
    FreeTypeFace(std::shared_ptr<FreeTypeLibrary> library, const std::string& file, int index, int emPixels)
        : library_(std::move(library)) {
        if (!library_->library || FT_New_Face(library_->library, file.c_str(), index, &face_) != 0) {
            face_ = nullptr;
            return;
        }
        if (FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(std::max(emPixels, 1))) != 0) {
            FT_Done_Face(face_);
            face_ = nullptr;
        }
    }
    ~FreeTypeFace() {
        if (face_) FT_Done_Face(face_);
    }
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;

    FT_Face get() const { return face_; }

private:
    // Released only after the destructor body has closed the face, because FT_Done_Face needs a
    // living library.
    std::shared_ptr<FreeTypeLibrary> library_;
    FT_Face face_ = nullptr;
};

// Where a face lives: its file and its index in that file.
struct FaceFile {
    std::string File;
    int Index = 0;
};

// Rounds to the nearest whole number, halves up, for num >= 0 and den > 0: 5 / 2 becomes 12 / 4 =
// 3.
int roundDiv(long long num, long long den) { return static_cast<int>((2 * num + den) / (2 * den)); }

// Metrics the engine lays text out by, in the form the game's faces give them:
// the cell is one em high (ascent and descent share it in the face's design
// proportion, rounded to the nearest pixel) and the widest character is the
// full-width one, one ideographic space wide.
TextMetrics metricsOf(FT_Face face, int em) {
    TextMetrics m;
    m.Height = em;
    // FreeType gives the descender as a negative number, so its sign is turned; a value on the
    // wrong side of the baseline counts as 0. With em = 20, ascender 880 and descender -120, the
    // ascent is 17.6 rounded to 18 and the descent takes the remaining 2, so the two add up to the
    // em.
    const long long ascender = std::max<long long>(face->ascender, 0);
    const long long descender = std::max<long long>(-static_cast<long long>(face->descender), 0);
    m.Ascent = ascender + descender > 0 ? std::min(em, roundDiv(em * ascender, ascender + descender)) : em;
    m.Descent = em - m.Ascent;
    FT_Fixed advance = 0;
    // FT_LOAD_NO_SCALE yields the advance of U+3000 in font units, which units_per_EM turns into
    // pixels. A face without that character falls back to its widest advance, a 26.6 fixed-point
    // value rounded up.
    const FT_UInt space = FT_Get_Char_Index(face, 0x3000);
    if (space != 0 && FT_Get_Advance(face, space, FT_LOAD_NO_SCALE, &advance) == 0 && face->units_per_EM > 0)
        m.MaxCharWidth = roundDiv(em * static_cast<long long>(advance), face->units_per_EM);
    else
        m.MaxCharWidth = static_cast<int>((face->size->metrics.max_advance + 63) >> 6);
    return m;
}

class FreeTypeFont : public Font {
public:
    // The face must be open. face_ is declared before metrics_, so it is already filled when
    // metricsOf reads it.
    FreeTypeFont(std::unique_ptr<FreeTypeFace> face, const FontRequest& request)
        : face_(std::move(face)),
          bold_(request.Weight >= 600),
          italic_(request.Italic),
          metrics_(metricsOf(face_->get(), emPixelsFor(request.Height))) {}

    TextMetrics textMetrics() const override { return metrics_; }

    int glyphOutline(std::uint16_t code, GlyphFormat format, GlyphMetrics& metrics,
                     std::span<std::uint8_t> buffer) override {
        // The engine asks for a glyph's size and then for its bitmap: the
        // last glyph rendered is kept so the second call only copies.
        if (!lastValid_ || lastCode_ != code || lastFormat_ != format) {
            // The key is stored before rendering, so a failure is remembered too and the second
            // call does not try again.
            lastValid_ = true;
            lastCode_ = code;
            lastFormat_ = format;
            lastOk_ = render(code, format);
        }
        if (!lastOk_) return kGlyphError;
        metrics = lastMetrics_;
        return deliver(lastBitmap_, buffer);
    }

private:
    // Fills lastMetrics_ and lastBitmap_ for one character. The order matters: the outline is
    // loaded, slanted and thickened, and only then rasterised, since the reshaping works on
    // outlines and not on pixels.
    bool render(std::uint16_t code, GlyphFormat format) {
        const auto unicode = decoder_.decode(code);
        if (!unicode) return false;
        FT_Face face = face_->get();
        const FT_UInt index = FT_Get_Char_Index(face, *unicode);
        // Index 0 means the face has no such character; stopping here reports an error where
        // FreeType would draw its placeholder glyph.
        if (index == 0) return false;
        const FT_Int32 target = format == GlyphFormat::Mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL;
        // Embedded bitmaps are passed over, because the slant and weight below need an outline.
        if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | target) != 0) return false;
        FT_GlyphSlot slot = face->glyph;
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            if (italic_) {
                // Each point moves right by 0x366A / 0x10000, about 0.21, of its height: 10 pixels
                // above the baseline shifts by about 2 pixels.
                FT_Matrix shear {0x10000, 0x0366A, 0, 0x10000};  // about 12 degrees
                FT_Outline_Transform(&slot->outline, &shear);
            }
            // The strength is in 1/64 pixel, so 4 per em pixel is a sixteenth of the em: at 24
            // pixels it is 96 / 64 = 1.5 pixels.
            if (bold_) FT_Outline_Embolden(&slot->outline, face->size->metrics.x_ppem * 4);
        }
        if (FT_Render_Glyph(slot, format == GlyphFormat::Mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0)
            return false;
        const FT_Bitmap& bm = slot->bitmap;
        // Advances are in 1/64 pixel and adding 32 rounds to the nearest: 1000 / 64 = 15.6 becomes
        // 16.
        const int advance = static_cast<int>((slot->advance.x + 32) >> 6);
        const int w = static_cast<int>(bm.width);
        const int h = static_cast<int>(bm.rows);
        // A character without ink, such as a space, counts as a success and still delivers its
        // advance.
        if (w <= 0 || h <= 0 || bm.buffer == nullptr) {
            emptyGlyph(format, advance, lastMetrics_, lastBitmap_);
            return true;
        }
        lastMetrics_ = {w, h, slot->bitmap_left, slot->bitmap_top, advance, 0};
        if (format == GlyphFormat::Gray8) {
            const int pitch = grayRowBytes(w);
            lastBitmap_.assign(static_cast<std::size_t>(pitch) * static_cast<std::size_t>(h), 0);
            for (int y = 0; y < h; ++y) {
                // Source rows are stepped by FreeType's own signed pitch, which need not equal the
                // row length of the destination.
                grayLevelsOf(bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch,
                             &lastBitmap_[static_cast<std::size_t>(y * pitch)], w);
            }
        } else {
            const int pitch = monoRowBytes(w);
            // FreeType's mono rows already hold one bit per pixel with the leftmost in the top
            // bit, so whole bytes are copied: 13 pixels take 2 bytes.
            const int srcBytes = (w + 7) / 8;
            lastBitmap_.assign(static_cast<std::size_t>(pitch) * static_cast<std::size_t>(h), 0);
            for (int y = 0; y < h; ++y)
                std::memcpy(&lastBitmap_[static_cast<std::size_t>(y * pitch)],
                            bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch, static_cast<std::size_t>(srcBytes));
        }
        return true;
    }

    std::unique_ptr<FreeTypeFace> face_;
    bool bold_;
    bool italic_;
    TextMetrics metrics_;
    Cp932CharDecoder decoder_;

    bool lastValid_ = false;
    bool lastOk_ = false;
    std::uint16_t lastCode_ = 0;
    GlyphFormat lastFormat_ = GlyphFormat::Gray8;
    GlyphMetrics lastMetrics_;
    std::vector<std::uint8_t> lastBitmap_;
};

// ---------------------------------------------------------------- fontconfig

// Finds the file of a face with a pattern of family, language, weight and
// slant. Answers are kept per request: matching is slow next to rendering.
class FaceFinder {
public:
    FaceFinder() : config_(FcInitLoadConfigAndFonts()) {}
    ~FaceFinder() {
        if (config_) FcConfigDestroy(config_);
    }
    FaceFinder(const FaceFinder&) = delete;
    FaceFinder& operator=(const FaceFinder&) = delete;

    // Weight enters the key only as bold or not, just as match() uses it, so weights 400 and 500
    // share an answer. A failed match is stored as well and is not repeated.
    std::optional<FaceFile> find(const FontRequest& request) {
        const auto key = std::make_tuple(request.FaceName, request.Weight >= 600, request.Italic);
        if (auto it = found_.find(key); it != found_.end()) return it->second;
        auto answer = match(request);
        found_.emplace(key, answer);
        return answer;
    }

private:
    std::optional<FaceFile> match(const FontRequest& request) {
        if (!config_) return std::nullopt;
        struct PatternDeleter {
            void operator()(FcPattern* p) const { FcPatternDestroy(p); }
        };
        std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
        if (!pattern) return std::nullopt;
        const std::string family = fontFamilyFor(request.FaceName);
        if (!family.empty())
            FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        // Without the language fontconfig may answer with a face that has no
        // Japanese glyphs.
        FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
        FcPatternAddBool(pattern.get(), FC_OUTLINE, FcTrue);
        FcPatternAddInteger(pattern.get(), FC_WEIGHT, request.Weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern.get(), FC_SLANT, request.Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        // Both substitutions must run before FcFontMatch: they apply the configuration's rules and
        // fill in properties left unset. The match is the nearest face found, so it may belong to
        // another family than the one requested.
        FcConfigSubstitute(config_, pattern.get(), FcMatchPattern);
        FcDefaultSubstitute(pattern.get());
        FcResult result = FcResultNoMatch;
        std::unique_ptr<FcPattern, PatternDeleter> matched(FcFontMatch(config_, pattern.get(), &result));
        if (!matched || result != FcResultMatch) return std::nullopt;
        FcChar8* file = nullptr;
        if (FcPatternGetString(matched.get(), FC_FILE, 0, &file) != FcResultMatch || file == nullptr)
            return std::nullopt;
        int index = 0;
        FcPatternGetInteger(matched.get(), FC_INDEX, 0, &index);
        // file points into the matched pattern, which is freed on return, so the string in
        // FaceFile takes its own copy.
        return FaceFile {reinterpret_cast<const char*>(file), index};
    }

    FcConfig* config_;
    std::map<std::tuple<std::string, bool, bool>, std::optional<FaceFile>> found_;
};

class SystemFonts : public FontService {
public:
    // Returns null when no file matches or the file cannot be opened. Each font has a face of its
    // own, but all share library_, which stays alive as long as one of them does.
    std::shared_ptr<Font> createFont(const FontRequest& request) override {
        const auto file = finder_.find(request);
        if (!file) return nullptr;
        auto face = std::make_unique<FreeTypeFace>(library_, file->File, file->Index, emPixelsFor(request.Height));
        if (!face->get()) return nullptr;
        return std::make_shared<FreeTypeFont>(std::move(face), request);
    }

private:
    std::shared_ptr<FreeTypeLibrary> library_ = std::make_shared<FreeTypeLibrary>();
    FaceFinder finder_;
};

// Built at the first call, so the fontconfig setup is not loaded while another service is
// installed from the start.
SystemFonts& systemFonts() {
    static SystemFonts service;
    return service;
}

// Null selects systemFonts(). The pointer does not own the service, which must live as long as it
// is installed.
FontService* currentService = nullptr;

// ---------------------------------------------------------------- fake

}  // namespace

class FakeFont : public Font {
public:
    // The font keeps a reference to its maker, so the FakeFonts must outlive the fonts it hands
    // out.
    FakeFont(FakeFonts& owner, int pixels) : owner_(owner), pixels_(pixels) {}

    TextMetrics textMetrics() const override { return FakeFonts::metricsFor(pixels_); }

    int glyphOutline(std::uint16_t code, GlyphFormat format, GlyphMetrics& metrics,
                     std::span<std::uint8_t> buffer) override {
        if (owner_.NoOutlines || owner_.isMissing(code)) return kGlyphError;
        // Looked up at each call, so a glyph set after the font was created still takes effect.
        const FakeFonts::Glyph* custom = owner_.customGlyph(pixels_, code);
        const FakeFonts::Glyph glyph = custom ? *custom : FakeFonts::defaultGlyph(pixels_, code);
        std::vector<std::uint8_t> bitmap;
        packLevels(format, glyph.Metrics.BlackBoxX, glyph.Metrics.BlackBoxY, glyph.Levels.data(),
                   glyph.Metrics.BlackBoxX, bitmap);
        metrics = glyph.Metrics;
        const int result = deliver(bitmap, buffer);
        // Size queries and refused buffers do not count as renders.
        if (!buffer.empty() && result != kGlyphError) ++owner_.Renders;
        return result;
    }

private:
    FakeFonts& owner_;
    int pixels_;
};

namespace {

// 0x20 is the ASCII space and 0x8140 the full-width space of CP932.
bool isSpaceCode(std::uint16_t code) { return code == 0x20 || code == 0x8140; }

}  // namespace

std::shared_ptr<Font> FakeFonts::createFont(const FontRequest& request) {
    Requests.push_back(request);
    return std::make_shared<FakeFont>(*this, emPixelsFor(request.Height));
}

// Taking the same quotient from the height and giving it to the descent makes the two add up: 16
// pixels give 13 and 3.
TextMetrics FakeFonts::metricsFor(int pixels) { return {pixels, pixels - pixels / 5, pixels / 5, pixels}; }

// At 20 pixels a code above 0xFF gets an advance of 20 and a solid 18 x 18 box, with a left offset
// of 1 and a top of 15; a lower code gets an advance of 10 and an 8 x 18 box. The minimum of 1
// keeps a box at tiny sizes.
FakeFonts::Glyph FakeFonts::defaultGlyph(int pixels, std::uint16_t code) {
    const int advance = code > 0xFF ? pixels : pixels / 2;
    const int ascent = metricsFor(pixels).Ascent;
    if (isSpaceCode(code)) return {{1, 1, 0, 0, advance, 0}, {0}};
    Glyph g;
    g.Metrics = {std::max(advance - 2, 1), std::max(pixels - 2, 1), 1, ascent - 1, advance, 0};
    g.Levels.assign(static_cast<std::size_t>(g.Metrics.BlackBoxX * g.Metrics.BlackBoxY), kGrayLevels);
    return g;
}

void FakeFonts::setGlyph(int pixels, std::uint16_t code, Glyph glyph) {
    // Cuts the levels, or pads them with 0, to exactly the box area, so packLevels never reads
    // past their end. Negative sides count as 0.
    glyph.Levels.resize(static_cast<std::size_t>(std::max(glyph.Metrics.BlackBoxX, 0) *
                                                 std::max(glyph.Metrics.BlackBoxY, 0)));
    glyphs_[{pixels, code}] = std::move(glyph);
}

const FakeFonts::Glyph* FakeFonts::customGlyph(int pixels, std::uint16_t code) const {
    const auto it = glyphs_.find({pixels, code});
    return it == glyphs_.end() ? nullptr : &it->second;
}

bool FakeFonts::isMissing(std::uint16_t code) const {
    return std::find(missing_.begin(), missing_.end(), code) != missing_.end();
}

// ---------------------------------------------------------------- service access

FontService& fonts() { return currentService ? *currentService : systemFonts(); }

// Scopes may nest, but they must end in the reverse of the order they began, or a service already
// replaced would be put back.
ScopedFonts::ScopedFonts(FontService& service) : previous_(currentService) { currentService = &service; }

ScopedFonts::~ScopedFonts() { currentService = previous_; }

std::string fontFamilyFor(std::string_view faceName) {
    static constexpr struct {
        const char* face;
        const char* family;
    } kFamilies[] = {
        {kFaceGothic, "IPAGothic"},
        {kFacePGothic, "IPAPGothic"},
        {kFaceMincho, "IPAMincho"},
    };
    for (const auto& f : kFamilies)
        if (faceName == f.face) return f.family;
    // A name outside the table is passed on in UTF-8. One that cannot be converted gives an empty
    // family, which match() leaves out of its pattern.
    return cp932ToUtf8(faceName).value_or(std::string());
}

// ---------------------------------------------------------------- reference renderer

struct RawGlyphRenderer::State {
    std::unique_ptr<FreeTypeFace> face;
};

// Opens a library and a face of its own, apart from systemFonts() and its stored answers. On
// failure state_->face stays null, which ok() reports.
RawGlyphRenderer::RawGlyphRenderer(const FontRequest& request) : state_(std::make_unique<State>()) {
    FaceFinder finder;
    const auto file = finder.find(request);
    if (!file) return;
    auto face = std::make_unique<FreeTypeFace>(std::make_shared<FreeTypeLibrary>(), file->File, file->Index,
                                               emPixelsFor(request.Height));
    if (face->get()) state_->face = std::move(face);
}

// Defined here because unique_ptr needs the complete State type to delete it.
RawGlyphRenderer::~RawGlyphRenderer() = default;

bool RawGlyphRenderer::ok() const { return state_->face != nullptr; }

// Takes Unicode characters directly and adds no slant or weight of its own. The result sums bitmap
// widths, not advances, and characters that fail to load add nothing.
int RawGlyphRenderer::render(std::u32string_view text) {
    if (!ok()) return 0;
    FT_Face face = state_->face->get();
    int widths = 0;
    for (char32_t c : text) {
        if (FT_Load_Char(face, c, FT_LOAD_NO_BITMAP | FT_LOAD_RENDER) == 0)
            widths += static_cast<int>(face->glyph->bitmap.width);
    }
    return widths;
}

// ---------------------------------------------------------------- TFont

TFont::TFont() : Name(kFacePGothic) {}

// Copies the description and leaves the realised font in place; the next Handle() call compares
// requests and replaces it if they differ.
void TFont::Assign(const TFont& other) {
    Name = other.Name;
    Height = other.Height;
    Weight = other.Weight;
    Italic = other.Italic;
}

// Creates the font on demand and again whenever the service or the request has changed. A null
// result is kept under the same rule, so a failed request is not retried at each call. The
// returned pointer belongs to handle_ and may dangle once a later call replaces the font.
Font* TFont::Handle() {
    FontService& service = fonts();
    const FontRequest request = Request();
    if (realisedBy_ != &service || realisedFor_ != request) {
        handle_ = service.createFont(request);
        realisedBy_ = &service;
        realisedFor_ = request;
    }
    return handle_.get();
}

TextMetrics TFont::Metrics() {
    Font* font = Handle();
    return font ? font->textMetrics() : TextMetrics {};
}

}  // namespace plat
