// The box a preview error shows, through the prompt service: a critical
// message titled with the product name, parented to the widget that has
// the focus (none when no widget has it), one OK button and no default.
// The window builds its reporter from it:
//   PreviewErrorReporter reporter(PreviewErrorBox(), UsageCounters());
// GUI thread; links Widgets, unlike the rest of the preview library.
#pragma once

#include "ui/preview/preview_error.h"

PreviewErrorReporter::ShowBox PreviewErrorBox();
