// Ostrel's text coding in its window: the real main window on Qt's offscreen
// platform encrypts a text of some MiB and decrypts it again, each command
// as a user gives it, with the window painted after it. The window runs in
// vx_ostrel_run, a helper program beside this one that only a build with
// the windows makes; each size runs in a process of its own, so that its
// peak memory is its own and this program links no window code.
#pragma once

constexpr const char* TextRunBytesFlag = "--bytes";

// Registers the rows when the helper program is there.
void RegisterTextRuns();
