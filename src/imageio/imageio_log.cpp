#include "imageio/imageio_log.h"

// Debug lines (codec warnings, retries) are off unless asked for with
// QT_LOGGING_RULES="daubery.imageio.debug=true".
Q_LOGGING_CATEGORY(lcImageIO, "daubery.imageio", QtInfoMsg)
