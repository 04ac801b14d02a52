// What the application object feeds into the usage report at quit: the
// interface counters and states the windows collected, the "Session"
// entries and the exit path. The entries are added whether or not
// reporting is on; Analytics decides what becomes of them.
//
// GUI thread only; the maps take no locks.
#pragma once

#include <QDateTime>
#include <QString>

#include "app/base/usage_maps.h"

class Analytics;
class IHostAdapter;

// Drops the counts that only say a default happened once, then adds every
// counter ("UIUsage") and state ("UIState") in key order and closes them
// into a session report. Adds and writes nothing when both maps are empty.
void SendUIUsage(Analytics& analytics);

// SendUIUsage, then the "Session" entries: host version (external editor
// and plug-in), launch kind, product version, session length in seconds
// with one decimal, the pending report-limit count (only while reporting is
// on; the setting is then removed) and, for the plug-in, the smart-layer
// and action-playback flags. host may be null.
void SendSessionSpecs(Analytics& analytics, IHostAdapter* host, const QDateTime& start,
                      const QDateTime& now);

// "Standalone", "External", "Plugin" or "Error".
QString LaunchedAsText(int hostKind);

// The "ExitPath" entries: "Canceled" and/or "OK" by the flags, "Exited"
// when neither is set.
void AddExitPathEntries(Analytics& analytics, bool cancelled, bool accepted);
