/*
 * Runs the GUI tests through the offscreen runner, with "Sample" as its name argument.
 */
#include "tests/support/Offscreen.h"

int main(int argc, char** argv) { return TestSupport::RunOffscreenTests(argc, argv, "Sample"); }
