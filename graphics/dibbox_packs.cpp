// The engine's lists of image packs and animation files.
#include <algorithm>

#include "graphics/dibbox.h"
#include "graphics/tmbf.h"
#include "platform/files.h"
#include "platform/text.h"

// The list owns the pack. The returned pointer survives growth of the list, which moves only the
// owning pointers, and dies with FreeMbf.
TMBF* TDIBBox::LoadMbf(std::string_view fileName, plat::File& handle, std::string_view name) {
    auto pack = std::make_unique<TMBF>();
    pack->Load(std::string(fileName), handle);
    const std::size_t cut = plat::lastSeparator(name, "\\/:");
    pack->Name = std::string(cut == std::string_view::npos ? name : name.substr(cut + 1));
    Mbfs.push_back(std::move(pack));
    return Mbfs.back().get();
}

// Loading does not reject duplicate names, and the first match wins, so an older pack hides a
// newer one of the same name.
TMBF* TDIBBox::FindMbf(std::string_view name) const {
    for (const auto& pack : Mbfs)
        if (plat::sameTextNoCase(pack->Name, name)) return pack.get();
    return nullptr;
}

// Matches by address, so a pointer that is not in the list is ignored.
void TDIBBox::FreeMbf(TMBF* pack) {
    auto it = std::find_if(Mbfs.begin(), Mbfs.end(), [pack](const auto& p) { return p.get() == pack; });
    if (it != Mbfs.end()) Mbfs.erase(it);
}

// The name is kept whole here, folders included, so FindBal needs the same full text apart from
// case.
TBal* TDIBBox::LoadBal(plat::File& handle, std::string_view name) {
    TBalRef bal = TBal::Create();
    bal->Load(handle);
    bal->Name = std::string(name);
    Bals.push_back(std::move(bal));
    return Bals.back().get();
}

TBal* TDIBBox::FindBal(std::string_view name) const {
    for (const auto& bal : Bals)
        if (plat::sameTextNoCase(bal->Name, name)) return bal.get();
    return nullptr;
}
