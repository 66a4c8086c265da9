// The save/load screen.
// TODO: placeholder definitions; replace each with the real one.
#include "shell/mainform.h"

void TMainForm::OpenSaveScreen(bool /*saveMode*/) {}
