// Forked children for tests of what another user or a limited process sees.
#pragma once

#include <QString>
#include <functional>

// Runs `body` in a forked child once `prepare` has set the child up (false
// ends it unrun); returns what the child's body returned, or a text that
// says the child failed.
QString InChildProcess(const std::function<bool()>& prepare, const std::function<QString()>& body);

// A child set-up: drops to an unprivileged user when the tests run as root,
// since root reads, writes and deletes past any permission.
bool DropRootToUnprivilegedUser();
