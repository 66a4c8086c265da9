// The game's eight text layouts on a test box, made from the table the shell
// makes them from at start-up: one row per layout, "イベント" first with its frame image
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
#include "player/strings.h"
#include "player/textlayouts.h"
#include "tools/imagerecord.h"
#include "tools/scratch.h"

namespace playertest {

// CP932 names of the layouts, as the player looks them up.
using scn_text::kLayoutChoice;
using scn_text::kLayoutChoiceF;
using scn_text::kLayoutEvent;
using scn_text::kLayoutEventName;
using scn_text::kLayoutSettings;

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
    for (const TTextLayoutDef& row : TextLayoutTable()) {
        tagTXTLAYOUT* l = box.AddTextLayout();
        ApplyLayoutDef(*l, row, plat::kFaceGothic);
        if (row.FrameImage != nullptr) {
            const bool main = std::string(row.FrameImage) == "MainWin.bmp";
            l->Frame = addFrameImage(box, scratch, row.FrameImage, main ? 800 : 460, main ? 176 : 52, row.FrameX,
                                     row.FrameY);
        }
        box.CalcLayoutRect(l);
        box.AssignGlyphCache(l, l->Name == kLayoutSettings ? 32 : 1024);
    }
}

}  // namespace playertest
