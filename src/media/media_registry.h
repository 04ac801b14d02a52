// The real media in the pipelines' medium table. Call once, after
// RegisterDauberyMedia has filled the stand-in rows.
#pragma once

void RegisterMedia();
