// The engine's loaders of surfaces and named images from image records.
#include "graphics/dibbox.h"
#include "platform/files.h"
#include "platform/text.h"

TDIBUnit* TDIBBox::LoadSurface(plat::File& handle, std::string_view name) {
    auto unit = std::make_unique<TDIBUnit>();
    unit->Load(handle);
    return addSurface(std::move(unit), name);
}

TDIBUnit* TDIBBox::LoadSurfaceSized(plat::File& handle, int size, std::string_view name) {
    auto unit = std::make_unique<TDIBUnit>();
    unit->LoadSized(handle, size);
    return addSurface(std::move(unit), name);
}

// Unlike the two surface loaders, this passes the request to close the handle down to the record
// loader, so callers should not read on from it.
TDIBUnit* TDIBBox::LoadNamedImage(plat::File& handle, std::string_view name) {
    auto unit = std::make_unique<TDIBUnit>();
    unit->LoadAndClose(handle);
    return addNamedImage(std::move(unit), name);
}

// Returns null only when the file cannot be opened.
TDIBUnit* TDIBBox::LoadNamedImageFile(std::string_view path) {
    plat::File file = plat::File::openRead(path);
    if (!file) return nullptr;
    const std::size_t cut = plat::lastSeparator(path, "\\/:");
    // The image is registered without its folders: "gfx\cat.bmp" becomes "cat.bmp", and a path
    // with no separator is used whole.
    return LoadNamedImage(file, cut == std::string_view::npos ? path : path.substr(cut + 1));
}
