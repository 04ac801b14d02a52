#include "ui/artwork/artwork_resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares a function of the global namespace.
void InitArtworkResources() { Q_INIT_RESOURCE(daubery_artwork); }

void CleanupArtworkResources() { Q_CLEANUP_RESOURCE(daubery_artwork); }
