// Diagnostic text for developers: the debugger output of this platform is
// standard error.
#pragma once

class QByteArray;

void DebugOutput(const char* text);
void DebugOutputString(const QByteArray& text);
