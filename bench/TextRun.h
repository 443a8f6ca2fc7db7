// Ostrel's text coding in its window: the real main window on Qt's offscreen
// platform encrypts a text of some MiB and decrypts it again, each command
// as a user gives it, with the window painted after it. Each size runs in a
// child process so that its peak memory is its own.
#pragma once

constexpr const char* TextRunChildFlag = "--text-run-child";

// The child's side: codes a text of the size its argument gives (bytes) and
// prints the seconds of each command.
int TextRunChild(int argc, char** argv);
void RegisterTextRuns();
