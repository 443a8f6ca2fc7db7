// What both programs' main windows share: the two cipher managers, the
// settings component and the key settings it keeps, the key-source items,
// the general-keys dialog, the about box and E&xit. Each program's TForm1
// derives from it with its own key settings and general-keys dialog.
#pragma once

#include <memory>

#include "platform/gui/Gui.h"
#include "cipherlib/HCMngr.h"
#include "platform/settings/IniCtrl.h"
#include "appcommon/KeySettings.h"

namespace AppCommon {

class TMainWindow : public TForm {
public:
  static const TComponentClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }

  TMenuItem *File1 = nullptr, *Exit1 = nullptr;
  TMenuItem *Options1 = nullptr, *UseGeneralKeys1 = nullptr, *UseSpecialKeys1 = nullptr, *SetGeneralKeys1 = nullptr;
  TMenuItem *Help1 = nullptr, *About1 = nullptr;
  TCipherManager* CipherManager1 = nullptr;
  TCipherManager* CipherManager2 = nullptr;
  TLMDIniCtrl* IniCtrl = nullptr;
  TLMDAboutDlg* AboutDlg = nullptr;

  // Published handlers. FormCreate reads the settings and sets the
  // key-source check marks; FormClose writes the settings.
  void FormCreate(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void Exit1Click(TObject* Sender);
  void About1Click(TObject* Sender);
  void UseGeneralKeys1Click(TObject* Sender);
  void SetGeneralKeys1Click(TObject* Sender);

protected:
  TMainWindow(TComponent* AOwner, KeySettings::TKeySettings& Keys) : TForm(AOwner), FKeys(Keys) {}
  void BindComponents() override;

  // Keys the two managers for one command. Empty general keys for an
  // encryption open their dialog, and once they are saved the command goes
  // on with them.
  KeySettings::TKeysOutcome PrepareKeys(KeySettings::TKeyEntryForm& Prompt, bool Encrypt);
  // The general-keys dialog; true when the keys were saved.
  bool EditGeneralKeys();
  // The program's general-keys dialog, owned by this window.
  virtual std::unique_ptr<KeySettings::TGeneralKeysForm> NewGeneralKeysForm() = 0;

private:
  KeySettings::TKeySettings& FKeys;
};

}  // namespace AppCommon
