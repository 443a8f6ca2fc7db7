// Brenvik's windows with the library started, as the program starts it.
#include "cipherlib/Library.h"
#include "tests/support/Offscreen.h"

int main(int argc, char** argv) { return TestSupport::RunOffscreenTests(argc, argv, "Veltrano", LibraryStart); }
