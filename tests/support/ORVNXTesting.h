#pragma once
// Puts the wrapper library and the NX stand-in back to their state at load:
// used by tests so that they do not depend on their order.

void ORVNXTesting_ResetAll();

// Adds one line of the stand-in's fault script (see nxsim/FORMAT.md), so
// that program-side tests can inject NX failures too.
void ORVNXTesting_AddFault(const char* line);
