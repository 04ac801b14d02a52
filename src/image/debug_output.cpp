/*
 * Writes text and a newline to stderr, flushing at once; null prints nothing.
 */
#include "image/debug_output.h"

#include <QByteArray>
#include <cstdio>

void DebugOutput(const char* text) {
  if (!text) return;
  std::fputs(text, stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

void DebugOutputString(const QByteArray& text) { DebugOutput(text.constData()); }
