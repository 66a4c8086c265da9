// System sub-operations.
// TODO: placeholder definitions; replace each with the real one.
#include "player/scnplay.h"

bool TScnPlay::CmdSystem(const std::uint8_t* /*rec*/) { return false; }
