#pragma once

// Fills the table of OrvHooks, so that every lower layer reports through
// the driver, reads the option list and reaches the run's reports. The
// program calls it once at start-up, before anything is printed; a test
// program that needs the whole behaviour calls it in its fixture.
void OrvInstallHooks();
