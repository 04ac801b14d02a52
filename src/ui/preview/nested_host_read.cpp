/*
 * Keeps one process-wide int that counts the live NestedHostRead objects.
 */
#include "ui/preview/nested_host_read.h"

namespace {
int depth = 0;
}  // namespace

NestedHostRead::NestedHostRead() : outermost_(++depth == 1) {}

NestedHostRead::~NestedHostRead() { --depth; }

int NestedHostRead::Depth() { return depth; }
