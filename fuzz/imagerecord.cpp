// The image record loader over arbitrary files: two loads from one handle
// kept open (the second with the file's size, which reaches JPEG decoding),
// then one that closes it.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_file.h"
#include "graphics/dibunit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InputFile& file = fuzz::inputFile();
    file.write(data, size);
    plat::File handle = plat::File::openReadReal(file.path());
    TDIBUnit first;
    first.Load(handle);
    TDIBUnit second;
    second.LoadSized(handle, static_cast<int>(size));
    handle.seek(0);
    TDIBUnit third;
    third.LoadSized(handle, static_cast<int>(size));
    TDIBUnit fourth;
    fourth.LoadAndClose(handle);
    return 0;
}
