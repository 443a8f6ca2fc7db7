/*
 * Registers the window layer's component classes with RegisterComponentClass, once per program
 * run.
 */
#include "platform/gui/Gui.h"

#include "platform/settings/IniCtrl.h"

void RegisterGuiClasses() {
  // A function-local static's initializer runs only on the first call, so later calls register
  // nothing again.
  static const bool Done = [] {
    for (const TComponentClassInfo* C :
         {&TLabel::ClassInfo, &TButton::ClassInfo, &TEdit::ClassInfo, &TMemo::ClassInfo, &TPanel::ClassInfo,
          &TBevel::ClassInfo, &TProgressBar::ClassInfo, &TStatusPanel::ClassInfo, &TStatusBar::ClassInfo,
          &TMenuItem::ClassInfo, &TMainMenu::ClassInfo, &TPopupMenu::ClassInfo, &TAbLED::ClassInfo,
          &TLMDFileOpenEdit::ClassInfo, &TLMDBrowseDlg::ClassInfo, &TLMDAboutDlg::ClassInfo, &TLMDIniCtrl::ClassInfo})
      RegisterComponentClass(C);
    return true;
  }();
  (void)Done;
}
