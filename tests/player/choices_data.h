// Data files for the overlay and choice tests and benchmarks: one animation
// file whose cells say by colour what is drawn, image packs of solid
// pictures, and a choice layout pair with a 32-bit frame.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/bal.h"
#include "graphics/dibbox.h"
#include "graphics/dibunit.h"
#include "graphics/tanmr.h"
#include "platform/bytes.h"
#include "platform/fonts.h"
#include "tools/balwriter.h"
#include "tools/imagerecord.h"
#include "tools/mbfwriter.h"

namespace choicedata {

using Bgr = std::array<std::uint8_t, 3>;
constexpr Bgr kRed {0, 0, 255};
constexpr Bgr kBlue {255, 0, 0};
constexpr Bgr kGreen {0, 255, 0};
constexpr int kCellSize = 10;

// Cells: A red, B blue, each 10 x 10 at their part's offset.
enum Cell : std::uint16_t { kCellA = 0, kCellB = 1 };
// Groups: 0 "G0" = A, 1 "G1" = B, 2 "Two" = A at (0, 0) and B at (20, 0).
enum Group { kGroupA = 0, kGroupB = 1, kGroupTwo = 2 };
// Sequences, in the order animated buttons use the first three: normal (A,
// held), focused (B, held), selected (A then B, then the end); "run" shows A
// and B for two frames each and ends; "loop" alternates A and B for ever.
enum Seq { kSeqNormal = 0, kSeqFocused = 1, kSeqSelected = 2, kSeqRun = 3, kSeqLoop = 4 };

inline TAnmFrameRec frame(TAnmOp op, std::uint16_t arg = 0, std::uint16_t wait = 0) {
    TAnmFrameRec f;
    f.Op = static_cast<std::uint16_t>(op);
    f.Arg = arg;
    f.Wait = wait;
    return f;
}

inline tools::DbCell solidCell(std::uint8_t index, int size = kCellSize) {
    std::vector<std::uint8_t> palette(1024, 0);
    palette[1 * 4 + 2] = 255;  // 1 red
    palette[3 * 4 + 0] = 255;  // 3 blue
    tools::DbCell c;
    c.Image = tools::cellImage8(size, size, palette, std::vector<std::uint8_t>(static_cast<std::size_t>(size * size), index));
    return c;
}

// cellSize: the side of both cells (the tests' colour checks assume 10).
inline std::vector<std::uint8_t> animationFile(int cellSize = kCellSize) {
    using O = TAnmOp;
    const std::vector<TAnmGroupRec> groups {
        {"G0", {{kCellA, 0, 0, 0}}},
        {"G1", {{kCellB, 0, 0, 0}}},
        {"Two", {{kCellA, 0, 0, 0}, {kCellB, 0, 20, 0}}},
    };
    const std::vector<TAnmSeqRec> seqs {
        {"normal", {frame(O::ShowCell, kCellA, 1), frame(O::Hold)}},
        {"focused", {frame(O::ShowCell, kCellB, 1), frame(O::Hold)}},
        {"selected", {frame(O::ShowCell, kCellA, 1), frame(O::ShowCell, kCellB, 1), frame(O::End)}},
        {"run", {frame(O::ShowCell, kCellA, 2), frame(O::ShowCell, kCellB, 2), frame(O::End)}},
        {"loop", {frame(O::ShowCell, kCellA, 1), frame(O::ShowCell, kCellB, 1), frame(O::Jump, 0, 0)}},
    };
    const std::vector<tools::DbCell> cells {solidCell(1, cellSize), solidCell(3, cellSize)};
    return tools::writeBal(tools::writeAnmTable(4, groups, seqs), tools::writeDbBank(1, cells));
}

// A picture record of one colour at (x, y); 32-bit pictures get the alpha.
inline std::vector<std::uint8_t> picture(int x, int y, int w, int h, Bgr colour, int bits = 24,
                                         std::uint8_t alpha = 255) {
    tools::RecordPicture p = tools::RecordPicture::blank(w, h, bits);
    p.X = static_cast<std::int16_t>(x);
    p.Y = static_cast<std::int16_t>(y);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            std::uint8_t* px = p.pixel(i, j);
            px[0] = colour[0];
            px[1] = colour[1];
            px[2] = colour[2];
            if (bits == 32) px[3] = alpha;
        }
    plat::ByteWriter out;
    tools::writeBM(out, p);
    return out.take();
}

// An image set of overlay parts: "p1" green 20 x 10 at (100, 100), its
// corners transparent; "p2" blue 10 x 10 at (300, 100).
inline std::vector<std::uint8_t> partsPack() {
    tools::MbfWriter w;
    w.add("p1", picture(100, 100, 20, 10, kGreen, 32, 255));
    w.add("p2", picture(300, 100, 10, 10, kBlue));
    return w.build();
}

// A bitmap button pack: image 0 (focused) blue, image 1 (normal) red, both
// 30 x 20 at (5, 5) inside the button.
inline std::vector<std::uint8_t> buttonPack() {
    tools::MbfWriter w;
    w.add("F", picture(5, 5, 30, 20, kBlue));
    w.add("N", picture(5, 5, 30, 20, kRed));
    return w.build();
}

// Adds a layout named name with a 200 x 30 frame at (FrameX, FrameY).
inline tagTXTLAYOUT* addChoiceLayout(TDIBBox& box, const std::string& name, int frameX, int frameY, Bgr colour) {
    tagTXTLAYOUT* l = box.AddTextLayout();
    l->Name = name;
    l->Font.Name = plat::kFaceGothic;
    l->Font.Height = -16;
    l->X = 8;
    l->Y = 6;
    l->Rows = 1;
    l->Columns = 12;
    auto frame = std::make_unique<TDIBUnit>();
    frame->Create(200, 30, 32);
    for (int y = 0; y < 30; ++y) {
        std::uint8_t* row = frame->ScanLine(y);
        for (int x = 0; x < 200; ++x) {
            row[x * 4] = colour[0];
            row[x * 4 + 1] = colour[1];
            row[x * 4 + 2] = colour[2];
            row[x * 4 + 3] = 255;
        }
    }
    box.Images.push_back(std::move(frame));
    l->Frame = box.Images.back().get();
    l->FrameX = frameX;
    l->FrameY = frameY;
    return l;
}

}  // namespace choicedata
