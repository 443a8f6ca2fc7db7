// What the benchmark's window helpers share: a run of a program's real main
// window on Qt's offscreen platform, with the window's settings in a folder
// of the run's own, never the user's.
#pragma once

#include <chrono>
#include <functional>

// Starts the library and the application object, calls Run and answers the
// program's exit status; a failure's message is printed for the benchmark.
int RunInWindow(const std::function<void()>& Run);

// The seconds Command takes, with the window's messages processed and the
// window painted after it, as a user would see it end.
double Timed(class TForm& Window, const std::function<void()>& Command);
