// Ostrel's main window: one text area whose whole text is encrypted into a
// line of base 64, and back, in two cipher stages.
#pragma once

#include <cstdint>

#include "Gui.h"
#include "HCMngr.h"
#include "IniCtrl.h"
#include "KeySettings.h"

namespace Ostrel {

class TForm2;

// UseGeneralKey, GeneralKey1 (the Blowfish stage) and GeneralKey2 (the Q128
// stage); one set per process.
extern KeySettings::TKeySettings Keys;

class TForm1 : public TForm {
public:
  static const TComponentClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  explicit TForm1(TComponent* AOwner);

  TPanel* Panel1 = nullptr;
  TButton* Button2 = nullptr;
  TProgressBar* ProgressBar = nullptr;
  TButton* Button1 = nullptr;
  TMemo* Memo1 = nullptr;
  TMainMenu* MainMenu1 = nullptr;
  TMenuItem *File1 = nullptr, *Encrypte1 = nullptr, *Decrypte1 = nullptr, *N1 = nullptr, *Exit1 = nullptr;
  TMenuItem *Options1 = nullptr, *UseGeneralKeys1 = nullptr, *UseSpecialKeys1 = nullptr, *N3 = nullptr,
            *SetGeneralKeys1 = nullptr;
  TMenuItem *Help1 = nullptr, *About1 = nullptr;
  TPopupMenu* PopupMenu1 = nullptr;
  TMenuItem *Encrypte2 = nullptr, *Decrypte2 = nullptr, *N2 = nullptr, *ClearText1 = nullptr;
  TCipherManager* CipherManager1 = nullptr;
  TCipherManager* CipherManager2 = nullptr;
  TLMDIniCtrl* IniCtrl = nullptr;
  TLMDAboutDlg* AboutDlg = nullptr;

  // Published handlers.
  void FormCreate(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void Button1Click(TObject* Sender);
  void Button2Click(TObject* Sender);
  void ClearText1Click(TObject* Sender);
  void CipherManager2Progress(TObject* Sender, int64_t Current, int64_t Maximal);
  void Exit1Click(TObject* Sender);
  void About1Click(TObject* Sender);
  void UseGeneralKeys1Click(TObject* Sender);
  void SetGeneralKeys1Click(TObject* Sender);

protected:
  void BindComponents() override;

private:
  // Keys both managers for one command; false when the user cancelled, or
  // when an encryption would run with an empty key (the user has been told).
  bool PrepareKeys(TForm2& Prompt, bool Encrypt);
  // The general-keys dialog; true when the keys were saved.
  bool EditGeneralKeys();
};

extern TForm1* Form1;

}  // namespace Ostrel
