// Rows of the 24-bit screen as the window's texture takes them: 32-bit words
// of blue, green, red and a pad byte the texture ignores.
#pragma once

#include <cstdint>

// Writes count pixels of src (3 bytes each) to dst (4 bytes each). Reads no
// byte of src past the row and writes none of dst past its 4 x count bytes.
void ExpandRow24To32(std::uint8_t* dst, const std::uint8_t* src, int count);
