// Fonts: realised faces, their metrics and their glyph bitmaps, behind a
// replaceable service. The system service stands on fontconfig and FreeType;
// tests install FakeFonts, whose glyphs are boxes of known size.
//
// Glyph bitmaps follow the layout the engine's text code was written for:
// rows top first, each padded to a multiple of 4 bytes; grey glyphs carry 65
// levels 0..64, mono glyphs one bit a pixel, most significant bit first.
// Character codes are CP932: lead byte x 256 + trail byte, or a single byte.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Size and placement of one glyph. Origin is the top-left of the black box
// relative to the pen position on the baseline, y counting upwards.
struct GlyphMetrics {
    int BlackBoxX = 0;
    int BlackBoxY = 0;
    int OriginX = 0;
    int OriginY = 0;
    int CellIncX = 0;
    int CellIncY = 0;
    bool operator==(const GlyphMetrics&) const = default;
};

// Height is the cell height (ascent + descent); MaxCharWidth the widest character.
struct TextMetrics {
    int Height = 0;
    int Ascent = 0;
    int Descent = 0;
    int MaxCharWidth = 0;
    bool operator==(const TextMetrics&) const = default;
};

enum class GlyphFormat { Gray8, Mono };

inline constexpr int kGlyphError = -1;
inline constexpr int kGrayLevels = 64;  // grey levels run 0..64

constexpr int grayRowBytes(int width) { return (width + 3) & ~3; }
constexpr int monoRowBytes(int width) { return ((width + 7) / 8 + 3) & ~3; }

// What a font is made from. FaceName is CP932. Height < 0 asks for a character
// height (the em) of -Height pixels; Height > 0 for a cell height of Height
// pixels; 0 for the default size.
struct FontRequest {
    std::string FaceName;
    int Height = 0;
    int Weight = 400;  // 100..900; 600 and more is bold
    bool Italic = false;
    auto operator<=>(const FontRequest&) const = default;
};

inline constexpr int kDefaultFontPixels = 12;

// The em size in pixels a request's height asks for. The game's faces have an
// ascent plus descent of one em, so their cell height is the character
// height; a cell height asked for is therefore taken as the em too.
constexpr int emPixelsFor(int height) { return height < 0 ? -height : height > 0 ? height : kDefaultFontPixels; }

// One realised font at one size.
class Font {
public:
    virtual ~Font() = default;
    virtual TextMetrics textMetrics() const = 0;
    // With an empty buffer: the byte count of the glyph's bitmap, metrics filled
    // in. With a buffer: writes the bitmap and returns its byte count. A glyph
    // without ink is a 1 x 1 black box of level 0. kGlyphError when the code is
    // no character the font can render, or the buffer is too small.
    virtual int glyphOutline(std::uint16_t code, GlyphFormat format, GlyphMetrics& metrics,
                             std::span<std::uint8_t> buffer) = 0;
};

class FontService {
public:
    virtual ~FontService() = default;
    // Null when no face at all can be found.
    virtual std::shared_ptr<Font> createFont(const FontRequest& request) = 0;
};

// The process's service: the system one unless a test replaced it.
FontService& fonts();

// Installs a service for its lifetime and restores the previous one after.
class ScopedFonts {
public:
    explicit ScopedFonts(FontService& service);
    ~ScopedFonts();
    ScopedFonts(const ScopedFonts&) = delete;
    ScopedFonts& operator=(const ScopedFonts&) = delete;

private:
    FontService* previous_;
};

// The face names the game uses, as CP932 literals.
inline constexpr const char* kFaceGothic = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";  // ＭＳ ゴシック
inline constexpr const char* kFacePGothic =
    "\x82\x6C\x82\x72\x20\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E";                       // ＭＳ Ｐゴシック
inline constexpr const char* kFaceMincho = "\x82\x6C\x82\x72\x20\x96\xBE\x92\xA9";  // ＭＳ 明朝

// The fontconfig family a face name is looked up as: the game's faces map to
// the IPA fonts, any other name is taken as it stands (converted to UTF-8).
std::string fontFamilyFor(std::string_view faceName);

// Loads and renders characters with FreeType alone, without conversion or
// copies: the reference the glyph cache is measured against.
class RawGlyphRenderer {
public:
    explicit RawGlyphRenderer(const FontRequest& request);
    ~RawGlyphRenderer();
    RawGlyphRenderer(const RawGlyphRenderer&) = delete;
    RawGlyphRenderer& operator=(const RawGlyphRenderer&) = delete;

    bool ok() const;
    // Renders each character in 8-bit grey; returns the sum of the bitmaps' widths.
    int render(std::u32string_view text);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// A font service for tests. Each glyph is a box of full coverage (level 64, or
// set bits) one pixel inside its cell: double-byte codes a full-width cell of
// S x S pixels, single-byte codes a half-width one; the cell's top lies
// Ascent above the baseline. Metrics for a character height S: Height S,
// Ascent S - S / 5, Descent S / 5, MaxCharWidth S. Glyphs may be replaced per
// size and code, or made unrenderable.
class FakeFonts : public FontService {
public:
    struct Glyph {
        GlyphMetrics Metrics;
        std::vector<std::uint8_t> Levels;  // BlackBoxY rows of BlackBoxX grey levels, unpadded
    };

    std::shared_ptr<Font> createFont(const FontRequest& request) override;

    // Replaces the glyph of code at character height pixels (both formats;
    // the mono form sets the bits of levels above 32).
    void setGlyph(int pixels, std::uint16_t code, Glyph glyph);
    // Makes code unrenderable at every size.
    void setMissing(std::uint16_t code) { missing_.push_back(code); }
    // Every glyph request fails, as a font without outlines does.
    bool NoOutlines = false;

    // Glyph bitmaps written so far (size queries not counted).
    int Renders = 0;
    // Requests seen by createFont, in order.
    std::vector<FontRequest> Requests;

    static TextMetrics metricsFor(int pixels);
    static Glyph defaultGlyph(int pixels, std::uint16_t code);

private:
    friend class FakeFont;
    const Glyph* customGlyph(int pixels, std::uint16_t code) const;
    bool isMissing(std::uint16_t code) const;

    std::map<std::pair<int, std::uint16_t>, Glyph> glyphs_;
    std::vector<std::uint16_t> missing_;
};

// A font as the game describes it (face name, height, weight, italic): the
// description realises itself through the current font service on first use,
// and again after the service or the description changes.
class TFont {
public:
    TFont();

    std::string Name;  // CP932 face name
    int Height = -kDefaultFontPixels;
    int Weight = 400;
    bool Italic = false;

    // Copies the description (not the realised font).
    void Assign(const TFont& other);
    FontRequest Request() const { return {Name, Height, Weight, Italic}; }
    // Null when no face could be found.
    Font* Handle();
    // All zero without a face.
    TextMetrics Metrics();

private:
    FontRequest realisedFor_;
    FontService* realisedBy_ = nullptr;
    std::shared_ptr<Font> handle_;
};

}  // namespace plat
