/*
 * Runs one benchmark command in a real window on Qt's offscreen platform, with the settings kept
 * in a temporary folder, and times commands as a user would see them end. RunInWindow prepares the
 * environment, runs the callable and turns any standard exception into a printed message and
 * status 1.
 */
#include "bench/window/WindowRun.h"

#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "platform/gui/Gui.h"
#include "cipherlib/Library.h"
#include "platform/core/Streams.h"

namespace fs = std::filesystem;

int RunInWindow(const std::function<void()>& Run) {
  std::string Home = (fs::temp_directory_path() / "vx-window-run-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in Home's own buffer, so Home then names the folder it made.
  if (!::mkdtemp(Home.data())) {
    std::printf("cannot make a folder for the settings\n");
    return 1;
  }
  ::setenv("XDG_CONFIG_HOME", (Home + "/config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (Home + "/data").c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int Status = 0;
  try {
    IgnoreFileSizeSignal();  // as the programs start
    LibraryStart();
    Application->Initialize();
    Run();
  } catch (const std::exception& E) {
    std::printf("%s\n", E.what());
    Status = 1;
  }
  // Reached after a caught exception too, so the folder goes on both outcomes.
  fs::remove_all(Home);
  return Status;
}

double Timed(TForm& Window, const std::function<void()>& Command) {
  const auto Start = std::chrono::steady_clock::now();
  Command();
  Application->ProcessMessages();
  Window.Window()->repaint();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}
