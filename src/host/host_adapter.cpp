#include "host/host_adapter.h"

IHostAdapter::~IHostAdapter() = default;
