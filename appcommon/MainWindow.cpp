/*
 * Implements the window part both programs share. A published method table lets handlers be found
 * by the names streamed with the form, and BindComponents fetches the child components by name.
 * Each handler forwards to a KeySettings function with this window's FKeys and IniCtrl.
 * PrepareKeys sends the stage 1 key to CipherManager1 and the stage 2 key to CipherManager2. It
 * offers the general-keys dialog when an encryption meets empty general keys.
 */
#include "appcommon/MainWindow.h"

namespace AppCommon {

// The table is a function-local static, built on first use and shared by all windows.
static const TMethodList& MainWindowMethods() {
  static const TMethodList M = {
      MethodEntry<TNotifyEvent>("FormCreate", &TMainWindow::FormCreate),
      MethodEntry<TCloseEvent>("FormClose", &TMainWindow::FormClose),
      MethodEntry<TNotifyEvent>("Exit1Click", &TMainWindow::Exit1Click),
      MethodEntry<TNotifyEvent>("About1Click", &TMainWindow::About1Click),
      MethodEntry<TNotifyEvent>("UseGeneralKeys1Click", &TMainWindow::UseGeneralKeys1Click),
      MethodEntry<TNotifyEvent>("SetGeneralKeys1Click", &TMainWindow::SetGeneralKeys1Click),
  };
  return M;
}
// The third field links the handler table, so the streamed event names resolve to these methods.
const TComponentClassInfo TMainWindow::ClassInfo{
    {{"TMainWindow", &TForm::ClassInfo}, nullptr}, nullptr, &MainWindowMethods};

void TMainWindow::BindComponents() {
  File1 = Field<TMenuItem>("File1");
  Exit1 = Field<TMenuItem>("Exit1");
  Options1 = Field<TMenuItem>("Options1");
  UseGeneralKeys1 = Field<TMenuItem>("UseGeneralKeys1");
  UseSpecialKeys1 = Field<TMenuItem>("UseSpecialKeys1");
  SetGeneralKeys1 = Field<TMenuItem>("SetGeneralKeys1");
  Help1 = Field<TMenuItem>("Help1");
  About1 = Field<TMenuItem>("About1");
  CipherManager1 = Field<TCipherManager>("CipherManager1");
  CipherManager2 = Field<TCipherManager>("CipherManager2");
  IniCtrl = Field<TLMDIniCtrl>("IniCtrl");
  AboutDlg = Field<TLMDAboutDlg>("AboutDlg");
}

void TMainWindow::FormCreate(TObject*) {
  KeySettings::ReadAtCreate(FKeys, *IniCtrl, *UseGeneralKeys1, *UseSpecialKeys1);
}

void TMainWindow::FormClose(TObject*, TCloseAction&) { KeySettings::WriteAtClose(FKeys, *IniCtrl); }

void TMainWindow::UseGeneralKeys1Click(TObject*) {
  KeySettings::ToggleKeySource(FKeys, *UseGeneralKeys1, *UseSpecialKeys1);
}

// The menu ignores the result; only PrepareKeys uses it.
void TMainWindow::SetGeneralKeys1Click(TObject*) { EditGeneralKeys(); }

bool TMainWindow::EditGeneralKeys() {
  // Each edit gets a new dialog, destroyed when the call returns.
  const std::unique_ptr<KeySettings::TGeneralKeysForm> Dialog = NewGeneralKeysForm();
  return KeySettings::EditGeneralKeys(*Dialog, FKeys, *IniCtrl);
}

void TMainWindow::Exit1Click(TObject*) { Close(); }

void TMainWindow::About1Click(TObject*) { AboutDlg->Execute(); }

KeySettings::TKeysOutcome TMainWindow::PrepareKeys(KeySettings::TKeyEntryForm& Prompt, bool Encrypt) {
  return KeySettings::PrepareKeys(
      FKeys, Prompt, Encrypt,
      [this](int Stage, const std::string& Key) { (Stage == 1 ? CipherManager1 : CipherManager2)->PrepareKey(Key); },
      [this] { return EditGeneralKeys(); });
}

}  // namespace AppCommon
