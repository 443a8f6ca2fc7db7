// Start and end of the library as a whole.
#pragma once

// LibraryStart runs at most once per process and starts the units in the
// order utility, hash, cipher; LibraryStop ends them in the reverse order.
// The registries' look-ups call LibraryStart, so a program or test that uses
// them gets a started library.
void LibraryStart();
void LibraryStop();
