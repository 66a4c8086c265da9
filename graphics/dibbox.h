// TDIBBox: the graphics engine. It owns the 800 x 600 24-bit back buffer on
// which every frame is composed, the engine's surfaces, named images, image
// packs and animation files, and the tables the blends and text use. Every
// drawing call takes units by pointer; a null target or source stands for the
// back buffer where a method says so, and writes into the back buffer grow its dirty rectangle,
// which presenting copies to the screen and then empties.
//
// The methods are defined by area: dibbox.cpp (tables, lists, presenting),
// dibbox_load.cpp and dibbox_packs.cpp (loaders), blit.cpp and blit_rect.cpp
// (blits), effects_fade.cpp, effects_surface.cpp and effects_frame.cpp
// (transitions and effect primitives), tanmr.cpp (running animations and
// cells), dibbox_movie.cpp (movies), txtlayout.cpp (text layouts and glyph
// caches) and textdraw.cpp (text drawing).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/bal.h"
#include "graphics/dibunit.h"
#include "graphics/geometry.h"
#include "graphics/pixelrows.h"
#include "graphics/txtlayout.h"
#include "platform/fonts.h"
#include "platform/movie.h"

namespace plat {
class File;
class Random;
class Screen;
}  // namespace plat
class TMBF;

// One entry of the text palette: blue, green, red, 0.
struct TPaletteEntry {
    std::uint8_t Blue = 0;
    std::uint8_t Green = 0;
    std::uint8_t Red = 0;
    std::uint8_t Reserved = 0;
    bool operator==(const TPaletteEntry&) const = default;
};

// The engine's pen and brush for outlined frames. Colour is a GDI colour
// value (red in the low byte).
struct TPen {
    int Style = 0;  // 0 solid; other styles draw solid too
    int Width = 1;
    std::uint32_t Colour = 0;
};
struct TBrush {
    bool Hollow = true;  // the only brush the engine makes
};

struct SOANM;
class TBal;

// Non-zero (0x00800000) when the processor has MMX; computed once.
std::uint32_t HasMMX();

class TDIBBox {
public:
    TDIBBox();
    ~TDIBBox();
    TDIBBox(const TDIBBox&) = delete;
    TDIBBox& operator=(const TDIBBox&) = delete;

    // --- Back buffer, presenting ---------------------------------------
    // Makes the 24-bit back buffer of the given size (once).
    void CreateScreen(int width, int height);
    // UseMMX = flag and the processor has MMX.
    void SetUseMMX(bool flag);
    // Copies the back buffer's dirty rectangle to the screen and empties it.
    void PresentTo(plat::Screen& screen);
    // Copies a whole unit (null = the back buffer) to the screen at (0, 0).
    void DrawTo(plat::Screen& screen, TDIBUnit* unit);

    // --- Surfaces and named images --------------------------------------
    TDIBUnit* CreateSurface(int width, int height, std::string_view name);
    TDIBUnit* CreateDIBSurface(int width, int height, std::string_view name);
    TDIBUnit* LoadSurface(plat::File& handle, std::string_view name);
    TDIBUnit* LoadSurfaceSized(plat::File& handle, int size, std::string_view name);
    // Deletes unit when it is one of Surfaces; anything else is left alone.
    void FreeSurface(TDIBUnit* unit);
    // src null = the back buffer. Copies all pixel bytes between different
    // units of the same size and depth; no dirty marking.
    void CopyImage(TDIBUnit* dst, TDIBUnit* src);
    // CopyImage(dst, src) and then Blt(nullptr, dst, 0, 0), in one pass over
    // the rows so that each is still in the cache when it goes to the screen.
    void CopyImageAndShow(TDIBUnit* dst, TDIBUnit* src);
    TDIBUnit* LoadNamedImage(plat::File& handle, std::string_view name);
    TDIBUnit* LoadNamedImageFile(std::string_view path);
    TDIBUnit* FindImage(std::string_view name) const;
    void FreeImages();

    // --- Image packs and animation files (dibbox_packs.cpp) --------------
    // A pack read by TMBF::Load (fileName is the archive's file, which a lazy
    // pack reopens; the pack closes the handle), named after name's file part.
    TMBF* LoadMbf(std::string_view fileName, plat::File& handle, std::string_view name);
    TMBF* FindMbf(std::string_view name) const;
    // Deletes pack when it is one of Mbfs.
    void FreeMbf(TMBF* pack);
    // An animation file read from the handle (which it closes), named name.
    // The engine holds the creator's reference; running animations add theirs.
    TBal* LoadBal(plat::File& handle, std::string_view name);
    TBal* FindBal(std::string_view name) const;

    // --- Blits (blit.cpp, blit_rect.cpp) ----------------------------------
    // dst and src null = the back buffer; a unit onto itself draws nothing.
    void Blt(TDIBUnit* dst, TDIBUnit* src, int x, int y);
    void CopyBlt(TDIBUnit* dst, TDIBUnit* src, int x, int y);
    void AlphaBlt(TDIBUnit* dst, TDIBUnit* src, int x, int y);
    void HalfBlt(TDIBUnit* dst, TDIBUnit* src, int x, int y);
    // rect's four edges are inclusive.
    void HalfBltRect(TDIBUnit* dst, TDIBUnit* src, TRect rect);
    // Copies the width x height area of src at (left, top) to (x, y) in dst.
    void BltRect(TDIBUnit* dst, int x, int y, TDIBUnit* src, int left, int top, int width, int height);
    // dst = src32 placed at (x, y) composited over bg (all null = the back buffer).
    void AlphaBltOver(TDIBUnit* dst, TDIBUnit* bg, TDIBUnit* src32, int x, int y);
    // Blends unit at (x, y) onto the back buffer within LastCellRect.
    void AlphaBltClipToCell(TDIBUnit* unit, int x, int y);
    // Fills dst from the dst-sized area of src at (rect.Left, rect.Top).
    void Grab(TDIBUnit* dst, TDIBUnit* src, TRect rect);
    // Stretches the sw x sh area of src over the dw x dh area of dst whose
    // top-left corner is (dx, dy), as a device blit of a bottom-up bitmap
    // does: (sx, sy) is the source area's lower-left corner, rows counted from
    // the bottom of src. Each destination pixel takes the source pixel nearest
    // its centre. Destination pixels outside dst, or whose source pixel lies
    // outside src, are left alone; dst and src null = the back buffer, a unit
    // onto itself draws nothing (blit_stretch.cpp).
    void StretchBlt(TDIBUnit* dst, int dx, int dy, int dw, int dh, TDIBUnit* src, int sx, int sy, int sw, int sh);
    void CopyWhole(TDIBUnit* dst, TDIBUnit* src);
    // colour: blue in bits 0-7, red in 8-15, green in 16-23.
    void HLine(TDIBUnit* dst, int x, int y, int count, std::uint32_t colour);
    // Clips src placed at (x, y) against dst, stores the results in both and
    // marks the back buffer's dirty rectangle when it is dst.
    bool Clip(TDIBUnit* dst, TDIBUnit* src, int x, int y);
    // The same for the inclusive rect of src drawn at its own place in dst.
    bool ClipRect(TDIBUnit* dst, TDIBUnit* src, TRect rect);
    std::uint8_t* PixelAddress(TDIBUnit* unit, int x, int y) const;

    // --- Effect primitives (effects_*.cpp) ---------------------------------
    // Blends src at (x, y) with other into dst (null = the back buffer) at
    // level 0-255; types 1 and 2 write a checkerboard half of the pixels.
    void CrossFade(TDIBUnit* dst, TDIBUnit* src, TDIBUnit* other, int x, int y, int level, int type);
    // a where the 8-bit rule value is below (above) threshold, else b.
    void RuleWipeBelow(TDIBUnit* dst, TDIBUnit* a, TDIBUnit* b, TDIBUnit* rule, int threshold);
    void RuleWipeAbove(TDIBUnit* dst, TDIBUnit* a, TDIBUnit* b, TDIBUnit* rule, int threshold);
    // Blend of a and b weighted by rule value + level; offset has no effect.
    void RuleFade(TDIBUnit* dst, TDIBUnit* a, TDIBUnit* b, TDIBUnit* rule, int level, int offset);
    void RuleFade2(TDIBUnit* dst, TDIBUnit* a, TDIBUnit* b, TDIBUnit* rule, int level, int offset);
    void Mosaic(TDIBUnit* dst, TDIBUnit* src, int n);
    void ScrollRow(TDIBUnit* dst, TDIBUnit* src, int row, int shift);
    void Invert(TDIBUnit* unit);
    void Fill(TDIBUnit* dst, int r, int g, int b);
    void MaskedCopy(TDIBUnit* dst, TDIBUnit* src, TDIBUnit* mask, int x, int y);
    void SetPen(int style, int width, std::uint32_t colour);
    void SetNullBrush();
    // Outline of a rounded rectangle (right and bottom exclusive) on the back buffer.
    void FrameRoundRect(TRect rect, int cornerWidth, int cornerHeight);

    // --- Running animations and cells (tanmr.cpp) ------------------------
    // One tick: true while the animation runs, false once it has stopped, ended
    // or holds. Random waits draw from random.
    bool StepAnim(SOANM& anim, plat::Random& random);
    // Erases the current drawing from the box's animation save surface.
    void RestoreAnim(SOANM& anim);
    // RestoreAnim, then the next step starts the sequence again.
    void ResetAnim(SOANM& anim);

    // Cell and group drawing; dst null means the back buffer.
    void DrawCell(TDIBUnit* dst, const TBal& bal, int cell, int x, int y);
    void DrawGroup(TDIBUnit* dst, const TBal& bal, int group, int x, int y);
    void DrawGroupByName(TDIBUnit* dst, const TBal& bal, std::string_view name, int x, int y);
    // Copies back from src the pixels that drawing the cell at (x, y) writes.
    void RestoreCell(TDIBUnit* dst, TDIBUnit* src, const TBal& bal, int cell, int x, int y);
    void RestoreGroupByName(TDIBUnit* dst, TDIBUnit* src, const TBal& bal, std::string_view name,
                            int x, int y);

    // Hit tests follow the cells' rectangles, transparent pixels included.
    static bool HitTestCell(const TBal& bal, int cell, int px, int py, int x, int y);
    static bool HitTestAnim(const SOANM& anim, int x, int y);
    static bool HitTestGroup(const TBal& bal, int group, int gx, int gy, int x, int y);
    // The lowest-indexed part of the group placed at the origin that holds the
    // point; -1 when none.
    static int PartAt(const TBal& bal, int group, int x, int y);

    // --- Movie playback (dibbox_movie.cpp) -------------------------------
    // A movie plays straight to a screen, never through the back buffer:
    // InitDirectDraw, OpenMovie, PlayMovie, then UpdateMovie once a frame
    // until MoviePlaying turns false; StopMovie ends it early. Failures leave
    // their text in LastError and return false.

    // Binds the screen movies are shown on and their picture size.
    bool InitDirectDraw(plat::Screen* screen, int width, int height);
    // Forgets the screen; true.
    bool ReleaseDirectDraw();
    // Opens a movie file (a game path); false while one is open or plays.
    bool OpenMovie(std::string_view path);
    // Starts the open movie from its beginning.
    void PlayMovie();
    // Shows the frame the movie's clock has reached; at the end closes the
    // movie and releases the screen.
    void UpdateMovie();
    // Ends a playing movie; false in every case.
    bool StopMovie();
    // Closes the open movie and shows the whole back buffer again; false.
    bool CloseMovie();

    plat::Screen* MovieWindow = nullptr;  // not owned
    std::unique_ptr<plat::Movie> MovieStream;
    bool MoviePlaying = false;
    bool StreamOpen = false;
    std::string LastError;  // CP932 text of the last movie failure
    // Where a movie takes its time and sends its sound; tests replace them.
    plat::Clock* MovieClock = nullptr;  // null: the system clock
    plat::MovieSound MovieSoundOutput = plat::MovieSound::Device;

    // --- Text: layouts and glyph caches (txtlayout.cpp) --------------------
    // Layouts are owned by the engine; callers keep plain pointers.
    tagTXTLAYOUT* AddTextLayout();
    void CalcLayoutRect(tagTXTLAYOUT* layout);
    // Replaces SharedGlyphCache by one for MainFont and hands it to every
    // layout of MainFont's face and height.
    void CreateSharedGlyphCache(int capacity);
    void AssignGlyphCache(tagTXTLAYOUT* layout, int capacity);
    void SetLayoutFont(tagTXTLAYOUT* layout, std::string_view faceName);
    void ClearGlyphCache();
    void FreeLayouts();
    int LayoutCount() const;
    tagTXTLAYOUT* LayoutAt(int index) const;
    tagTXTLAYOUT* FindLayout(std::string_view name) const;
    void SelectLayout(tagTXTLAYOUT* layout);
    // Starts a line; returns the cursor's x.
    int BeginText(tagTXTLAYOUT* layout, int line, const char* text);
    bool SelectLayoutFont(TDIBUnit* target, tagTXTLAYOUT* layout, int dx, int dy);
    void RestoreLayoutFont(tagTXTLAYOUT* layout);
    void NewLine(tagTXTLAYOUT* layout);
    int CellX(tagTXTLAYOUT* layout, int n) const;
    int CellY(tagTXTLAYOUT* layout, int n) const;

    // --- Text: drawing (textdraw.cpp) ---------------------------------------
    // False, and anti-aliased text off, when MainFont has no grey outlines.
    bool CheckGlyphOutline();
    void DrawLayoutText(TDIBUnit* target, tagTXTLAYOUT* layout);
    int DrawChar(tagTXTLAYOUT* layout, std::uint16_t code);
    int DrawRuby(tagTXTLAYOUT* layout, std::span<const std::uint8_t> codes, int d1, int d2);
    // Blend GlyphBits; -1 when the glyph's first pixel is outside target.
    int BlendGlyph(const plat::GlyphMetrics& metrics, TDIBUnit* target, int charHeight, int x, int y);
    int BlendGlyphEdged(const plat::GlyphMetrics& metrics, TDIBUnit* target, int charHeight, int x, int y);
    void DrawString(TDIBUnit* target, tagTXTLAYOUT* layout, const char* text);
    int BlendGrayGlyph(const plat::GlyphMetrics& metrics, TDIBUnit* target, int x, int y);
    int DrawMonoGlyph(const plat::GlyphMetrics& metrics, TDIBUnit* target, int x, int y);

    // --- Text fields ------------------------------------------------------
    std::vector<std::unique_ptr<tagTXTLAYOUT>> Layouts;
    tagTXTLAYOUT DefaultLayout = NamedLayout("Default");  // not in Layouts
    int CurrentLayoutIndex = -1;
    tagTXTLAYOUT* CurrentLayout = &DefaultLayout;
    std::unique_ptr<plat::TFont> MainFont = std::make_unique<plat::TFont>();
    std::shared_ptr<TFontCash> SharedGlyphCache;
    // The glyph being blended, and scratch for glyphs drawn uncached; the
    // scratch grows to the largest glyph asked for.
    const std::uint8_t* GlyphBits = nullptr;
    std::vector<std::uint8_t> GlyphBuffer = std::vector<std::uint8_t>(4096);
    // Work space of the one-pass outlined blend.
    std::vector<std::uint8_t> OutlineScratch;
    // Subtracted from a layout's Y by DrawString; nothing sets it.
    int StringYOffset = 0;

    // --- Fields ---------------------------------------------------------
    int ScreenWidth = 0;
    int ScreenHeight = 0;
    std::vector<std::unique_ptr<TDIBUnit>> Surfaces;
    std::optional<TPen> Pen;
    std::optional<TBrush> Brush;
    TRect LastCellRect;  // all four edges inclusive
    // Coverage 0..64 of a grey glyph pixel to alpha 0..255.
    std::array<std::uint8_t, 65> GlyphAlpha {};
    // Palette16 as GDI colour values, red in the low byte.
    std::array<std::uint32_t, 16> TextColor {};
    std::vector<std::unique_ptr<TDIBUnit>> Images;
    bool AntiAliasText = false;
    bool TextOutline = true;
    bool TextEdgeColour = false;
    bool UseMMX = false;
    std::unique_ptr<TDIBUnit> BackBuffer;
    TDIBUnit* AnimSaveSurface = nullptr;  // not owned
    std::vector<TBalRef> Bals;
    std::vector<std::unique_ptr<TMBF>> Mbfs;
    const TMulTable& Mul;
    std::array<TPaletteEntry, 16> Palette16 {};
    TRect ScreenClip;
    bool ScreenClipOn = false;
    int TextColorIndex = 15;
    int EdgeColorIndex = 0;

private:
    // Text drawing helpers (textdraw.cpp).
    int blendMap(const plat::GlyphMetrics& metrics, TDIBUnit* target, int charHeight, int x, int y, bool edged);
    // Where a platform glyph of DrawString lands: origin null when its first
    // pixel is outside the target; w and h cut to the target.
    struct PlatformGlyphArea {
        std::uint8_t* origin = nullptr;
        int px = 0;
        int w = 0;
        int h = 0;
        bool drawable = false;
    };
    PlatformGlyphArea platformGlyphArea(const plat::GlyphMetrics& metrics, TDIBUnit*& target, int x, int y) const;
    bool blendOutlinedAtOnce(const tagTXTLAYOUT& layout, const plat::GlyphMetrics& metrics, TDIBUnit& target, int x,
                             int y);
    void drawPlainChar(TDIBUnit& target, plat::Font& font, std::uint16_t code, int x, int y, const TPaletteEntry& colour);
    bool fetchGlyph(plat::Font& font, std::uint16_t code, plat::GlyphFormat format, plat::GlyphMetrics& metrics, int size);

    TDIBUnit* orBack(TDIBUnit* unit) const { return unit != nullptr ? unit : BackBuffer.get(); }
    TDIBUnit* addSurface(std::unique_ptr<TDIBUnit> unit, std::string_view name);
    TDIBUnit* addNamedImage(std::unique_ptr<TDIBUnit> unit, std::string_view name);
    void halveImpl(TDIBUnit* dst, TDIBUnit* src);
    void ruleWipe(TDIBUnit* dst, TDIBUnit* a, TDIBUnit* b, TDIBUnit* rule, int threshold, bool above);
};
