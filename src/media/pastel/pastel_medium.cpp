#include "media/pastel/pastel_medium.h"

// Until the medium's tasks land its row stays the stand-in.
void RegisterPastelMedium() {}
