// The window layer in one include: forms and the application object
// (Forms.h, which shows how a form class is declared), the controls, menus,
// standard dialogs and the pack components. Tests add TestHook.h.
//
// A program:
//
//   int main() {
//     Application->Initialize();
//     Application->SetTitle("Veltrano");
//     Application->CreateForm(Form1);   // the first form is the main form
//     Application->Run();               // until the main form has closed
//   }
#pragma once

#include "platform/gui/Controls.h"
#include "platform/gui/Memo.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/Packs.h"

// Registers every class of the layer for form data; safe to call again.
// Making any control or form does it too.
void RegisterGuiClasses();
