// The two-stage file run of the file program (Q128, then Blowfish, through
// an intermediate file), timed in a child process so that its peak memory is
// its own, beside the same two ciphers over the same bytes in memory.
#pragma once

constexpr const char* FileRunChildFlag = "--file-run-child";
// vx_brenvik_run's: "file PATH" or "folder DIR" through Brenvik's window.
constexpr const char* BrenvikRunFlag = "--run";

// The child's side: codes as told by its arguments and prints the seconds taken.
int FileRunChild(int argc, char** argv);
void RegisterFileRuns();
// Removes the data files made for the runs.
void RemoveFileRunData();
