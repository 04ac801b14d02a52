/*
 * Keeps its own copy of the failure text, so the pointer from what() stays valid as long as the
 * exception does.
 */
#include "ipc/ipc_error.h"

#include <utility>

InterProcessException::InterProcessException(std::string message) : message_(std::move(message)) {}

const char* InterProcessException::what() const noexcept { return message_.c_str(); }
