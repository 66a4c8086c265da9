/*
 * Loads a BAL0 file and manages the lifetime of the shared object that holds it. The header gives
 * the offsets of two sections, which the script and the cell bank read in turn from the same
 * handle; the name lists are then rebuilt from the script, so an index found by name is also an
 * index into its tables.
 */
#include "graphics/bal.h"

#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/text.h"

TBalRef::TBalRef(const TBalRef& other) : p_(other.p_) {
    if (p_ != nullptr) p_->AddRef();
}

TBalRef TBalRef::share(TBal* bal) {
    if (bal != nullptr) bal->AddRef();
    return adopt(bal);
}

// The pointer is cleared before the release, so this handle is already empty if the object is
// destroyed.
void TBalRef::reset() {
    TBal* p = p_;
    p_ = nullptr;
    if (p != nullptr) p->Release();
}

TBalRef TBal::Create() {
    auto bal = std::make_unique<TBal>(Key {});
    // The new object already counts 1 for its creator, so it is adopted; share would raise that to
    // 2 and it would never be freed.
    return TBalRef::adopt(bal.release());
}

TBal::TBal(Key) : Cells(std::make_unique<TDBL>()), Script(std::make_unique<TAnm>()) {}

void TBal::Release() {
    if (--RefCount > 0) return;
    // The last reference is gone: hand the object to its deleter.
    std::unique_ptr<TBal> last(this);
}

bool TBal::Load(plat::File& handle) {
    // Section offsets count from here, not from the start of the file: with start 5000, an offset
    // of 32 seeks to 5032.
    const std::int64_t start = handle.tell();
    std::array<std::uint8_t, 32> header {};
    if (start < 0 || !handle.readExact(header)) {
        handle.close();
        return false;
    }
    plat::ByteReader in(header);
    if (!in.match("BAL0")) {
        handle.close();
        return false;
    }
    in.skip(4);
    const std::uint32_t anmOffset = in.u32();
    in.skip(4);
    const std::uint32_t dbOffset = in.u32();

    // Each section loader keeps its previous content when its own bytes are
    // wrong; the file as a whole still counts as loaded.
    if (handle.seek(start + anmOffset) >= 0) Script->Load(handle);
    if (handle.seek(start + dbOffset) >= 0) Cells->Load(handle);
    handle.close();

    GroupCount = Script->GroupCount();
    SequenceCount = Script->SequenceCount();
    GroupNames.clear();
    SequenceNames.clear();
    for (const auto& g : Script->Groups) GroupNames.push_back(g.Name);
    for (const auto& s : Script->Sequences) SequenceNames.push_back(s.Name);
    return true;
}

namespace {

int indexOfName(const std::vector<std::string>& names, std::string_view name) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (plat::sameTextNoCase(names[i], name)) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

int TBal::IndexOfGroup(std::string_view name) const { return indexOfName(GroupNames, name); }

int TBal::IndexOfSequence(std::string_view name) const { return indexOfName(SequenceNames, name); }
