// The program Brenvik: starts the library, opens the main window and runs
// until it has closed.
#include "Gui.h"
#include "Streams.h"
#include "Unit1.h"
#include "VexelUtil.h"

int main() {
  IgnoreFileSizeSignal();
  LibraryStart();
  Application->Initialize();
  Application->SetTitle("Veltrano");
  Application->CreateForm(Brenvik::Form1);
  Application->Run();
  return 0;
}
