// The media in the pipelines' medium table. The program (and every test or
// benchmark that renders through a filter) calls this once at start, before
// the first filter is made: the filter sits below the media it runs.
#pragma once

void RegisterMedia();
