// The game's eight text layouts on a test box, made the way the shell makes
// them at start-up: one row per layout, "イベント" first with its frame image
// "MainWin.bmp" at (0, 424), the choice panels on "N_SEL.BMP", every layout
// with its font, bounds and glyph cache. The frame images are opaque 32-bit
// pictures of one colour (kFrameColour), so tests can tell the frame apart.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "graphics/dibbox.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/fonts.h"
#include "tools/imagerecord.h"
#include "tools/scratch.h"

namespace playertest {

// CP932 names of the layouts, as the player looks them up.
inline constexpr const char kLayoutEvent[] = "\x83\x43\x83\x78\x83\x93\x83\x67";                       // イベント
inline constexpr const char kLayoutEventName[] = "\x83\x43\x83\x78\x83\x93\x83\x67\x96\xBC\x91\x4F";   // イベント名前
inline constexpr const char kLayoutChoice[] = "\x91\x49\x91\xF0\x83\x70\x83\x6C\x83\x8B";             // 選択パネル
inline constexpr const char kLayoutChoiceF[] = "\x91\x49\x91\xF0\x83\x70\x83\x6C\x83\x8B\x46";        // 選択パネルF
inline constexpr const char kLayoutSettings[] = "\x90\xDD\x92\xE8";                                   // 設定

struct LayoutRow {
    const char* Name;
    int FontSize, X, Y, Columns, Rows, CharSpacing, LineSpacing, Align, Outline, Edge;
    const char* Frame;  // frame image name or null
    int FrameX, FrameY;
};

inline const std::array<LayoutRow, 8>& gameLayoutRows() {
    static const std::array<LayoutRow, 8> rows {{
        {kLayoutEvent, 20, 266, 46, 26, 3, 0, 6, 0, 14, 8, "MainWin.bmp", 0, 424},
        {kLayoutEventName, 20, 266, 442, 12, 1, 0, 6, 0, 14, 8, nullptr, 0, 0},
        {kLayoutChoice, 22, 6, 15, 20, 1, 0, 0, 2, 14, 8, "N_SEL.BMP", 0, 0},
        {kLayoutChoiceF, 22, 6, 15, 20, 1, 0, 0, 2, 14, 8, "N_SEL.BMP", 0, 0},
        {"History", 24, 20, 30, 25, 20, 0, 1, 0, 0, 8, nullptr, 0, 0},
        {kLayoutSettings, 20, 92, 352, 12, 1, 1, 3, 0, 14, 8, nullptr, 0, 0},
        {"FileT", 22, 230, 15, 18, 2, 0, 2, 0, 14, 8, nullptr, 0, 0},
        {"FileM", 18, 220, 72, 26, 3, -1, 2, 0, 14, 8, nullptr, 0, 0},
    }};
    return rows;
}

// Blue, green, red of the frame images.
inline constexpr std::array<std::uint8_t, 3> kFrameColour {90, 40, 20};

// An opaque 32-bit picture of one colour at a screen position, loaded into
// the box as a named image.
inline TDIBUnit* addFrameImage(TDIBBox& box, tools::ScratchDir& scratch, const std::string& name, int width,
                               int height, int x, int y) {
    if (TDIBUnit* found = box.FindImage(name)) return found;
    tools::RecordPicture pic = tools::RecordPicture::blank(width, height, 32);
    pic.X = static_cast<std::int16_t>(x);
    pic.Y = static_cast<std::int16_t>(y);
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col) {
            std::uint8_t* p = pic.pixel(col, row);
            p[0] = kFrameColour[0];
            p[1] = kFrameColour[1];
            p[2] = kFrameColour[2];
            p[3] = 255;
        }
    plat::ByteWriter out;
    tools::writeBM(out, pic);
    const std::string path = scratch.write(name, out.data());
    plat::File file = plat::File::openReadReal(path);
    return box.LoadNamedImage(file, name);
}

// Makes the eight layouts on box (fonts through the current font service).
inline void addGameLayouts(TDIBBox& box, tools::ScratchDir& scratch) {
    box.MainFont->Name = plat::kFaceGothic;
    box.MainFont->Height = -28;
    box.CreateSharedGlyphCache(1024);
    for (const LayoutRow& row : gameLayoutRows()) {
        tagTXTLAYOUT* l = box.AddTextLayout();
        l->Name = row.Name;
        l->Font.Name = plat::kFaceGothic;
        l->Font.Height = -row.FontSize;
        l->X = row.X;
        l->Y = row.Y;
        l->Columns = row.Columns;
        l->Rows = row.Rows;
        l->CharSpacing = row.CharSpacing;
        l->LineSpacing = row.LineSpacing;
        l->Align = row.Align;
        l->OutlineColorIndex = static_cast<std::int16_t>(row.Outline);
        l->EdgeColorIndex = static_cast<std::int16_t>(row.Edge);
        if (row.Frame != nullptr) {
            const bool main = std::string(row.Frame) == "MainWin.bmp";
            l->Frame = addFrameImage(box, scratch, row.Frame, main ? 800 : 460, main ? 176 : 52, row.FrameX,
                                     row.FrameY);
            l->FrameX = row.FrameX;
            l->FrameY = row.FrameY;
        }
        box.CalcLayoutRect(l);
        box.AssignGlyphCache(l, l->Name == kLayoutSettings ? 32 : 1024);
    }
}

}  // namespace playertest
