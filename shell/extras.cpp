// The extras screens.
// TODO: placeholder definitions; replace each with the real one.
#include "shell/mainform.h"

void TMainForm::OpenRecollection() {}
