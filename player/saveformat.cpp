#include "player/saveformat.h"

#include <algorithm>
#include <memory>

#include "platform/bytes.h"

namespace scnsave {

namespace {

// Writes all N bytes, not just the text up to the NUL, so the offsets of later fields do not
// depend on how long a name is.
template <std::size_t N>
void putField(plat::ByteWriter& w, const std::array<char, N>& field) {
    w.bytes(std::span(reinterpret_cast<const std::uint8_t*>(field.data()), N));
}

// Takes the bytes as they come, so a NUL is not certain. FieldTerminated has to pass before the
// field is used as text.
template <std::size_t N>
void getField(plat::ByteReader& r, std::array<char, N>& field) {
    r.read(std::span(reinterpret_cast<std::uint8_t*>(field.data()), N));
}

// --- writing ---------------------------------------------------------------

void putPlane(plat::ByteWriter& w, const TScnPlaneRec& p) {
    putField(w, p.Name);
    w.i16(p.State);
    w.i16(p.OffsetX);
    w.i16(p.OffsetY);
}

void putWindow(plat::ByteWriter& w, const TScnWindowRec& win) {
    w.i16(win.LayoutId);
    w.i16(win.Slot);
    putField(w, win.FaceName);
    w.u32(win.PageFlags);
    w.i32(win.LineCount);
    w.u8(win.NoWait);
    putField(w, win.Speaker);
    w.bytes(win.TextStore);
    w.i32(win.WritePos);
}

void putOverlay(plat::ByteWriter& w, const TScnOverlayRec& o) {
    putField(w, o.SetName);
    putField(w, o.ItemName);
    w.i16(o.Reserved1);
    w.i16(o.Reserved2);
    w.i16(o.OverlayKind);
}

void putChoice(plat::ByteWriter& w, const TScnChoiceRec& c) {
    putField(w, c.Name);
    putField(w, c.Caption);
    putField(w, c.Target);
    for (std::int16_t v : {c.X, c.Y, c.Left, c.Top, c.Right, c.Bottom, c.Kind}) w.i16(v);
}

// All slots of each table are written, used or not, which keeps this block the same size whatever
// the counts say.
void putPlayState(plat::ByteWriter& w, const TScnPlayState& s) {
    for (std::int32_t v : {s.WindowIndex, s.SavedState, s.PlaneCount, s.WindowCount, s.OverlayCount, s.Reserved,
                           s.ChoiceCount, s.CallDepth, s.SavedHostValue})
        w.i32(v);
    for (const auto& p : s.PlaneRecs) putPlane(w, p);
    // These two bytes and the two before the choices hold no data. getPlayState skips them at the
    // same places; dropping either side alone would shift all that follows.
    w.zeros(2);
    for (const auto& win : s.Windows) putWindow(w, win);
    for (const auto& o : s.Overlays) putOverlay(w, o);
    w.zeros(2);
    for (const auto& c : s.ChoiceRecs) putChoice(w, c);
}

void putPos(plat::ByteWriter& w, const TScnPosRec& p) {
    putField(w, p.EntryName);
    w.i32(p.Position);
}

// --- reading ---------------------------------------------------------------

void getPlane(plat::ByteReader& r, TScnPlaneRec& p) {
    getField(r, p.Name);
    p.State = r.i16();
    p.OffsetX = r.i16();
    p.OffsetY = r.i16();
}

void getWindow(plat::ByteReader& r, TScnWindowRec& win) {
    win.LayoutId = r.i16();
    win.Slot = r.i16();
    getField(r, win.FaceName);
    win.PageFlags = r.u32();
    win.LineCount = r.i32();
    win.NoWait = r.u8();
    getField(r, win.Speaker);
    r.read(win.TextStore);
    win.WritePos = r.i32();
}

void getOverlay(plat::ByteReader& r, TScnOverlayRec& o) {
    getField(r, o.SetName);
    getField(r, o.ItemName);
    o.Reserved1 = r.i16();
    o.Reserved2 = r.i16();
    o.OverlayKind = r.i16();
}

void getChoice(plat::ByteReader& r, TScnChoiceRec& c) {
    getField(r, c.Name);
    getField(r, c.Caption);
    getField(r, c.Target);
    for (std::int16_t* v : {&c.X, &c.Y, &c.Left, &c.Top, &c.Right, &c.Bottom, &c.Kind}) *v = r.i16();
}

// Counts are stored unchecked here. The loops run over the arrays' own sizes, so a bad count
// cannot lead them astray; playStateOk judges it afterwards.
void getPlayState(plat::ByteReader& r, TScnPlayState& s) {
    for (std::int32_t* v : {&s.WindowIndex, &s.SavedState, &s.PlaneCount, &s.WindowCount, &s.OverlayCount,
                            &s.Reserved, &s.ChoiceCount, &s.CallDepth, &s.SavedHostValue})
        *v = r.i32();
    for (auto& p : s.PlaneRecs) getPlane(r, p);
    r.skip(2);
    for (auto& win : s.Windows) getWindow(r, win);
    for (auto& o : s.Overlays) getOverlay(r, o);
    r.skip(2);
    for (auto& c : s.ChoiceRecs) getChoice(r, c);
}

void getPos(plat::ByteReader& r, TScnPosRec& p) {
    getField(r, p.EntryName);
    p.Position = r.i32();
}

void getHeader(plat::ByteReader& r, TScnSaveHeader& h) {
    // The magic text, already matched by ReadHeader.
    r.skip(4);
    h.ScenarioDate = r.u32();
    getField(r, h.Title);
    h.PreviewCount = r.u8();
    r.read(h.Preview);
    r.read(h.TextPalette);
}

// The length-prefixed records from the start of area that lie whole inside
// it, at most count, each at least minLength bytes; the walk stops at the
// first that is not.
std::vector<std::span<const std::uint8_t>> wholeRecords(std::span<const std::uint8_t> area, int count,
                                                        std::size_t minLength) {
    std::vector<std::span<const std::uint8_t>> out;
    std::size_t at = 0;
    while (static_cast<int>(out.size()) < count && at < area.size()) {
        const std::size_t len = area[at];
        if (len < minLength || at + len > area.size()) break;
        out.push_back(area.subspan(at, len));
        at += len;
    }
    return out;
}

// The entries of the preview area that lie whole inside it, at most count.
std::vector<std::span<const std::uint8_t>> previewEntries(const TScnSaveHeader& h, int count) {
    return wholeRecords(h.Preview, count, 3);
}

// --- checks ----------------------------------------------------------------

// The bytes that a window's LineCount stored records take, or -1 when they
// leave the store or a length byte is too small for a record.
int storedBytes(const TScnWindowRec& win) {
    if (win.LineCount < 0) return -1;
    const auto records = wholeRecords(win.TextStore, win.LineCount, 2);
    if (static_cast<int>(records.size()) != win.LineCount) return -1;
    std::size_t bytes = 0;
    for (const auto& r : records) bytes += r.size();
    return static_cast<int>(bytes);
}

bool windowStoreOk(const TScnWindowRec& win) {
    return storedBytes(win) >= 0 && FieldTerminated(win.FaceName) && FieldTerminated(win.Speaker);
}

bool playStateOk(const TScnPlayState& s) {
    if (s.WindowCount < 0 || s.WindowCount > TScnPlayState::kWindows) return false;
    // An index, so it must stay below kWindows, whereas the counts may equal their table sizes.
    if (s.WindowIndex < 0 || s.WindowIndex >= TScnPlayState::kWindows) return false;
    if (s.OverlayCount < 0 || s.OverlayCount > TScnPlayState::kOverlays) return false;
    if (s.ChoiceCount < 0 || s.ChoiceCount > TScnPlayState::kChoices) return false;
    for (const auto& p : s.PlaneRecs)
        if (!FieldTerminated(p.Name)) return false;
    // Only slots below the count are checked; the rest may hold anything. The planes above have no
    // such limit and are checked in full.
    for (int i = 0; i < s.WindowCount; ++i)
        if (!windowStoreOk(s.Windows[static_cast<std::size_t>(i)])) return false;
    for (int i = 0; i < s.OverlayCount; ++i) {
        const auto& o = s.Overlays[static_cast<std::size_t>(i)];
        if (!FieldTerminated(o.SetName) || !FieldTerminated(o.ItemName)) return false;
    }
    for (int i = 0; i < s.ChoiceCount; ++i) {
        const auto& c = s.ChoiceRecs[static_cast<std::size_t>(i)];
        if (!FieldTerminated(c.Name) || !FieldTerminated(c.Caption) || !FieldTerminated(c.Target)) return false;
    }
    return true;
}

// The preview area is shown as far as its entries lie whole in it and is
// never a reason to refuse a file.
bool headerOk(const TScnSaveHeader& h) { return FieldTerminated(h.Title); }

}  // namespace

// Nothing is validated here. CallStack must hold CallDepth - 1 frames, because Read derives the
// number of frames from CallDepth and refuses a file of another size.
std::vector<std::uint8_t> Write(const TScnSaveImage& image) {
    plat::ByteWriter w;
    const TScnSaveHeader& h = image.Header;
    w.text(kMagicText);
    w.u32(h.ScenarioDate);
    putField(w, h.Title);
    w.u8(h.PreviewCount);
    w.bytes(h.Preview);
    w.bytes(h.TextPalette);
    std::vector<std::uint8_t> thumb = image.Thumbnail;
    // Cuts a longer thumbnail or fills a short or empty one with zeros, as the registers behind it
    // are read from a fixed offset.
    thumb.resize(TScnSaveImage::kThumbBytes);
    w.bytes(thumb);
    for (std::int16_t v : image.Registers) w.i16(v);
    w.bytes(image.Flags);
    w.u32(image.HistoryPos);
    w.u32(image.HistoryCount);
    putField(w, image.History);
    putPlayState(w, image.PlayState);
    putPos(w, image.Position);
    for (const auto& frame : image.CallStack) putPos(w, frame);
    putField(w, image.ScriptMenu.MbfName);
    w.u8(image.ScriptMenu.Visible);
    w.zeros(3);
    w.i32(image.ScriptMenu.HitX);
    w.i32(image.ScriptMenu.HitY);
    return w.take();
}

// Needs only the bytes up to the end of the thumbnail, not a whole save. On failure neither header
// nor thumbnail is changed; thumbnail may be null.
bool ReadHeader(std::span<const std::uint8_t> bytes, TScnSaveHeader& header, std::vector<std::uint8_t>* thumbnail) {
    plat::ByteReader r(bytes);
    if (!r.match(kMagicText)) return false;
    if (bytes.size() < kThumbnail + TScnSaveImage::kThumbBytes) return false;
    TScnSaveHeader h;
    r.seek(0);
    getHeader(r, h);
    if (!r.ok() || !headerOk(h)) return false;
    header = h;
    if (thumbnail != nullptr) {
        const auto thumb = bytes.subspan(kThumbnail, TScnSaveImage::kThumbBytes);
        thumbnail->assign(thumb.begin(), thumb.end());
    }
    return true;
}

bool Read(std::span<const std::uint8_t> bytes, TScnSaveImage& out) {
    if (bytes.size() < kFixedBytes) return false;
    auto image = std::make_unique<TScnSaveImage>();
    if (!ReadHeader(bytes, image->Header, &image->Thumbnail)) return false;

    plat::ByteReader r(bytes);
    r.seek(kRegisters);
    for (auto& v : image->Registers) v = r.i16();
    r.read(image->Flags);
    image->HistoryPos = r.u32();
    image->HistoryCount = r.u32();
    getField(r, image->History);
    getPlayState(r, image->PlayState);
    getPos(r, image->Position);
    if (!r.ok() || image->HistoryCount > 256 || !playStateOk(image->PlayState) ||
        !FieldTerminated(image->Position.EntryName))
        return false;

    const std::int32_t depth = image->PlayState.CallDepth;
    if (depth < 1 || static_cast<std::size_t>(depth - 1) > (bytes.size() - kFixedBytes) / TScnPosRec::kBytes)
        return false;
    const auto frames = static_cast<std::size_t>(depth - 1);
    if (bytes.size() != FileSize(frames)) return false;
    image->CallStack.resize(frames);
    for (auto& frame : image->CallStack) {
        getPos(r, frame);
        if (!FieldTerminated(frame.EntryName)) return false;
    }
    getField(r, image->ScriptMenu.MbfName);
    image->ScriptMenu.Visible = r.u8();
    r.skip(3);
    image->ScriptMenu.HitX = r.i32();
    image->ScriptMenu.HitY = r.i32();
    if (!r.ok() || !FieldTerminated(image->ScriptMenu.MbfName)) return false;
    // Where the next record goes follows from the stored records alone.
    for (int i = 0; i < image->PlayState.WindowCount; ++i) {
        TScnWindowRec& win = image->PlayState.Windows[static_cast<std::size_t>(i)];
        win.WritePos = TScnWindowRec::kTextStoreOffset + storedBytes(win);
    }
    out = std::move(*image);
    return true;
}

std::vector<std::string> PreviewLines(const TScnSaveHeader& header) {
    std::vector<std::string> lines;
    // The count is capped again because a caller may pass a header that did not go through
    // ReadHeader. Damaged entries then just give fewer lines.
    for (auto entry : previewEntries(header, std::min<int>(header.PreviewCount, 3))) {
        // [length][kind][text][0]: the text ends at its NUL or the entry's end.
        std::size_t n = 2;
        while (n < entry.size() && entry[n] != 0) ++n;
        // n counts from the entry's start, so the two leading bytes come off: in an entry of 6
        // bytes with "ab" and a NUL, n stops at 4 and the line has 2 characters.
        lines.emplace_back(reinterpret_cast<const char*>(entry.data()) + 2, n - 2);
    }
    return lines;
}

}  // namespace scnsave
