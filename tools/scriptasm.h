// A readable text form of compiled scenario scripts, one record per line,
// assembled into the compiled records (with the end byte) and back.
//
//   msg 12                 0x07 message header, u32 id
//   text "Hello"           0x09 text line
//   page                   0x0A page end
//   event 5                0x01 s16 id
//   label start            ':' label            jump @entry:label  '!' target
//   call @entry            '!' '!' target       ret                '@'
//   chapter "Title"        '&'                  host Movie         '>' text
//   flag + 3               'F' op, s16 flag     reg + 3 -1         'R' op, s16 reg, s16 value
//   wait 10                'C' s16 frames       window Name        'L' layout name
//   music > 3              'M' mode, s16 track  sound 80 1 0 SE1   'W' s16, s8, u8, name
//   pic 0 10 20 BG\A01     'G' s16 plane, x, y, name
//   trans 2  effect 1      '~' / '*' s16        speaker Name Face  '%' name, face
//   select Caption target  '?'                  sys 3 [fields]     '.' sub-operation, fields
//   rec 0x23 [fields]      any kind with generic fields
//
// Generic fields: b:N (u8), w:N (s16), d:N (u32), "text" or a bare word (a
// NUL-terminated string), hex:0A0B (raw bytes). Strings take \" \\ and \xNN.
// Blank lines and lines starting with ';' are skipped.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

struct AssembledScript {
    std::vector<std::uint8_t> bytes;  // the records and the end byte
    int errorLine = 0;                // 1-based line of the first error, 0 when none
    std::string error;
    bool ok() const { return errorLine == 0; }
};

AssembledScript assembleScript(std::string_view source);
// The records up to the end byte, one line each; a damaged tail is listed as
// a comment with its bytes.
std::string disassembleScript(std::span<const std::uint8_t> script);

}  // namespace tools
