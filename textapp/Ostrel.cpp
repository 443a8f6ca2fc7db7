// The program Ostrel: starts the library, opens the main window and runs
// until it has closed.
#include "platform/gui/Gui.h"
#include "cipherlib/Library.h"
#include "platform/core/Streams.h"
#include "textapp/Unit1.h"

int main() {
  IgnoreFileSizeSignal();
  LibraryStart();
  Application->Initialize();
  Application->SetTitle("Mirendo");
  Application->CreateForm(Ostrel::Form1);
  Application->Run();
  return 0;
}
