// The artwork resource library: the PNG pictures rendered from the SVG in
// this folder, under the resource paths artwork.txt names (":/icons/...")
// and their "@2x" forms. A static library's resources register only when
// asked: call InitArtworkResources before the first read (repeated calls are
// harmless).
#pragma once

void InitArtworkResources();
void CleanupArtworkResources();
