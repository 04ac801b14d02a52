// Diagnostics of image file reading and writing that the user never sees
// (metadata toolkit failures, codec warnings).
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcImageIO)
