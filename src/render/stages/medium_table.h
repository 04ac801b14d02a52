// The ten media's rows of the pipelines' medium table.
#pragma once

// Fills both depths' tables; call once at start-up (idempotent). Explicit,
// since static registration objects in a static library are dropped.
void RegisterDauberyMedia();
