// The main routine of the window suites: Qt's offscreen platform, never a
// real display, also when a suite is run by hand.
#pragma once

namespace TestSupport {

// Runs every test of the binary with the application object set up under
// Title; Start, when given, runs first (the library's start, as a program
// runs it).
int RunOffscreenTests(int argc, char** argv, const char* Title, void (*Start)() = nullptr);

}  // namespace TestSupport
