#pragma once

#include <QString>

// Prints the widget tree of the running application of that name or
// process id, as the
// accessibility bus shows it to assistive tools; 1 when the bus or the
// application is not there.
int PrintAccessibleTree(const QString& application);
