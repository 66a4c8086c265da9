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
#include "player/scnplay.h"

namespace {

constexpr int kHiddenTopEffect = 23;  // and 24: the top plane zooms in over the others

bool zoomsTopPlane(int effect) { return effect == kHiddenTopEffect || effect == kHiddenTopEffect + 1; }

// One number of the shared generator, as the C library's rand gives (0..32767).
int drawRandom(plat::Random* random) { return random != nullptr ? random->below(0x8000) : 0; }

}  // namespace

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
    const bool skip = SkipOn;
    const int height = ScreenHeight;
    switch (EffectNumber) {
        case 5:
            FxValue = 76;
            FxTarget = 256;
            FxStep = (256 - 76) / (skip ? 3 : 8);
            break;
        case 7:
        case 11:
        case 13:
        case 16:
        case 17:
        case 18:
        case 19:
        case 20:
            FxPos = 0;
            break;
        case 22:
            FxValue = 102;
            FxTarget = 256;
            FxValue2 = 0;
            FxFrames = skip ? 3 : 8;
            FxStep = (256 - 102) / FxFrames;
            FxStep2 = 256 / FxFrames;
            if (Box != nullptr) Box->CopyImage(MsgSurface, BgSurface);
            break;
        case 23:
        case 24:
            FxValue = 1024;
            FxTarget = 256;
            FxValue2 = 0;
            FxFrames = skip || EffectLevel > 0 ? 8 : 16;
            FxStep = (256 - 1024) / FxFrames;
            break;
        case 25:
        case 26:
        case 27:
            FxStep = skip ? 128 : 16 << (EffectNumber - 25);
            FxBlendType = 3;
            break;
        case 29:
            FxValue = 0;
            FxValue2 = 0;
            FxTarget = height;
            FxStep = height / (skip ? 4 : 16);
            FxStep2 = 16;
            if (Box != nullptr) Box->CopyImage(MsgSurface, BgSurface);
            break;
        case 38:
            FxValue = 0;
            FxTarget = 255;
            FxStep = skip ? 16 : 8;
            FxValue2 = 8;
            FxStep2 = skip ? 64 : 32;
            BuildWaveTable();
            break;
        case 40:
        case 41:
        case 42:
            FxValue = 0;
            FxTarget = 255;
            FxStep = skip ? 16 : 8;
            FxValue2 = EffectNumber == 40 ? 33 : 2;
            FxStep2 = (EffectNumber == 40 ? -1 : 1) * (skip ? 2 : 1);
            break;
        case 43:
            FxValue = 0;
            FxTarget = 255;
            FxStep = skip ? 64 : 16;
            BuildNoiseTable();
            break;
        case 60:
            FxValue = 0;
            FxTarget = 255;
            FxStep = skip ? 64 : 16;
            break;
        case 61:
            FxValue = 256;
            FxTarget = 0;
            FxStep = skip ? -64 : -16;
            break;
        case 62:
            FxValue = 255;
            FxTarget = -256;
            FxStep = skip ? -64 : -16;
            break;
        case 63:
            FxValue = -256;
            FxTarget = 255;
            FxStep = skip ? 64 : 16;
            break;
        default:
            FxStep = 64;
            FxBlendType = 3;
            break;
    }
}

bool TScnPlay::advanceToTarget() {
    FxValue += FxStep;
    const bool done = (FxStep > 0 && FxValue >= FxTarget) || (FxStep <= 0 && FxValue <= FxTarget);
    if (done) FxValue = FxTarget;
    return done;
}

TDIBUnit* TScnPlay::ruleMask() const {
    TDIBUnit* rule = Planes[8];
    if (rule == nullptr || rule->Bits == nullptr || rule->BytesPerPixel != 1) return nullptr;
    if (rule->Width < ScreenWidth || rule->Height < ScreenHeight) return nullptr;
    return rule;
}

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
        const long long sourceRow = std::min<long long>((j + 1) * top->Height / height, top->Height - 1);
        if (sourceRow != sampledRow) {
            const std::uint8_t* in = top->ScanLine(static_cast<int>(sourceRow));
            ZoomGather.run(ZoomRow.data(), in);
            sampledRow = sourceRow;
        }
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
        const int shift = wave ? FxTable[static_cast<std::size_t>(y % 256)] * FxValue2 / 4096
                               : FxTable[static_cast<std::size_t>((random + y) % 64)];
        Box->ScrollRow(MsgSurface, BgSurface, y, shift);
    }
}

void TScnPlay::TransitionStep() {
    if (Box == nullptr) {
        FinishTransition();
        return;
    }
    TDIBBox& box = *Box;
    const int width = ScreenWidth;
    const int height = ScreenHeight;
    const bool skip = SkipOn;
    // Copies of Work onto the screen: rows, bands of rows, columns, strips.
    auto rows = [&](int top, int count) { box.BltRect(nullptr, 0, top, WorkSurface, 0, top, width, count); };
    auto columns = [&](int left, int count) { box.BltRect(nullptr, left, 0, WorkSurface, left, 0, count, height); };
    bool done = false;

    switch (EffectNumber) {
        case 5:
            FxValue += FxStep;
            done = FxValue >= 256;
            if (!done) stretchCentre(nullptr, WorkSurface, FxValue);
            break;
        case 7:
            done = FxPos > height;
            if (!done) {
                for (int k = 0; k < 10; ++k) {
                    rows(FxPos + 2 * k, 1);
                    rows(height - 1 - FxPos - 2 * k, 1);
                }
                FxPos += 20;
            }
            break;
        case 11:
            done = FxPos >= height;
            if (!done) {
                for (int j = 0; j < 10 && FxPos + 20 * j < height; ++j) rows(FxPos + 20 * j, 20 - 2 * j);
                FxPos += 24;
            }
            break;
        case 13: {
            const int strip = skip ? 48 : 24;
            const int shrink = skip ? 4 : 2;
            done = FxPos >= width;
            if (!done) {
                for (int j = 0; strip - shrink * j > 0 && FxPos + strip * j < width; ++j)
                    columns(FxPos + strip * j, strip - shrink * j);
                FxPos += strip;
            }
            break;
        }
        case 16: {
            const int spacing = skip ? 4 : 2;
            done = FxPos > width;
            if (!done) {
                for (int k = 0; k < 10; ++k) {
                    columns(FxPos + spacing * k, 1);
                    columns(width - 1 - FxPos - spacing * k, 1);
                }
                FxPos += 10 * spacing;
            }
            break;
        }
        case 17:
            done = FxPos >= height;
            if (!done) {
                rows(FxPos, 20);
                FxPos += 20;
            }
            break;
        case 18:
            FxPos += 20;
            done = FxPos > height;
            if (!done) rows(height - FxPos, 20);
            break;
        case 19:
            done = FxPos >= width;
            if (!done) {
                columns(FxPos, 20);
                FxPos += 20;
            }
            break;
        case 20:
            FxPos += 20;
            done = FxPos > width;
            if (!done) columns(width - FxPos, 20);
            break;
        case 22:
            FxValue += FxStep;
            FxValue2 += FxStep2;
            // A blend level that cannot grow would never reach its end.
            done = FxValue2 >= 256 || FxStep2 <= 0;
            if (!done) {
                stretchCentre(BgSurface, WorkSurface, FxValue);
                box.CrossFade(nullptr, BgSurface, MsgSurface, 0, 0, FxValue2, 3);
            }
            break;
        case 23:
        case 24: {
            TDIBUnit* top = Planes[static_cast<std::size_t>(std::clamp(TopPlane, 0, 7))];
            if (top == nullptr) {
                done = true;
                break;
            }
            FxValue += FxStep;
            if (FxValue <= 256) {
                box.Blt(WorkSurface, top, top->X, top->Y);
                done = true;
            } else {
                drawZoomedTop(EffectNumber == 23);
            }
            break;
        }
        case 29:
            FxValue += FxStep;
            FxValue2 += FxStep2;
            done = FxValue2 >= 256 || FxStep2 <= 0;
            if (!done) {
                box.Blt(MsgSurface, BgSurface, 0, FxValue);
                box.CrossFade(nullptr, WorkSurface, MsgSurface, 0, 0, FxValue2, 3);
            }
            break;
        case 38:
            FxValue2 += FxStep2;
            FxValue += FxStep;
            done = FxValue >= 255;
            if (!done) {
                rotateRowsOfBg(true, 0);
                box.CrossFade(nullptr, WorkSurface, MsgSurface, 0, 0, FxValue, 3);
            }
            break;
        case 40:
            FxValue += FxStep;
            done = FxValue >= 255;
            if (!done) {
                box.Mosaic(MsgSurface, WorkSurface, FxValue2);
                FxValue2 += FxStep2;
                box.CrossFade(nullptr, MsgSurface, BgSurface, 0, 0, FxValue, 3);
            }
            break;
        case 41:
            // The old picture breaks up until the block passes 8, then the new one fades in.
            if (FxValue2 > 8) {
                FxValue += FxStep;
                done = FxValue >= 255;
            } else {
                done = FxStep2 <= 0;
            }
            if (!done) {
                box.Mosaic(MsgSurface, BgSurface, FxValue2);
                FxValue2 += FxStep2;
                box.CrossFade(nullptr, WorkSurface, MsgSurface, 0, 0, FxValue, 3);
            }
            break;
        case 42:
            FxValue += FxStep;
            done = FxValue >= 255;
            if (!done) {
                box.Mosaic(MsgSurface, BgSurface, FxValue2);
                box.Mosaic(FadeSurface, WorkSurface, 33 - FxValue2);
                FxValue2 += FxStep2;
                box.CrossFade(nullptr, FadeSurface, MsgSurface, 0, 0, FxValue, 3);
            }
            break;
        case 43:
            FxValue += FxStep;
            done = FxValue >= 255;
            if (!done) {
                rotateRowsOfBg(false, drawRandom(Random));
                box.CrossFade(nullptr, WorkSurface, MsgSurface, 0, 0, FxValue, 3);
            }
            break;
        case 60:
        case 61:
        case 62:
        case 63: {
            TDIBUnit* rule = ruleMask();
            done = rule == nullptr || advanceToTarget();
            if (done) break;
            if (EffectNumber == 60)
                box.RuleWipeBelow(nullptr, WorkSurface, BgSurface, rule, FxValue);
            else if (EffectNumber == 61)
                box.RuleWipeAbove(nullptr, WorkSurface, BgSurface, rule, FxValue);
            else if (EffectNumber == 62)
                box.RuleFade(nullptr, BgSurface, WorkSurface, rule, FxValue, 0);
            else
                box.RuleFade2(nullptr, WorkSurface, BgSurface, rule, FxValue, 0);
            break;
        }
        default:
            FxCrossFade();
            return;
    }
    if (done) FinishTransition();
    NeedRedraw = true;
}

void TScnPlay::FxCrossFade() {
    const bool done = (FxBlendType & 1) != 0 ? advanceToTarget()
                                             : (FxStep > 0 && FxValue >= FxTarget) || (FxStep <= 0 && FxValue <= FxTarget);
    if (done) {
        FxValue = FxTarget;
        FxBlendType = 3;
        FinishTransition();
    } else if (Box != nullptr) {
        Box->CrossFade(nullptr, WorkSurface, BgSurface, 0, 0, FxValue, FxBlendType);
    }
    NeedRedraw = true;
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
    for (int i = 0; i < PlayState.WindowCount && i < TScnPlayState::kWindows; ++i)
        PlayState.Windows[static_cast<std::size_t>(i)].PageFlags &= ~1u;
    FxValue = 0;
    FxTarget = EffectNumber == 6 ? 32 : 6;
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

    switch (EffectNumber) {
        case 0: {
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
        case 1:
            box.Invert(BgSurface);
            box.Blt(nullptr, BgSurface, 0, 0);
            break;
        case 2:
            box.Blt(nullptr, BgSurface, 0, 0);
            markScreen();
            break;
        case 3:
        case 4:
        case 5: {
            const auto& [r, g, b] = kFlash[static_cast<std::size_t>(EffectNumber - 3)];
            box.Fill(nullptr, r, g, b);
            markScreen();
            break;
        }
        case 6: {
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

void TScnPlay::SetEffectLevel(int level) { EffectLevel = std::clamp(level, 0, 2); }

void TScnPlay::BuildWaveTable() {
    for (std::size_t i = 0; i < FxTable.size(); ++i)
        FxTable[i] = static_cast<std::int32_t>(std::trunc(std::sin(static_cast<double>(i) * 6.283184 / 255) * 4096 + 2048));
}

void TScnPlay::BuildNoiseTable() {
    for (std::size_t i = 0; i < 64; ++i) FxTable[i] = drawRandom(Random) % 32 - 16;
}

void TScnPlay::ClearWindowDirty() {
    for (int i = 0; i < PlayState.WindowCount && i < TScnPlayState::kWindows; ++i) {
        TScnWindowRec& window = PlayState.Windows[static_cast<std::size_t>(i)];
        window.PageFlags &= ~1u;
        window.FaceName.fill('\0');
    }
    WindowVisible = false;
}
