// Transitions and screen effects: the '~' record composes the planes onto
// Work and changes the screen from Bg to it, at once or one step per frame;
// the '*' record plays a short effect on the current picture; '.' 25 fades
// Work in again with the last transition's step.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "graphics/blitrows.h"
#include "graphics/dibbox.h"
#include "graphics/pixelrows.h"
#include "graphics/pixelrows_simd.h"
#include "platform/bytes.h"
#include "platform/random.h"
#include "player/scnnumbers.h"
#include "player/scnplay.h"

namespace {

// The top plane is left out of Work: the zoom draws it over the others.
bool zoomsTopPlane(int effect) {
    return effect == effectNumber(TTransition::TopShrinksToScreenCentre) ||
           effect == effectNumber(TTransition::TopShrinksToOwnCentre);
}

// One number of the shared generator, as the C library's rand gives (0..32767).
int drawRandom(plat::Random* random) { return random != nullptr ? random->below(0x8000) : 0; }

}  // namespace

// Draws in index order, so a higher plane covers a lower one. Plane 8 is not drawn, as ruleMask
// uses it as a mask. A leaveOut of -1 matches no index and holds nothing back.
void TScnPlay::composePlanes(int leaveOut) {
    if (Box == nullptr) return;
    for (int i = 0; i <= 7; ++i) {
        TDIBUnit* picture = Planes[static_cast<std::size_t>(i)];
        if (picture == nullptr || i == leaveOut) continue;
        const TScnPlaneRec& record = PlayState.PlaneRecs[static_cast<std::size_t>(i)];
        Box->Blt(WorkSurface, picture, picture->X + record.OffsetX, picture->Y + record.OffsetY);
    }
}

void TScnPlay::CmdTransition(const std::uint8_t* rec) {
    plat::ByteReader in(recordBytes(rec));
    in.skip(2);
    const int effect = in.i16();
    EffectNumber = HighSkip ? 0 : effect;
    const bool animated = EffectNumber != 0 && EffectLevel != 2 && !NoTransitions;

    // The zooms draw the top plane themselves; a picture shown at once keeps it.
    int leaveOut = -1;
    if (zoomsTopPlane(EffectNumber) && animated) {
        TopPlane = 0;
        for (int i = 7; i >= 0; --i)
            if (Planes[static_cast<std::size_t>(i)] != nullptr) {
                TopPlane = i;
                break;
            }
        leaveOut = TopPlane;
    }
    composePlanes(leaveOut);

    if (animated) {
        FxStart = 0;
        FxTarget = 255;
        FxStep = 64;
        FxValue = 0;
        FxBlendType = 1;
        WindowVisible = false;
        WindowShownMark = false;
        fire(OnWindowVisible, false);
        StartTransition();
        ReturnState = psRun;
        State = psTransition;
        return;
    }
    if (Box != nullptr) {
        Box->Blt(BgSurface, WorkSurface, 0, 0);
        Box->Blt(nullptr, BgSurface, 0, 0);
    }
    if (NovelMode) RedrawWindows();
    NeedRedraw = true;
    WindowVisible = false;
    WindowShownMark = false;
    fire(OnWindowVisible, false);
    State = GalleryMode ? psClickWait : psRun;
}

void TScnPlay::StartTransition() {
    if (Box != nullptr) Box->Blt(nullptr, BgSurface, 0, 0);
    (this->*transitionFamily(EffectNumber).Start)();
}

// Every number without a routine of its own runs the default cross-fade.
const TScnPlay::TTransitionFamily& TScnPlay::transitionFamily(int effect) {
    static constexpr TTransitionFamily kRows {&TScnPlay::startAtTheEdge, &TScnPlay::rowsStep};
    static constexpr TTransitionFamily kColumns {&TScnPlay::startAtTheEdge, &TScnPlay::columnsStep};
    static constexpr TTransitionFamily kZoom {&TScnPlay::startZoom, &TScnPlay::zoomStep};
    static constexpr TTransitionFamily kZoomBlend {&TScnPlay::startZoomBlend, &TScnPlay::zoomBlendStep};
    static constexpr TTransitionFamily kTopShrinks {&TScnPlay::startTopShrinks, &TScnPlay::topShrinksStep};
    static constexpr TTransitionFamily kNumberedCrossFade {&TScnPlay::startNumberedCrossFade, &TScnPlay::FxCrossFade};
    static constexpr TTransitionFamily kSlide {&TScnPlay::startSlide, &TScnPlay::slideStep};
    static constexpr TTransitionFamily kWave {&TScnPlay::startWave, &TScnPlay::waveStep};
    static constexpr TTransitionFamily kNoise {&TScnPlay::startNoise, &TScnPlay::noiseStep};
    static constexpr TTransitionFamily kMosaic {&TScnPlay::startMosaic, &TScnPlay::mosaicStep};
    static constexpr TTransitionFamily kRule {&TScnPlay::startRule, &TScnPlay::ruleStep};
    static constexpr TTransitionFamily kCrossFade {&TScnPlay::startCrossFade, &TScnPlay::FxCrossFade};
    using enum TTransition;
    switch (static_cast<TTransition>(effect)) {
        case RowsFromBothEdges: case RowBands: case WipeDown: case WipeUp: return kRows;
        case ColumnStrips: case ColumnsFromBothSides: case WipeRight: case WipeLeft: return kColumns;
        case ZoomFromCentre: return kZoom;
        case ZoomFromCentreBlend: return kZoomBlend;
        case TopShrinksToScreenCentre: case TopShrinksToOwnCentre: return kTopShrinks;
        case CrossFadeBy16: case CrossFadeBy32: case CrossFadeBy64: return kNumberedCrossFade;
        case SlideOldDown: return kSlide;
        case Wave: return kWave;
        case Noise: return kNoise;
        case MosaicSharpens: case MosaicBreaksUp: case MosaicCrosses: return kMosaic;
        case RuleWipeBelow: case RuleWipeAbove: case RuleFadeOld: case RuleFadeNew: return kRule;
        default: return kCrossFade;
    }
}

// Adds the step and holds the value at the target once it is reached or passed: 240 + 16 = 256
// against 255 ends with 255. The sign of the step gives the direction. A zero step counts as
// downward, so a value below the target ends at once.
bool TScnPlay::advanceToTarget() {
    FxValue += FxStep;
    const bool done = (FxStep > 0 && FxValue >= FxTarget) || (FxStep <= 0 && FxValue <= FxTarget);
    if (done) FxValue = FxTarget;
    return done;
}

// Plane 8 is accepted with one byte per pixel and at least the screen's size. On null
// TransitionStep ends effects 60 to 63 on their first step, which shows the new picture.
TDIBUnit* TScnPlay::ruleMask() const {
    TDIBUnit* rule = Planes[8];
    if (rule == nullptr || rule->Bits == nullptr || rule->BytesPerPixel != 1) return nullptr;
    if (rule->Width < ScreenWidth || rule->Height < ScreenHeight) return nullptr;
    return rule;
}

// Fills dst from the middle of src, factor / 256 of the screen each way. On an 800 x 600 screen a
// factor of 128 takes 400 x 300 pixels from (200, 150); towards 256 the view widens to the whole
// picture. Box must not be null.
void TScnPlay::stretchCentre(TDIBUnit* dst, TDIBUnit* src, int factor) {
    const int w = ScreenWidth * factor / 256;
    const int h = ScreenHeight * factor / 256;
    Box->StretchBlt(dst, 0, 0, ScreenWidth, ScreenHeight, src, (ScreenWidth - w) / 2, (ScreenHeight - h) / 2, w, h);
}

void TScnPlay::drawZoomedTop(bool aboutScreenCentre) {
    TDIBUnit* top = Planes[static_cast<std::size_t>(TopPlane)];
    TDIBUnit* back = Box->BackBuffer.get();
    // Work goes under the picture a row at a time, just before the row is drawn.
    blitrows::ScreenRows under(*Box, WorkSurface);
    if (!under.rowwise()) Box->Blt(nullptr, WorkSurface, 0, 0);
    if (back == nullptr || top == nullptr || top->Bits == nullptr || top->Width <= 0 || top->Height <= 0) return;
    if ((top->BytesPerPixel != 3 && top->BytesPerPixel != 4) || (back->BytesPerPixel != 3 && back->BytesPerPixel != 4))
        return;

    // The picture scaled to FxValue / 256 of its size, placed about the
    // screen's centre or its own. Only the part on the screen is computed,
    // with the pixels a whole scaled copy would give there.
    const long long factor = FxValue;
    // For a picture 100 wide at X 300, a screen 800 wide and a factor of 512, the width becomes
    // 200. About the screen's centre x is (300 - 400) * 2 + 400 = 200, about its own 300 + 50 -
    // 100 = 250. At 256 both give X itself.
    const long long width = top->Width * factor / 256;
    const long long height = top->Height * factor / 256;
    if (width <= 0 || height <= 0) return;
    const long long halfW = ScreenWidth / 2, halfH = ScreenHeight / 2;
    const long long x = aboutScreenCentre ? (top->X - halfW) * factor / 256 + halfW : top->X + top->Width / 2 - width / 2;
    const long long y =
        aboutScreenCentre ? (top->Y - halfH) * factor / 256 + halfH : top->Y + top->Height / 2 - height / 2;
    long long limitW = back->Width, limitH = back->Height;
    if (Box->ScreenClipOn) {
        limitW = std::min<long long>(limitW, Box->ScreenClip.Right);
        limitH = std::min<long long>(limitH, Box->ScreenClip.Bottom);
    }
    // k and j count columns and rows of the scaled picture, cut to those on the screen. With x =
    // -50, a width of 200 and a limit of 800, k runs from 50 to 199.
    const long long k0 = std::max(0LL, -x), k1 = std::min(width, limitW - x);
    const long long j0 = std::max(0LL, -y), j1 = std::min(height, limitH - y);
    if (k0 >= k1 || j0 >= j1) return;

    const int srcBpp = top->BytesPerPixel;
    const int count = static_cast<int>(k1 - k0);
    ZoomRow.resize(static_cast<std::size_t>(count) * static_cast<std::size_t>(srcBpp));
    // Columns are taken at k x Ws / w, rows one ahead at (j + 1) x Hs / h.
    ZoomColumns.resize(static_cast<std::size_t>(count));
    for (long long k = k0; k < k1; ++k)
        ZoomColumns[static_cast<std::size_t>(k - k0)] =
            static_cast<int>(std::min<long long>(k * top->Width / width, top->Width - 1)) * srcBpp;
    ZoomGather.plan(ZoomColumns, srcBpp, top->Stride);
    const bool blend = top->Alpha && srcBpp == 4;
    const auto& kernels = simd::kernels();
    const auto alphaRow = back->BytesPerPixel == 3 ? kernels.alphaTo24 : kernels.alphaTo32;
    long long sampledRow = -1;
    for (long long j = j0; j < j1; ++j) {
        // With 100 source rows scaled to 200, j = 0 gives 0, j = 1 gives 1 and j = 199 gives 100,
        // which the minimum brings back to the last row, 99.
        const long long sourceRow = std::min<long long>((j + 1) * top->Height / height, top->Height - 1);
        if (sourceRow != sampledRow) {
            const std::uint8_t* in = top->ScanLine(static_cast<int>(sourceRow));
            ZoomGather.run(ZoomRow.data(), in);
            sampledRow = sourceRow;
        }
        // Work's row has to be in place before the picture's pixels: the blend mixes with what
        // lies there, and a later copy would cover them.
        under.showThrough(y + j + 1);
        std::uint8_t* dst = Box->PixelAddress(back, static_cast<int>(x + k0), static_cast<int>(y + j));
        if (blend)
            alphaRow(dst, ZoomRow.data(), count);
        else
            ConvertRow(dst, ZoomRow.data(), count, back->BytesPerPixel, srcBpp);
    }
}

void TScnPlay::rotateRowsOfBg(bool wave, int random) {
    for (int y = 0; y < ScreenHeight; ++y) {
        const int shift = wave ? FxTable[static_cast<std::size_t>(y % 256)] * WaveAmplitude.Value / 4096
                               : FxTable[static_cast<std::size_t>((random + y) % 64)];
        Box->ScrollRow(MsgSurface, BgSurface, y, shift);
    }
}

void TScnPlay::TransitionStep() {
    if (Box == nullptr) {
        FinishTransition();
        return;
    }
    if ((this->*transitionFamily(EffectNumber).Step)()) FinishTransition();
    NeedRedraw = true;
}

void TScnPlay::copyWorkRows(int top, int count) {
    Box->BltRect(nullptr, 0, top, WorkSurface, 0, top, ScreenWidth, count);
}

void TScnPlay::copyWorkColumns(int left, int count) {
    Box->BltRect(nullptr, left, 0, WorkSurface, left, 0, count, ScreenHeight);
}

// ----- rows and columns of the new picture, FxPos the position ---------------

void TScnPlay::startAtTheEdge() { FxPos = 0; }

bool TScnPlay::rowsStep() {
    const int height = ScreenHeight;
    switch (static_cast<TTransition>(EffectNumber)) {
        case TTransition::RowsFromBothEdges:
            if (FxPos > height) return true;
            for (int k = 0; k < 10; ++k) {
                copyWorkRows(FxPos + 2 * k, 1);
                copyWorkRows(height - 1 - FxPos - 2 * k, 1);
            }
            FxPos += 20;
            return false;
        case TTransition::RowBands:
            if (FxPos >= height) return true;
            for (int j = 0; j < 10 && FxPos + 20 * j < height; ++j) copyWorkRows(FxPos + 20 * j, 20 - 2 * j);
            FxPos += 24;
            return false;
        case TTransition::WipeDown:
            if (FxPos >= height) return true;
            copyWorkRows(FxPos, 20);
            FxPos += 20;
            return false;
        default:  // the wipe up
            FxPos += 20;
            if (FxPos > height) return true;
            copyWorkRows(height - FxPos, 20);
            return false;
    }
}

bool TScnPlay::columnsStep() {
    const int width = ScreenWidth;
    const bool skip = SkipOn;
    switch (static_cast<TTransition>(EffectNumber)) {
        case TTransition::ColumnStrips: {
            const int strip = skip ? 48 : 24;
            const int shrink = skip ? 4 : 2;
            if (FxPos >= width) return true;
            for (int j = 0; strip - shrink * j > 0 && FxPos + strip * j < width; ++j)
                copyWorkColumns(FxPos + strip * j, strip - shrink * j);
            FxPos += strip;
            return false;
        }
        case TTransition::ColumnsFromBothSides: {
            const int spacing = skip ? 4 : 2;
            if (FxPos > width) return true;
            for (int k = 0; k < 10; ++k) {
                copyWorkColumns(FxPos + spacing * k, 1);
                copyWorkColumns(width - 1 - FxPos - spacing * k, 1);
            }
            FxPos += 10 * spacing;
            return false;
        }
        case TTransition::WipeRight:
            if (FxPos >= width) return true;
            copyWorkColumns(FxPos, 20);
            FxPos += 20;
            return false;
        default:  // the wipe left
            FxPos += 20;
            if (FxPos > width) return true;
            copyWorkColumns(width - FxPos, 20);
            return false;
    }
}

// ----- zooms, FxValue the factor in 256ths -----------------------------------

void TScnPlay::startZoom() {
    FxValue = 76;
    FxTarget = 256;
    FxStep = (256 - 76) / (SkipOn ? 3 : 8);
}

bool TScnPlay::zoomStep() {
    FxValue += FxStep;
    if (FxValue >= 256) return true;
    stretchCentre(nullptr, WorkSurface, FxValue);
    return false;
}

void TScnPlay::startZoomBlend() {
    const int frames = SkipOn ? 3 : 8;
    FxValue = 102;
    FxTarget = 256;
    FxStep = (256 - 102) / frames;
    ZoomBlendLevel = {0, 256 / frames};
    if (Box != nullptr) Box->CopyImage(MsgSurface, BgSurface);
}

bool TScnPlay::zoomBlendStep() {
    FxValue += FxStep;
    ZoomBlendLevel.Value += ZoomBlendLevel.Step;
    // A blend level that cannot grow would never reach its end.
    if (ZoomBlendLevel.Value >= 256 || ZoomBlendLevel.Step <= 0) return true;
    stretchCentre(BgSurface, WorkSurface, FxValue);
    Box->CrossFade(nullptr, BgSurface, MsgSurface, 0, 0, ZoomBlendLevel.Value, 3);
    return false;
}

void TScnPlay::startTopShrinks() {
    const int frames = SkipOn || EffectLevel > 0 ? 8 : 16;
    FxValue = 1024;
    FxTarget = 256;
    FxStep = (256 - 1024) / frames;
}

bool TScnPlay::topShrinksStep() {
    TDIBUnit* top = Planes[static_cast<std::size_t>(std::clamp(TopPlane, 0, 7))];
    if (top == nullptr) return true;
    FxValue += FxStep;
    if (FxValue <= 256) {
        Box->Blt(WorkSurface, top, top->X, top->Y);
        return true;
    }
    drawZoomedTop(EffectNumber == effectNumber(TTransition::TopShrinksToScreenCentre));
    return false;
}

// ----- the cross-fades, FxValue the new picture's level ----------------------

void TScnPlay::startNumberedCrossFade() {
    FxStep = SkipOn ? 128 : 16 << (EffectNumber - effectNumber(TTransition::CrossFadeBy16));
    FxBlendType = 3;
}

void TScnPlay::startCrossFade() {
    FxStep = 64;
    FxBlendType = 3;
}

bool TScnPlay::FxCrossFade() {
    const bool done = (FxBlendType & 1) != 0 ? advanceToTarget()
                                             : (FxStep > 0 && FxValue >= FxTarget) || (FxStep <= 0 && FxValue <= FxTarget);
    if (done) {
        FxValue = FxTarget;
        FxBlendType = 3;
    } else if (Box != nullptr) {
        Box->CrossFade(nullptr, WorkSurface, BgSurface, 0, 0, FxValue, FxBlendType);
    }
    return done;
}

// ----- the slide, FxValue the old picture's offset ---------------------------

void TScnPlay::startSlide() {
    FxValue = 0;
    FxTarget = ScreenHeight;
    FxStep = ScreenHeight / (SkipOn ? 4 : 16);
    SlideBlendLevel = {0, 16};
    if (Box != nullptr) Box->CopyImage(MsgSurface, BgSurface);
}

bool TScnPlay::slideStep() {
    FxValue += FxStep;
    SlideBlendLevel.Value += SlideBlendLevel.Step;
    if (SlideBlendLevel.Value >= 256 || SlideBlendLevel.Step <= 0) return true;
    Box->Blt(MsgSurface, BgSurface, 0, FxValue);
    Box->CrossFade(nullptr, WorkSurface, MsgSurface, 0, 0, SlideBlendLevel.Value, 3);
    return false;
}

// ----- wave and noise: the old picture's rows shifted, FxValue the blend -----

void TScnPlay::startWave() {
    FxValue = 0;
    FxTarget = 255;
    FxStep = SkipOn ? 16 : 8;
    WaveAmplitude = {8, SkipOn ? 64 : 32};
    BuildWaveTable();
}

bool TScnPlay::waveStep() {
    WaveAmplitude.Value += WaveAmplitude.Step;
    FxValue += FxStep;
    if (FxValue >= 255) return true;
    rotateRowsOfBg(true, 0);
    Box->CrossFade(nullptr, WorkSurface, MsgSurface, 0, 0, FxValue, 3);
    return false;
}

void TScnPlay::startNoise() {
    FxValue = 0;
    FxTarget = 255;
    FxStep = SkipOn ? 64 : 16;
    BuildNoiseTable();
}

bool TScnPlay::noiseStep() {
    FxValue += FxStep;
    if (FxValue >= 255) return true;
    rotateRowsOfBg(false, drawRandom(Random));
    Box->CrossFade(nullptr, WorkSurface, MsgSurface, 0, 0, FxValue, 3);
    return false;
}

// ----- the mosaics, FxValue the blend ----------------------------------------

void TScnPlay::startMosaic() {
    const bool sharpens = EffectNumber == effectNumber(TTransition::MosaicSharpens);
    FxValue = 0;
    FxTarget = 255;
    FxStep = SkipOn ? 16 : 8;
    MosaicBlock = {sharpens ? 33 : 2, (sharpens ? -1 : 1) * (SkipOn ? 2 : 1)};
}

bool TScnPlay::mosaicStep() {
    TDIBBox& box = *Box;
    switch (static_cast<TTransition>(EffectNumber)) {
        case TTransition::MosaicSharpens:
            FxValue += FxStep;
            if (FxValue >= 255) return true;
            box.Mosaic(MsgSurface, WorkSurface, MosaicBlock.Value);
            MosaicBlock.Value += MosaicBlock.Step;
            box.CrossFade(nullptr, MsgSurface, BgSurface, 0, 0, FxValue, 3);
            return false;
        case TTransition::MosaicBreaksUp:
            // The old picture breaks up until the block passes 8, then the new one fades in.
            if (MosaicBlock.Value > 8) {
                FxValue += FxStep;
                if (FxValue >= 255) return true;
            } else if (MosaicBlock.Step <= 0) {
                return true;
            }
            box.Mosaic(MsgSurface, BgSurface, MosaicBlock.Value);
            MosaicBlock.Value += MosaicBlock.Step;
            box.CrossFade(nullptr, WorkSurface, MsgSurface, 0, 0, FxValue, 3);
            return false;
        default:  // the crossing mosaics
            FxValue += FxStep;
            if (FxValue >= 255) return true;
            box.Mosaic(MsgSurface, BgSurface, MosaicBlock.Value);
            box.Mosaic(FadeSurface, WorkSurface, 33 - MosaicBlock.Value);
            MosaicBlock.Value += MosaicBlock.Step;
            box.CrossFade(nullptr, FadeSurface, MsgSurface, 0, 0, FxValue, 3);
            return false;
    }
}

// ----- rule wipes and fades, FxValue the threshold ---------------------------

void TScnPlay::startRule() {
    struct Run {
        int from, to, step;
    };
    // 60 to 63; skipping steps four times as far.
    static constexpr std::array<Run, 4> kRuns {{{0, 255, 16}, {256, 0, -16}, {255, -256, -16}, {-256, 255, 16}}};
    const Run& run = kRuns[static_cast<std::size_t>(EffectNumber - effectNumber(TTransition::RuleWipeBelow))];
    FxValue = run.from;
    FxTarget = run.to;
    FxStep = SkipOn ? 4 * run.step : run.step;
}

bool TScnPlay::ruleStep() {
    TDIBUnit* rule = ruleMask();
    if (rule == nullptr || advanceToTarget()) return true;
    TDIBBox& box = *Box;
    switch (static_cast<TTransition>(EffectNumber)) {
        case TTransition::RuleWipeBelow: box.RuleWipeBelow(nullptr, WorkSurface, BgSurface, rule, FxValue); break;
        case TTransition::RuleWipeAbove: box.RuleWipeAbove(nullptr, WorkSurface, BgSurface, rule, FxValue); break;
        case TTransition::RuleFadeOld: box.RuleFade(nullptr, BgSurface, WorkSurface, rule, FxValue, 0); break;
        default: box.RuleFade2(nullptr, WorkSurface, BgSurface, rule, FxValue, 0); break;
    }
    return false;
}

void TScnPlay::FinishTransition() {
    if (Box != nullptr) Box->CopyImageAndShow(BgSurface, WorkSurface);
    ScreenChanged = true;
    State = GalleryMode ? psClickWait : ReturnState;
    if (CloseSubOnFade) {
        CloseSubWindow();
        RedrawWindows();
        CloseSubOnFade = false;
        return;
    }
    if (!NovelMode) return;
    RedrawWindows();
    WindowVisible = true;
    ScreenChanged = true;
    fire(OnWindowShown, this);
    fire(OnScriptName, 0, EntryName.c_str());
    HoverTest(MouseX, MouseY);
}

void TScnPlay::CmdScreenEffect(const std::uint8_t* rec) {
    plat::ByteReader in(recordBytes(rec));
    in.skip(2);
    EffectNumber = in.i16();
    for (TScnWindowRec& window : windowsInUse()) window.PageFlags &= ~pageBit(TPageFlag::FrameDrawn);
    FxValue = 0;
    FxTarget = EffectNumber == effectNumber(TScreenEffect::MosaicPulse) ? 32 : 6;
    WindowVisible = false;
    WindowShownMark = false;
    fire(OnWindowVisible, false);
    ReturnState = psRun;
    State = psScreenEffect;
}

void TScnPlay::endScreenEffect() {
    WindowVisible = false;
    State = ReturnState;
    fire(OnWindowVisible, false);
    HoverTest(MouseX, MouseY);
    NeedRedraw = true;
}

void TScnPlay::ScreenEffectStep() {
    if (Box == nullptr) {
        endScreenEffect();
        return;
    }
    TDIBBox& box = *Box;
    const int width = ScreenWidth;
    const int height = ScreenHeight;
    auto markScreen = [&] {
        if (box.BackBuffer != nullptr) box.BackBuffer->AddDirty(0, 0, width, height);
    };
    // Flash colours as red, green, blue.
    static constexpr std::array<std::array<int, 3>, 3> kFlash {{{255, 255, 255}, {255, 0, 0}, {0, 0, 255}}};

    using enum TScreenEffect;
    switch (static_cast<TScreenEffect>(EffectNumber)) {
        case Shake: {
            static constexpr std::array<std::array<int, 2>, 6> kShake {{{-2, -8}, {0, 8}, {2, -4}, {0, 4}, {-2, -2}, {0, 2}}};
            if (FxValue >= FxTarget || FxValue < 0 || FxValue >= static_cast<int>(kShake.size())) {
                box.Blt(nullptr, BgSurface, 0, 0);
                endScreenEffect();
                return;
            }
            const auto& [dx, dy] = kShake[static_cast<std::size_t>(FxValue)];
            box.StretchBlt(nullptr, 0, 0, width, height, BgSurface, 8 + dx, 8 + dy, width - 16, height - 16);
            ++FxValue;
            NeedRedraw = true;
            markScreen();
            return;
        }
        case Negative:
            box.Invert(BgSurface);
            box.Blt(nullptr, BgSurface, 0, 0);
            break;
        case Redraw:
            box.Blt(nullptr, BgSurface, 0, 0);
            markScreen();
            break;
        case FlashWhite:
        case FlashRed:
        case FlashBlue: {
            const auto& [r, g, b] = kFlash[static_cast<std::size_t>(EffectNumber - effectNumber(FlashWhite))];
            box.Fill(nullptr, r, g, b);
            markScreen();
            break;
        }
        case MosaicPulse: {
            if (FxValue >= 30) {
                box.Blt(nullptr, BgSurface, 0, 0);
                break;
            }
            ++FxValue;
            const int block = FxValue < 16 ? FxValue : 32 - FxValue;
            box.Mosaic(WorkSurface, BgSurface, block);
            box.Blt(nullptr, WorkSurface, 0, 0);
            NeedRedraw = true;
            return;
        }
        default:
            // A number without an effect ends at once.
            break;
    }
    endScreenEffect();
}

void TScnPlay::FadeRedraw() {
    if (EffectLevel == 2 || NoTransitions) {
        if (Box != nullptr) Box->CopyImageAndShow(BgSurface, WorkSurface);
        CloseSubWindow();
        RedrawWindows();
        NeedRedraw = true;
        WindowVisible = false;
        WindowShownMark = false;
        fire(OnWindowVisible, false);
        CloseSubOnFade = false;
        State = psRun;
        return;
    }
    FxStart = 0;
    FxTarget = 255;
    FxStep = EffectLevel == 1 ? 64 : 8;
    FxValue = 0;
    FxBlendType = 1;
    WindowVisible = false;
    WindowShownMark = false;
    fire(OnWindowVisible, false);
    ReturnState = psRun;
    State = psTransition;
}

// 0 plays effects in full, 1 shortens the zooms and the fade of FadeRedraw, 2 shows the picture at
// once.
void TScnPlay::SetEffectLevel(int level) { EffectLevel = std::clamp(level, 0, 2); }

// One sine turn over 255 entries, scaled by 4096 and raised by 2048, so values run from about
// -2048 to 6144. Rows read entries 0 to 255, which the table must hold.
void TScnPlay::BuildWaveTable() {
    for (std::size_t i = 0; i < FxTable.size(); ++i)
        FxTable[i] = static_cast<std::int32_t>(std::trunc(std::sin(static_cast<double>(i) * 6.283184 / 255) * 4096 + 2048));
}

// Gives shifts from -16 to 15. Without a generator drawRandom returns 0, and the 64 entries are
// then -16 alike.
void TScnPlay::BuildNoiseTable() {
    for (std::size_t i = 0; i < 64; ++i) FxTable[i] = drawRandom(Random) % 32 - 16;
}

void TScnPlay::ClearWindowDirty() {
    for (TScnWindowRec& window : windowsInUse()) {
        window.PageFlags &= ~pageBit(TPageFlag::FrameDrawn);
        window.FaceName.fill('\0');
    }
    WindowVisible = false;
}
