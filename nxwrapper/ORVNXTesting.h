#pragma once
// Puts the wrapper library and the NX stand-in back to their state at load:
// used by tests so that they do not depend on their order.

void ORVNXTesting_ResetAll();
