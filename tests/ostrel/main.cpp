// Ostrel's windows with the library started, as the program starts it.
#include "Offscreen.h"
#include "VexelUtil.h"

int main(int argc, char** argv) { return TestSupport::RunOffscreenTests(argc, argv, "Mirendo", LibraryStart); }
