// A private settings store and data folders for the filter class tests, so
// nothing reads or writes the user's own.
#pragma once

#include <QString>

// Root of this run's temporary folders; settings and the roaming data
// folder live below it.
QString TestRoot();
// A fresh, empty folder below TestRoot().
QString NewTestFolder(const QString& name);
