#include "tools/samplegame.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <string_view>

#include "graphics/bal.h"
#include "graphics/dibbox.h"
#include "graphics/dibunit.h"
#include "graphics/tanmr.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/text.h"
#include "shell/strings.h"
#include "tools/arcwriter.h"
#include "tools/balwriter.h"
#include "tools/imagerecord.h"
#include "tools/mbfwriter.h"
#include "tools/samplegame_text.h"
#include "tools/scriptwriter.h"
#include "tools/soundwriters.h"

namespace tools {
namespace {

using namespace sample_text;

// The choice frame spans the choice layouts' text grid: 20 columns of 22
// pixels from x 6, and the same margin on the right.
constexpr int kChoiceFrameWidth = 6 + 20 * 22 + 6;

// Brace lists give red, green, blue in that order; put() turns them round, since pictures store
// blue first.
struct Colour {
    std::uint8_t r, g, b;
};

// Draws shapes and labels into pictures. Labels go through the engine's own
// plain-string drawing, in the message font.
class Painter {
public:
    // The layout comes from box_ and is kept for the painter's whole life. label() overwrites its
    // height and position on each call, so nothing carries over between labels except the font
    // name set here.
    Painter() {
        box_.CreateScreen(800, 600);
        box_.AntiAliasText = true;
        layout_ = box_.AddTextLayout();
        layout_->Font.Name = shell_text::kGothic;
    }

    // Overwrites pixels, alpha included, and does not blend, so the last shape drawn wins. The
    // rectangle is clipped to the picture: x0 = -5 with w = 20 on a picture 10 wide fills columns
    // 0 to 9. A zero or negative width or height draws nothing.
    static void fill(RecordPicture& p, int x0, int y0, int w, int h, Colour c, std::uint8_t alpha = 255) {
        for (int y = std::max(0, y0); y < std::min(p.Height, y0 + h); ++y)
            for (int x = std::max(0, x0); x < std::min(p.Width, x0 + w); ++x) put(p, x, y, c, alpha);
    }

    // A vertical blend from top to bottom over the whole picture.
    static void gradient(RecordPicture& p, Colour top, Colour bottom) {
        for (int y = 0; y < p.Height; ++y) {
            // t runs from 0 on the first row to exactly 1 on the last, so both end colours really
            // appear: with 600 rows, row 599 gives 599 / 599. A picture one row high would divide
            // by zero, so it takes the top colour.
            const double t = p.Height > 1 ? static_cast<double>(y) / (p.Height - 1) : 0;
            const Colour c {mix(top.r, bottom.r, t), mix(top.g, bottom.g, t), mix(top.b, bottom.b, t)};
            for (int x = 0; x < p.Width; ++x) put(p, x, y, c, 255);
        }
    }

    // The loops walk the whole square around the centre, so the bounds test has to come before
    // put(). Mina's hair needs it: centre y 40 with radius 62 starts at row -22. The comparison of
    // squares includes the rim, which makes the disc 2 * radius + 1 pixels across.
    static void disc(RecordPicture& p, int cx, int cy, int radius, Colour c, std::uint8_t alpha = 255) {
        for (int y = cy - radius; y <= cy + radius; ++y)
            for (int x = cx - radius; x <= cx + radius; ++x)
                if (x >= 0 && y >= 0 && x < p.Width && y < p.Height &&
                    (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius)
                    put(p, x, y, c, alpha);
    }

    // A framed panel: a border of one colour around a fill of another.
    static void panel(RecordPicture& p, Colour border, Colour inside, std::uint8_t alpha = 255) {
        fill(p, 0, 0, p.Width, p.Height, border, alpha);
        // The inside is painted over the full-size border fill, leaving a rim 3 pixels wide. A 32
        // x 16 button keeps 26 x 10 inside; a side of 6 or less would show border alone.
        fill(p, 3, 3, p.Width - 6, p.Height - 6, inside, alpha);
    }

    // CP932 text at (x, y) of the picture in a palette colour of the engine.
    void label(RecordPicture& p, int x, int y, const char* text, int size, int colourIndex) {
        TDIBUnit* canvas = box_.CreateSurface(p.Width, p.Height, "label");
        for (int j = 0; j < p.Height; ++j)
            for (int i = 0; i < p.Width; ++i) std::memcpy(canvas->ScanLine(j) + i * 3, pixelAt(p, i, j), 3);
        draw(canvas, x, y, text, size, colourIndex);
        // Copy back what the text changed; on pictures with alpha it is opaque.
        for (int j = 0; j < p.Height; ++j)
            for (int i = 0; i < p.Width; ++i) {
                const std::uint8_t* src = canvas->ScanLine(j) + i * 3;
                std::uint8_t* dst = pixelAt(p, i, j);
                if (std::memcmp(src, dst, 3) == 0) continue;
                std::memcpy(dst, src, 3);
                if (p.BitCount == 32) dst[3] = 255;
            }
        box_.FreeSurface(canvas);
    }

    // The text with its ink centred in the picture. The engine places a
    // glyph by its advance, not by the font's ascent, so half-width glyphs
    // stand higher than full-width ones: the ink is measured, not assumed.
    void centredLabel(RecordPicture& p, const char* text, int size, int colourIndex) {
        const InkBox ink = measure(text, size);
        const int x = (p.Width - (ink.right - ink.left)) / 2 - ink.left;
        const int y = (p.Height - (ink.bottom - ink.top)) / 2 - ink.top;
        label(p, std::max(0, x), std::max(0, y), text, size, colourIndex);
    }

private:
    // Where the ink of a string lies, relative to the position it is drawn at.
    struct InkBox {
        int left, top, right, bottom;  // right and bottom exclusive
    };

    InkBox measure(const char* text, int size) {
        const int origin = 2 * size;
        const int w = static_cast<int>(std::strlen(text)) * size + 2 * origin;
        TDIBUnit* canvas = box_.CreateSurface(w, 2 * origin, "measure");
        draw(canvas, origin, origin, text, size, 15);
        InkBox ink {w, 2 * origin, 0, 0};
        for (int j = 0; j < canvas->Height; ++j)
            for (int i = 0; i < w; ++i) {
                const std::uint8_t* px = canvas->ScanLine(j) + i * 3;
                if (px[0] == 0 && px[1] == 0 && px[2] == 0) continue;
                ink = {std::min(ink.left, i), std::min(ink.top, j), std::max(ink.right, i + 1),
                       std::max(ink.bottom, j + 1)};
            }
        box_.FreeSurface(canvas);
        if (ink.right == 0) return {0, 0, 0, 0};
        return {ink.left - origin, ink.top - origin, ink.right - origin, ink.bottom - origin};
    }

    void draw(TDIBUnit* canvas, int x, int y, const char* text, int size, int colourIndex) {
        layout_->Font.Height = -size;
        layout_->X = x;
        layout_->Y = y;
        box_.TextColorIndex = colourIndex;
        box_.DrawString(canvas, layout_, text);
    }

    // b - a is computed as int, so a falling blend works: from 250 to 120 at t = 0.5 gives 250 -
    // 65 = 185. With t between 0 and 1 the result stays between a and b and fits the byte.
    static std::uint8_t mix(std::uint8_t a, std::uint8_t b, double t) {
        return static_cast<std::uint8_t>(std::lround(a + (b - a) * t));
    }
    static std::uint8_t* pixelAt(RecordPicture& p, int x, int y) { return p.pixel(x, y); }
    // Makes no bounds test of its own; fill, gradient and disc keep their coordinates inside the
    // picture before calling it.
    static void put(RecordPicture& p, int x, int y, Colour c, std::uint8_t alpha) {
        std::uint8_t* px = p.pixel(x, y);
        px[0] = c.b;
        px[1] = c.g;
        px[2] = c.r;
        // A 24-bit pixel has no fourth byte. Writing one there would spill into the neighbouring
        // pixel, so alpha arguments have no effect on such pictures.
        if (p.BitCount == 32) px[3] = alpha;
    }

    TDIBBox box_;
    // Obtained from box_ in the constructor and used through this plain pointer, so it depends on
    // box_ staying alive.
    tagTXTLAYOUT* layout_ = nullptr;
};

std::vector<std::uint8_t> recordBM(const RecordPicture& p) {
    plat::ByteWriter out;
    writeBM(out, p);
    return out.take();
}

std::vector<std::uint8_t> recordBC(const RecordPicture& p) {
    plat::ByteWriter out;
    writeBC(out, p);
    return out.take();
}

// The place travels inside the picture record itself, as 16-bit numbers. That is how a menu button
// carries its screen position, and why x and y must fit that range.
RecordPicture picture(int w, int h, int bits, int x = 0, int y = 0) {
    RecordPicture p = RecordPicture::blank(w, h, bits);
    p.X = static_cast<std::int16_t>(x);
    p.Y = static_cast<std::int16_t>(y);
    return p;
}

// --- menu packs -------------------------------------------------------------

// One button of a pack: its name, place, label, and which state pictures it has.
struct Button {
    std::string name;
    int x, y, w, h;
    // Not owned. It may be a literal, null for no text, or a pointer into a Button's own name as
    // set by labelled(), in which case it is valid only while that string stays put.
    const char* label;
    bool checkable = false;  // has a checked ("S") picture
    bool disableable = false;  // has a disabled ("D") picture
};

struct PackStyle {
    Colour normal {60, 80, 140};
    Colour focus {220, 150, 60};
    Colour checked {80, 160, 90};
    Colour disabled {90, 90, 90};
    Colour border {240, 240, 240};
    int labelSize = 20;  // pixels; small buttons take smaller labels
};

// Labels of small buttons. At this size the message font's underscore has
// ink (at 16 to 20 pixels its hinting leaves none), so item names show whole.
constexpr int kSmallLabel = 14;

// A pack of buttons in pictures named by state letter and item name; items
// take their indices in the order given. base: the pack's base picture
// (the panel's background), or none; parts: a pack holding pictures already.
std::vector<std::uint8_t> buttonPack(Painter& paint, const std::vector<Button>& buttons, const RecordPicture* base,
                                     const PackStyle& style = {}, MbfWriter* parts = nullptr) {
    MbfWriter own;
    MbfWriter& pack = parts != nullptr ? *parts : own;
    if (base != nullptr) pack.setBase(recordBC(*base));
    const auto add = [&](char letter, const Button& b, Colour inside, int textColour) {
        RecordPicture p = picture(b.w, b.h, 24, b.x, b.y);
        Painter::panel(p, style.border, inside);
        if (b.label != nullptr) paint.centredLabel(p, b.label, style.labelSize, textColour);
        pack.add(std::string(1, letter) + "_" + b.name, recordBC(p));
    };
    for (const Button& b : buttons) {
        add('N', b, style.normal, 15);
        add('F', b, style.focus, 0);
        if (b.checkable) add('S', b, style.checked, 15);
        if (b.disableable) add('D', b, style.disabled, 12);
    }
    return pack.build();
}

// A column of buttons named names[i], labelled with the name itself when no label is given.
std::vector<Button> column(const std::vector<std::string>& names, int x, int y, int w, int h, int gap) {
    // The step is height plus gap: the system menu's y 150, h 48 and gap 8 give 150, 206, 262 and
    // so on, the sixth ending at 478. Labels are left null, so pass the result through labelled()
    // to get text; both extra states are switched on.
    std::vector<Button> out;
    for (std::size_t i = 0; i < names.size(); ++i)
        out.push_back({names[i], x, y + static_cast<int>(i) * (h + gap), w, h, nullptr, true, true});
    return out;
}

// Points missing labels at the names inside this very vector. Returning it moves the vector
// without moving its elements, so the pointers hold. Copying the result, or appending until it
// reallocates, could leave labels pointing into strings that are gone; label last, then use it
// straight away.
std::vector<Button> labelled(std::vector<Button> buttons) {
    for (Button& b : buttons)
        if (b.label == nullptr) b.label = b.name.c_str();
    return buttons;
}

// The settings screen's font preview: the layout "設定" draws the font's name
// at (92, 352) in 20-pixel characters. The pack's base picture is a plate
// under it, which every draw of the panel puts back before the name.
constexpr int kPreviewTop = 340, kPreviewHeight = 44;

// The settings screen's buttons in rows of seven below the screen's title,
// the band of the font preview left free.
std::vector<Button> settingsButtons(const std::vector<std::string>& names) {
    constexpr int kColumns = 7, kRowsAbove = 6, kTop = 84, kPitch = 42;
    std::vector<Button> out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const int col = static_cast<int>(i) % kColumns;
        const int row = static_cast<int>(i) / kColumns;
        const int y = kTop + row * kPitch + (row >= kRowsAbove ? kPreviewHeight + 12 : 0);
        out.push_back({names[i], 8 + col * 112, y, 104, 34, nullptr, true, true});
    }
    return labelled(std::move(out));
}

// A panel meant as a pack's base picture, placed in screen coordinates like the buttons over it. A
// null title leaves it plain, as the CG pages want.
RecordPicture backdrop(Painter& paint, int w, int h, int x, int y, const char* title) {
    RecordPicture p = picture(w, h, 24, x, y);
    Painter::panel(p, {230, 230, 240}, {30, 40, 70});
    if (title != nullptr) paint.label(p, 20, 14, title, 22, 15);
    return p;
}

// --- the main archive ---------------------------------------------------------

// The program spells one directory several ways ("data", "Data", "DATA"); an
// archive holds each directory once, so every entry goes in under its
// directory in capitals (lookups fold case).
class MainArchiveWriter {
public:
    void add(std::string_view path, const std::vector<std::uint8_t>& data) {
        std::string name(path);
        const std::size_t slash = name.find('\\');
        // Folds only the part before the first backslash: "Data\VscrBar.mbf" is stored as
        // "DATA\VscrBar.mbf". A name without a backslash is left alone; find() then returns npos,
        // and without the second test the loop would run past the end of the string.
        for (std::size_t i = 0; i < slash && slash != std::string::npos; ++i) name[i] = plat::asciiUpper(name[i]);
        arc_.add(name, data);
    }
    std::vector<std::uint8_t> build() const { return arc_.build(); }

private:
    ArcWriter arc_;
};

void addMenus(MainArchiveWriter& arc, Painter& paint) {
    PackStyle small;
    small.labelSize = kSmallLabel;

    // Title menu: 0 start, 1 settings, 2 quit.
    arc.add(kTitleMenuPack, buttonPack(paint,
                                       {{"START", 300, 330, 200, 44, kLabelStart},
                                        {"CONFIG", 300, 390, 200, 44, kLabelSettings},
                                        {"QUIT", 300, 450, 200, 44, kLabelQuit}},
                                       nullptr));

    // Dialogs: 0 yes, 1 no, over a framed question.
    for (const auto& [pack, question] : {std::pair {kQuitDialogPack, kLabelQuitQuestion},
                                         std::pair {kToTitleDialogPack, kLabelToTitleQuestion}}) {
        const RecordPicture base = backdrop(paint, 400, 200, 200, 200, question);
        arc.add(pack, buttonPack(paint,
                                 {{"YES", 240, 320, 140, 44, kLabelYes}, {"NO", 420, 320, 140, 44, kLabelNo}}, &base));
    }

    // System menu: 0 load, 1 quit, 2 settings, 3 save, 4 back to title, 5 close.
    {
        const RecordPicture base = backdrop(paint, 240, 400, 560, 100, "MENU");
        auto buttons = labelled(column({"LOAD", "QUIT", "CONFIG", "SAVE", "TITLE", "CLOSE"}, 580, 150, 200, 48, 8));
        arc.add("data\\SysMenu.mbf", buttonPack(paint, buttons, &base));
    }

    // Window buttons along the message window: 0 history, 1 skip, 2 auto,
    // 3 voice replay, 4 quick load, 5 quick save, 6 system menu.
    {
        std::vector<Button> buttons;
        const char* names[] = {"LOG", "SKIP", "AUTO", "VOICE", "QLOAD", "QSAVE", "MENU"};
        for (int i = 0; i < 7; ++i)
            buttons.push_back({names[i], 380 + i * 60, 432, 56, 26, names[i], true, true});
        arc.add("data\\WinMenu.mbf", buttonPack(paint, buttons, nullptr, small));
    }

    // History scroll bar: 0 newer, 1 older, 2 the slider, 3 close.
    {
        MbfWriter pack;
        const auto part = [&](const std::string& name, int x, int y, int w, int h, Colour c) {
            RecordPicture p = picture(w, h, 24, x, y);
            Painter::panel(p, {240, 240, 240}, c);
            pack.add(name, recordBM(p));
        };
        part("N_DOWN", 760, 540, 32, 32, {60, 80, 140});
        part("F_DOWN", 760, 540, 32, 32, {220, 150, 60});
        part("N_UP", 760, 20, 32, 32, {60, 80, 140});
        part("F_UP", 760, 20, 32, 32, {220, 150, 60});
        part("NV_BAR", 760, 60, 32, 60, {60, 80, 140});
        part("FV_BAR", 760, 60, 32, 60, {220, 150, 60});
        part("N_CLOSE", 760, 0, 32, 16, {140, 60, 60});
        part("F_CLOSE", 760, 0, 32, 16, {220, 150, 60});
        arc.add("Data\\VscrBar.mbf", pack.build());
    }

    // Settings screen: every item its table names, in small buttons.
    {
        std::vector<std::string> names = {"select_01", "select_02", "select_03", "select_04", "skip_01", "skip_02",
                                          "speed_01",  "speed_02",  "speed_03",  "speed_04",  "font_up", "font_dw",
                                          "sound_on",  "sound_off", "effect1_on", "effect1_off", "effect2_on",
                                          "effect2_off", "effect3_01", "effect3_02", "CUR_N", "CUR_S", "screen_01",
                                          "screen_02"};
        char buffer[16];
        for (const char* group : {"wait_", "sound_", "effect1_", "effect2_"})
            for (int n = 1; n <= 10; ++n) {
                std::snprintf(buffer, sizeof buffer, "%s%02d", group, n);
                names.emplace_back(buffer);
            }
        RecordPicture plate = picture(280, kPreviewHeight, 24, 80, kPreviewTop);
        Painter::panel(plate, {150, 150, 170}, {20, 25, 45});
        arc.add(kSettingsPack, buttonPack(paint, settingsButtons(names), &plate, small));
    }

    // Save/load screen: the main menu's page buttons P1 to P12 come first,
    // then the mode, execute and back buttons; each page has four slots.
    {
        std::vector<std::string> names;
        for (int n = 1; n <= 12; ++n) names.push_back("P" + std::to_string(n));
        for (const char* n : {"SAVE", "LOAD", "EXEC", "BACK"}) names.emplace_back(n);
        std::vector<Button> buttons;
        for (std::size_t i = 0; i < names.size(); ++i)
            buttons.push_back({names[i], 20 + static_cast<int>(i % 4) * 50, 440 + static_cast<int>(i / 4) * 36, 46,
                               32, nullptr, true, true});
        MbfWriter menu;
        for (const char* mode : {"SAVE", "LOAD"}) {
            // The mode's title part above the buttons.
            RecordPicture part = picture(196, 40, 24, 20, 390);
            Painter::panel(part, {240, 240, 240}, {120, 60, 60});
            paint.centredLabel(part, mode, 20, 15);
            menu.add(std::string("P_") + mode, recordBC(part));
        }
        arc.add("Data\\SaveMenu.mbf", buttonPack(paint, labelled(std::move(buttons)), nullptr, small, &menu));
        // Each slot's canvas holds the thumbnail at (59, 10) and the two text
        // layouts; the screen draws them into the normal and focus pictures.
        // A slot has no selected picture of its own: a checked slot shows its
        // focus picture, so the chosen slot keeps its content in view.
        PackStyle slotStyle;
        slotStyle.focus = {40, 110, 120};  // under the screen's yellow slot titles
        for (int page = 1; page <= 12; ++page) {
            std::vector<Button> slots;
            for (int s = 0; s < 4; ++s)
                slots.push_back({"SLOT" + std::to_string(s), 220, 10 + s * 146, 560, 140, nullptr});
            arc.add(std::string(kSavePagePrefix) + std::to_string(page) + ".mbf",
                    buttonPack(paint, slots, nullptr, slotStyle));
        }
    }

    // Extras: the CG gallery with its pages, the music room and the recollection pages.
    {
        const std::vector<std::string> tabs = {"CG", "BGM", kTabRecollection, kTabTitle};
        std::vector<std::string> cgNames = tabs;
        for (int n = 1; n <= 9; ++n) cgNames.push_back("P" + std::to_string(n));
        std::vector<Button> cg = column(cgNames, 20, 20, 120, 36, 6);
        RecordPicture cover = picture(160, 120, 24, 0, 0);
        Painter::panel(cover, {200, 200, 200}, {50, 50, 50});
        MbfWriter gallery;
        gallery.add("P_cover", recordBM(cover));
        for (const Button& b : labelled(cg)) {
            RecordPicture n = picture(b.w, b.h, 24, b.x, b.y);
            Painter::panel(n, {240, 240, 240}, {60, 80, 140});
            paint.label(n, 8, 8, b.label, 18, 15);
            gallery.add("N_" + b.name, recordBM(n));
        }
        arc.add("Data\\CGmode.mbf", gallery.build());
        // A CG page: its background covers the screen from y 144; the items'
        // normal pictures come first, so pack picture i is item i's place.
        for (int page = 1; page <= 9; ++page) {
            const std::vector<Button> items = {{"ev001", 200, 180, 160, 120, "ev001"},
                                               {"ev012,ab", 380, 180, 160, 120, "ev012"},
                                               {"ev020", 560, 180, 160, 120, "ev020"}};
            MbfWriter pack;
            pack.setBase(recordBC(backdrop(paint, 800, 456, 0, 144, nullptr)));
            for (const char letter : {'N', 'F'})
                for (const Button& b : items) {
                    RecordPicture p = picture(b.w, b.h, 24, b.x, b.y);
                    Painter::panel(p, {240, 240, 240}, letter == 'N' ? Colour {60, 80, 140} : Colour {220, 150, 60});
                    paint.label(p, 8, 8, b.label, 18, 15);
                    pack.add(std::string(1, letter) + "_" + b.name, recordBM(p));
                }
            arc.add("Data\\CG_P" + std::to_string(page) + ".mbf", pack.build());
        }
        std::vector<std::string> music = tabs;
        for (int n = 1; n <= 13; ++n) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "m%02d", n);
            music.emplace_back(buffer);
        }
        music.emplace_back("STOP");
        arc.add(kMusicRoomPack, buttonPack(paint, labelled(column(music, 20, 20, 120, 30, 4)), nullptr));
        for (const char* pack : {kRecollectionPack1, kRecollectionPack2}) {
            std::vector<std::string> scenes = tabs;
            for (const char* n : {"NEXT", "PREV", "1", "2", "3"}) scenes.emplace_back(n);
            arc.add(pack, buttonPack(paint, labelled(column(scenes, 20, 20, 120, 36, 6)), nullptr));
        }
    }
}

// The "CURSOR" animation set: the click-wait icon's sequence "クリック", a
// blinking arrow of two cells.
std::vector<std::uint8_t> cursorSet() {
    std::vector<std::uint8_t> bright(16 * 16 * 4), dim(16 * 16 * 4);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Rows narrow by one pixel on each side every second row: rows 0 and 1 span all 16
            // columns, rows 14 and 15 only columns 7 and 8, so the arrow points down. Pixels
            // outside keep the colour but get 0 in the last byte.
            const bool inside = x >= y / 2 && x < 16 - y / 2;
            std::uint8_t* a = &bright[(y * 16 + x) * 4];
            std::uint8_t* b = &dim[(y * 16 + x) * 4];
            a[0] = 80, a[1] = 220, a[2] = 255, a[3] = inside ? 255 : 0;
            b[0] = 40, b[1] = 110, b[2] = 128, b[3] = inside ? 255 : 0;
        }
    std::vector<DbCell> cells(2);
    cells[0].Image = cellImage32(16, 16, bright);
    cells[1].Image = cellImage32(16, 16, dim);
    const std::vector<TAnmGroupRec> groups = {{"0", {}}};
    TAnmSeqRec blink;
    blink.Name = kCursorSequence;
    const auto frame = [](TAnmOp op, int arg, int wait) {
        TAnmFrameRec f;
        f.Op = static_cast<std::uint16_t>(op);
        f.Arg = static_cast<std::uint16_t>(arg);
        f.Wait = static_cast<std::uint16_t>(wait);
        return f;
    };
    // Arg means a cell number for ShowCell and a frame number for Jump: bright for 8, dim for 8,
    // then back to frame 0, so the blink has no end of its own.
    blink.Frames = {frame(TAnmOp::ShowCell, 0, 8), frame(TAnmOp::ShowCell, 1, 8), frame(TAnmOp::Jump, 0, 0)};
    return writeBal(writeAnmTable(4, groups, std::vector<TAnmSeqRec> {blink}), writeDbBank(1, cells));
}

// The overlay animation "sparkle": a star that pulses in the corner of the room.
std::vector<std::uint8_t> sparkleSet() {
    std::vector<DbCell> cells;
    for (int step = 0; step < 4; ++step) {
        std::vector<std::uint8_t> px(24 * 24 * 4, 0);
        // The radius grows through 4, 6, 8 and 10. Around the centre at 12 the largest star spans
        // 2 to 22, which still fits the 24-pixel cell.
        const int r = 4 + step * 2;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) {
                const int dx = x - 12, dy = y - 12;
                // Keeps a diamond plus a cross three pixels thick, then cuts both at the radius.
                // For r = 4, offset (3, 3) has sum 6 and lies on no arm, so it stays empty; (1, 4)
                // has sum 5 but lies on the upright arm and is drawn.
                if (std::abs(dx) + std::abs(dy) > r && !(std::abs(dx) < 2 || std::abs(dy) < 2)) continue;
                if (std::abs(dx) > r || std::abs(dy) > r) continue;
                std::uint8_t* p = &px[(y * 24 + x) * 4];
                p[0] = 160, p[1] = 255, p[2] = 255, p[3] = 255;
            }
        DbCell c;
        // The same corner for the four cells, so the star swells around a fixed centre at (712,
        // 72).
        c.X = 700;
        c.Y = 60;
        c.Image = cellImage32(24, 24, px);
        cells.push_back(std::move(c));
    }
    TAnmSeqRec twinkle;
    // The script plays this as "sparkle.twinkle": the archive entry's base name, a dot, then this
    // sequence name.
    twinkle.Name = "twinkle";
    for (int i = 0; i < 4; ++i) {
        TAnmFrameRec f;
        f.Op = static_cast<std::uint16_t>(TAnmOp::ShowCell);
        f.Arg = static_cast<std::uint16_t>(i);
        f.Wait = 4;
        twinkle.Frames.push_back(f);
    }
    TAnmFrameRec back;
    back.Op = static_cast<std::uint16_t>(TAnmOp::Jump);
    twinkle.Frames.push_back(back);
    const std::vector<TAnmGroupRec> groups = {{"0", {}}};
    return writeBal(writeAnmTable(4, groups, std::vector<TAnmSeqRec> {twinkle}), writeDbBank(1, cells));
}

// One channel, 16-bit, with 0.0 where the stereo notes in musicFile pass a second frequency.
std::vector<std::uint8_t> tone(double freq, double seconds) {
    return writeWavePcm(1, 22050, 16, sineTone(1, 22050, seconds, freq, 0.0, 0.3));
}

std::vector<std::uint8_t> mainArchive(Painter& paint) {
    MainArchiveWriter arc;
    // The message window's frame: a translucent band across the bottom.
    RecordPicture frame = picture(800, 176, 32, 0, 424);
    Painter::fill(frame, 0, 0, 800, 176, {20, 30, 60}, 190);
    Painter::fill(frame, 0, 0, 800, 3, {230, 230, 255}, 255);
    Painter::fill(frame, 250, 14, 120, 30, {60, 70, 120}, 230);  // the name plate, left of the window buttons
    arc.add("DATA\\MainWin.bmp", recordBM(frame));
    // The choice frame shared by both choice layouts.
    RecordPicture choice = picture(kChoiceFrameWidth, 56, 32);
    Painter::panel(choice, {240, 240, 255}, {40, 60, 120}, 220);
    arc.add("DATA\\N_SEL.BMP", recordBM(choice));

    arc.add("data\\cursor.bal", cursorSet());
    arc.add("PAnm\\sparkle.bal", sparkleSet());

    arc.add("SE\\A1_19288", tone(880, 0.08));  // click
    arc.add("SE\\A1_19290", tone(660, 0.05));  // focus
    arc.add("SE\\chime", tone(1320, 0.4));

    // Mina's face beside the message window.
    RecordPicture face = picture(120, 120, 24, 20, 460);
    Painter::gradient(face, {250, 210, 190}, {230, 170, 150});
    Painter::disc(face, 40, 50, 8, {40, 40, 60});
    Painter::disc(face, 80, 50, 8, {40, 40, 60});
    Painter::fill(face, 40, 85, 40, 6, {180, 60, 60});
    arc.add("FACE\\mina.bmp", recordBM(face));

    addMenus(arc, paint);
    return arc.build();
}

// --- the image archive ----------------------------------------------------------

std::vector<std::uint8_t> imageArchive(Painter& paint) {
    // Uses ArcWriter directly, so names are stored as spelled here, without the folding
    // MainArchiveWriter does; the script spells them the same way.
    ArcWriter arc;
    const auto screen = [&](Colour top, Colour bottom, const char* text) {
        RecordPicture p = picture(800, 600, 24);
        Painter::gradient(p, top, bottom);
        if (text != nullptr) paint.label(p, 40, 40, text, 28, 15);
        return p;
    };
    {
        RecordPicture title = screen({250, 200, 150}, {120, 170, 230}, nullptr);
        paint.label(title, 200, 140, kTitleText, 48, 15);
        paint.label(title, 350, 220, kTrialText, 28, 7);
        arc.add(kTitlePicture, recordBC(title));
    }
    arc.add(kSettingsPicture, recordBC(screen({40, 50, 80}, {20, 20, 40}, kLabelSettings)));
    {
        RecordPicture room = screen({210, 190, 160}, {140, 110, 80}, kRoomText);
        // Scenery goes on after the caption at (40, 40) and would overwrite it, so these
        // rectangles must stay clear of that corner.
        Painter::fill(room, 500, 80, 200, 160, {170, 220, 250});  // a window
        Painter::fill(room, 0, 420, 800, 180, {120, 80, 50});     // the floor
        arc.add("BG\\room", recordBC(room));
    }
    {
        RecordPicture garden = screen({140, 200, 250}, {90, 170, 90}, kGardenText);
        Painter::disc(garden, 650, 100, 50, {255, 240, 150});
        Painter::fill(garden, 0, 400, 800, 200, {70, 150, 60});
        arc.add("BG\\garden", recordBC(garden));
    }
    {
        // Mina: a figure with alpha, standing in the middle.
        RecordPicture girl = picture(200, 380, 32, 300, 80);
        // The order makes the face: the hair disc covers most of the first skin disc, and the
        // smaller, lower skin disc then uncovers the face, leaving hair above and beside it.
        Painter::disc(girl, 100, 70, 60, {250, 210, 190});
        Painter::disc(girl, 100, 40, 62, {90, 50, 30});
        Painter::disc(girl, 100, 80, 50, {250, 210, 190});
        Painter::fill(girl, 40, 140, 120, 240, {220, 110, 140});
        paint.label(girl, 70, 250, kSpeakerMina, 24, 15);
        arc.add("CH\\mina", recordBM(girl));
    }
    arc.add("EV\\ev001", recordBC(screen({250, 170, 120}, {250, 120, 80}, "ev001")));
    // An event picture with two variants, and one that the game never shows.
    arc.add("EV\\ev012", recordBC(screen({120, 170, 250}, {80, 120, 250}, "ev012")));
    arc.add("EV\\ev012_a", recordBC(screen({120, 250, 170}, {80, 250, 120}, "ev012_a")));
    arc.add("EV\\ev012_b", recordBC(screen({250, 250, 120}, {250, 250, 80}, "ev012_b")));
    arc.add("EV\\ev020", recordBC(screen({170, 120, 250}, {120, 80, 250}, "ev020")));
    return arc.build();
}

// --- voices and music -------------------------------------------------------------

struct VoicePack {
    std::vector<std::uint8_t> bytes;
    // Counted from the start of bytes, padding included; together with sizes they are what the
    // script's voice records carry.
    std::uint32_t offsets[2];
    std::uint32_t sizes[2];
};

VoicePack voicePack() {
    VoicePack pack;
    // A voice at offset 0 could not be told from "no voice": the pack starts with a pad.
    pack.bytes.assign(16, 0);
    const std::vector<float> voices[2] = {sineTone(1, 22050, 0.6, 300, 0.0, 0.25),
                                          sineTone(1, 22050, 0.6, 520, 0.0, 0.25)};
    for (int i = 0; i < 2; ++i) {
        const std::vector<std::uint8_t> ogg = writeOggVorbis(1, 22050, voices[i]);
        // Taken before the append, while the pack's size is still where this voice will begin: 16
        // for the first, 16 plus the first one's size for the second.
        pack.offsets[i] = static_cast<std::uint32_t>(pack.bytes.size());
        pack.sizes[i] = static_cast<std::uint32_t>(ogg.size());
        pack.bytes.insert(pack.bytes.end(), ogg.begin(), ogg.end());
    }
    return pack;
}

std::vector<std::uint8_t> musicFile() {
    // Track 1 plays on the title, track 2 in the game; both loop.
    const auto melody = [](std::initializer_list<double> notes) {
        std::vector<float> out;
        for (double f : notes) {
            // Notes are rendered one by one and joined, six of 0.4 seconds making 2.4 in total.
            // The second frequency is one and a half times the first, so 392 sounds with 588.
            const auto n = sineTone(2, 22050, 0.4, f, f * 1.5, 0.2);
            out.insert(out.end(), n.begin(), n.end());
        }
        return writeOggVorbis(2, 22050, out);
    };
    const std::vector<std::vector<std::uint8_t>> streams = {melody({392, 440, 494, 523, 494, 440}),
                                                            melody({262, 330, 392, 330, 294, 349})};
    // The order matters: the script starts its music by number, counting from 1, so its 2 means
    // "morning".
    const std::vector<WsmTrackDef> tracks = {{"title", "Title", {{99, 0}}}, {"morning", "Morning", {{99, 1}}}};
    return writeWsm(tracks, streams);
}

std::vector<std::uint8_t> voiceRecord(int character, std::uint32_t offset, std::uint32_t size) {
    RecordPayload p;
    // Twenty bytes: two zero words, the character with three zero bytes after it, then size and
    // offset. Size is written before offset, the reverse of the parameter order, so take care when
    // editing either.
    p.u32(0).u32(0).u8(static_cast<std::uint8_t>(character)).u8(0).u8(0).u8(0).u32(size).u32(offset);
    return p.data();
}

}  // namespace

std::vector<std::uint8_t> sampleMainRoad(std::uint32_t firstVoiceOffset, std::uint32_t firstVoiceSize,
                                         std::uint32_t secondVoiceOffset, std::uint32_t secondVoiceSize) {
    ScriptWriter s;
    const auto picture = [&](int plane, const char* name) {
        s.record(TRecordKind::Picture, RecordPayload().s16(static_cast<std::int16_t>(plane)).s16(0).s16(0).cstr(name));
    };
    const auto speaker = [&](const char* name, const char* face) {
        s.record(TRecordKind::Speaker, RecordPayload().cstr(name).cstr(face));
    };
    const auto voice = [&](int character, std::uint32_t offset, std::uint32_t size) {
        RecordPayload p;
        for (std::uint8_t b : voiceRecord(character, offset, size)) p.u8(b);
        s.record(TRecordKind::Voice, p);
    };
    s.record(TRecordKind::Chapter, RecordPayload().cstr(kChapter));
    s.record(TRecordKind::Music, RecordPayload().ch('P').s16(2));
    picture(0, "BG\\room");
    s.transition(TTransition::WipeDown);
    s.record(TRecordKind::Window, RecordPayload().cstr(shell_text::kLayoutEvent));
    // A voice comes before its speaker: the speaker line takes it into the history.
    s.message(1);
    voice(1, firstVoiceOffset, firstVoiceSize);
    speaker(kSpeakerHaru, "");
    s.text(kLine1);
    s.pageEnd();

    picture(1, "CH\\mina");
    s.transition(TTransition::WipeDown);
    s.message(2);
    voice(2, secondVoiceOffset, secondVoiceSize);
    speaker(kSpeakerMina, "mina");
    s.text(kLine2);
    s.pageEnd();

    s.record(TRecordKind::Sound, RecordPayload().s16(80).s8(1).u8(0).cstr("chime"));
    s.record(TRecordKind::Overlay, RecordPayload().ch('A').ch('r').cstr("sparkle.twinkle"));
    s.message(3);
    speaker(kSpeakerHaru, "");
    s.text(kLine3);

    // A choice of two, centred across the screen; the flag remembers it.
    s.record(TRecordKind::Button, RecordPayload().ch('[').s16((800 - kChoiceFrameWidth) / 2).s16(180).s16(0).s16(70));
    s.record(TRecordKind::Button, RecordPayload().s16(0).s16(0).cstr(kChoiceGarden).cstr("garden").cstr(shell_text::kLayoutChoice));
    s.record(TRecordKind::Button, RecordPayload().s16(0).s16(0).cstr(kChoiceStay).cstr("stay").cstr(shell_text::kLayoutChoice));
    s.system(TSystemOp::MenuWait);
    s.label("garden");
    s.record(TRecordKind::Flag, RecordPayload().ch('+').s16(1));
    s.jump("after");
    s.label("stay");
    s.record(TRecordKind::Flag, RecordPayload().ch('-').s16(1));
    s.label("after");
    s.record(TRecordKind::Overlay, RecordPayload().ch('A').ch('s').cstr("sparkle.twinkle"));

    // The condition: the garden, or the room once more.
    s.system(TSystemOp::If, RecordPayload().ch('F').ch('+').s16(1));
    picture(0, "BG\\garden");
    picture(1, "");
    s.transition(TTransition::WipeDown);
    s.message(4);
    speaker(kSpeakerHaru, "");
    s.text(kLine4);
    s.pageEnd();
    s.system(TSystemOp::Else);
    s.message(5);
    speaker(kSpeakerHaru, "");
    s.text(kLine5);
    s.pageEnd();
    s.system(TSystemOp::EndIf);

    s.message(6);
    speaker(kSpeakerMina, "mina");
    s.text(kLine6);
    s.pageEnd();
    s.record(TRecordKind::Music, RecordPayload().ch('P').s16(0));
    // The end: back to the title.
    s.system(TSystemOp::EndScenario);
    return s.build();
}

// A recollection scene: one line in the main message window, then the end.
std::vector<std::uint8_t> recollectionScene(const std::string& name) {
    ScriptWriter s;
    s.record(TRecordKind::Picture, RecordPayload().s16(0).s16(0).s16(0).cstr("BG\\room"));
    s.transition(TTransition::WipeDown);
    s.record(TRecordKind::Window, RecordPayload().cstr(shell_text::kLayoutEvent));
    s.message(1);
    s.record(TRecordKind::Speaker, RecordPayload().cstr(kSpeakerHaru).cstr(""));
    s.text(name.c_str());
    s.pageEnd();
    s.system(TSystemOp::EndScenario);
    return s.build();
}

SampleGame buildSampleGame() {
    Painter paint;
    SampleGame game;
    const VoicePack voices = voicePack();
    {
        ArcWriter scenario;
        scenario.add(shell_text::kStartEntry,
                     sampleMainRoad(voices.offsets[0], voices.sizes[0], voices.offsets[1], voices.sizes[1]));
        // Recollection scenes A1-A3 and B1-B3, each with the entry whose seen
        // record enables it.
        for (const auto& [entry, seen] : {std::pair {shell_text::kSceneEntryA, shell_text::kSceneSeenA},
                                          std::pair {shell_text::kSceneEntryB, shell_text::kSceneSeenB}})
            for (int n = 1; n <= 3; ++n) {
                const std::string number = std::to_string(n);
                scenario.add(entry + number, recollectionScene(entry + number));
                // The seen entry holds the same script, down to the text, which shows the playable
                // entry's name. Two letters with three numbers each make twelve entries.
                scenario.add(seen + number, recollectionScene(entry + number));
            }
        scenario.add("FlgTbl", std::vector<std::uint8_t>(1024, 0));
        scenario.add("RegTbl", std::vector<std::uint8_t>(1024, 0));
        game.Scenario = scenario.build();
    }
    game.Main = mainArchive(paint);
    game.Images = imageArchive(paint);
    // Copied unchanged: the offsets already written into the script refer to exactly these bytes.
    game.Voices = voices.bytes;
    game.Music = musicFile();
    return game;
}

bool writeSampleGame(const std::string& dir) {
    const SampleGame game = buildSampleGame();
    // Holds pointers into game, which lives until the function returns, so the large vectors are
    // not copied again.
    const std::pair<const char*, const std::vector<std::uint8_t>*> files[] = {
        {"TovanTrial.SCB", &game.Scenario}, {"TovanTrial.ARC", &game.Main}, {"TovanTrial.BMX", &game.Images},
        {"TovanTrial.VPK", &game.Voices},   {"TovanTrial.WSM", &game.Music},
    };
    for (const auto& [name, bytes] : files) {
        plat::File out = plat::File::createReal(dir + "/" + name);
        // Stops at the first file that cannot be created or written. Files finished before that
        // stay in the directory, so a false result can leave a partial set.
        if (!out || !out.write(*bytes)) return false;
    }
    return true;
}

}  // namespace tools
