// Ostrel's main window: one text area whose whole text is encrypted into a
// line of base 64, and back, in two cipher stages.
#pragma once

#include <cstdint>

#include "appcommon/MainWindow.h"

namespace Ostrel {

// UseGeneralKey, GeneralKey1 (the Blowfish stage) and GeneralKey2 (the Q128
// stage); one set per process.
extern KeySettings::TKeySettings Keys;

class TForm1 : public AppCommon::TMainWindow {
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
  TMenuItem *Encrypte1 = nullptr, *Decrypte1 = nullptr, *N1 = nullptr, *N3 = nullptr;
  TPopupMenu* PopupMenu1 = nullptr;
  TMenuItem *Encrypte2 = nullptr, *Decrypte2 = nullptr, *N2 = nullptr, *ClearText1 = nullptr;

  // Published handlers (with those of TMainWindow).
  void Button1Click(TObject* Sender);
  void Button2Click(TObject* Sender);
  void ClearText1Click(TObject* Sender);
  void CipherManager2Progress(TObject* Sender, int64_t Current, int64_t Maximal);

protected:
  void BindComponents() override;
  std::unique_ptr<KeySettings::TGeneralKeysForm> NewGeneralKeysForm() override;
};

extern TForm1* Form1;

}  // namespace Ostrel
