// The interface counters and states the windows collect for the usage
// report; the application object sends them at quit (app/usage_feeds.h).
// Here, below the application, so that window code may count.
//
// GUI thread only; the maps take no locks.
#pragma once

#include <QMap>
#include <QString>

// Event name to count; an absent name counts from 0. Never cleared.
QMap<QString, int>& UsageCounters();
// Name to state text. Never cleared.
QMap<QString, QString>& UsageUIState();
