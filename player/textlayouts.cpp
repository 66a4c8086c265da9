#include "player/textlayouts.h"

#include "graphics/txtlayout.h"
#include "player/strings.h"

namespace {

using namespace scn_text;

// The main message window's frame lies at y 424, so its text starts at (266, 470).
constexpr TTextLayoutDef kRows[] = {
    {kLayoutEvent, 20, 266, 46, 26, 3, 0, 6, 0, 14, 8, "MainWin.bmp", 0, 424, kGothic},
    {kLayoutEventName, 20, 266, 442, 12, 1, 0, 6, 0, 14, 8, nullptr, 0, 0, kGothic},
    {kLayoutChoice, 22, 6, 15, 20, 1, 0, 0, 2, 14, 8, "N_SEL.BMP", 0, 0, kGothic},
    {kLayoutChoiceF, 22, 6, 15, 20, 1, 0, 0, 2, 14, 8, "N_SEL.BMP", 0, 0, kGothic},
    {"History", 24, 20, 30, 25, 20, 0, 1, 0, 0, 8, nullptr, 0, 0, kGothic},
    {kLayoutSettings, 20, 92, 352, 12, 1, 1, 3, 0, 14, 8, nullptr, 0, 0, kGothic},
    {"FileT", 22, 230, 15, 18, 2, 0, 2, 0, 14, 8, nullptr, 0, 0, kGothic},
    {"FileM", 18, 220, 72, 26, 3, -1, 2, 0, 14, 8, nullptr, 0, 0, kGothic},
};

}  // namespace

std::span<const TTextLayoutDef> TextLayoutTable() { return kRows; }

void ApplyLayoutDef(tagTXTLAYOUT& layout, const TTextLayoutDef& row, const char* fontName) {
    layout.Name = row.Name;
    layout.Font.Name = fontName;
    layout.Font.Height = -row.FontSize;
    layout.X = row.X;
    layout.Y = row.Y;
    layout.Columns = row.Columns;
    layout.Rows = row.Rows;
    layout.CharSpacing = row.CharSpacing;
    layout.LineSpacing = row.LineSpacing;
    layout.Align = row.Align;
    layout.OutlineColorIndex = row.OutlineColorIndex;
    layout.EdgeColorIndex = row.EdgeColorIndex;
    layout.FrameX = row.FrameX;
    layout.FrameY = row.FrameY;
}
