#include "Unit1.h"

#include <memory>

#include "Unit2.h"
#include "Unit3.h"

namespace Ostrel {

extern const char* const Unit1Form;  // the form data, built in

KeySettings::TKeySettings Keys;
TForm1* Form1 = nullptr;

static const TMethodList& Form1Methods() {
  static const TMethodList M = {
      MethodEntry<TNotifyEvent>("FormCreate", &TForm1::FormCreate),
      MethodEntry<TCloseEvent>("FormClose", &TForm1::FormClose),
      MethodEntry<TNotifyEvent>("Button1Click", &TForm1::Button1Click),
      MethodEntry<TNotifyEvent>("Button2Click", &TForm1::Button2Click),
      MethodEntry<TNotifyEvent>("ClearText1Click", &TForm1::ClearText1Click),
      MethodEntry<TProgressEvent>("CipherManager2Progress", &TForm1::CipherManager2Progress),
      MethodEntry<TNotifyEvent>("Exit1Click", &TForm1::Exit1Click),
      MethodEntry<TNotifyEvent>("About1Click", &TForm1::About1Click),
      MethodEntry<TNotifyEvent>("UseGeneralKeys1Click", &TForm1::UseGeneralKeys1Click),
      MethodEntry<TNotifyEvent>("SetGeneralKeys1Click", &TForm1::SetGeneralKeys1Click),
  };
  return M;
}
const TComponentClassInfo TForm1::ClassInfo{{{"TForm1", &TForm::ClassInfo}, nullptr}, nullptr, &Form1Methods};

TForm1::TForm1(TComponent* AOwner) : TForm(AOwner) { LoadForm(Unit1Form); }

void TForm1::BindComponents() {
  Panel1 = Field<TPanel>("Panel1");
  Button2 = Field<TButton>("Button2");
  ProgressBar = Field<TProgressBar>("ProgressBar");
  Button1 = Field<TButton>("Button1");
  Memo1 = Field<TMemo>("Memo1");
  MainMenu1 = Field<TMainMenu>("MainMenu1");
  File1 = Field<TMenuItem>("File1");
  Encrypte1 = Field<TMenuItem>("Encrypte1");
  Decrypte1 = Field<TMenuItem>("Decrypte1");
  N1 = Field<TMenuItem>("N1");
  Exit1 = Field<TMenuItem>("Exit1");
  Options1 = Field<TMenuItem>("Options1");
  UseGeneralKeys1 = Field<TMenuItem>("UseGeneralKeys1");
  UseSpecialKeys1 = Field<TMenuItem>("UseSpecialKeys1");
  N3 = Field<TMenuItem>("N3");
  SetGeneralKeys1 = Field<TMenuItem>("SetGeneralKeys1");
  Help1 = Field<TMenuItem>("Help1");
  About1 = Field<TMenuItem>("About1");
  PopupMenu1 = Field<TPopupMenu>("PopupMenu1");
  Encrypte2 = Field<TMenuItem>("Encrypte2");
  Decrypte2 = Field<TMenuItem>("Decrypte2");
  N2 = Field<TMenuItem>("N2");
  ClearText1 = Field<TMenuItem>("ClearText1");
  CipherManager1 = Field<TCipherManager>("CipherManager1");
  CipherManager2 = Field<TCipherManager>("CipherManager2");
  IniCtrl = Field<TLMDIniCtrl>("IniCtrl");
  AboutDlg = Field<TLMDAboutDlg>("AboutDlg");
}

void TForm1::FormCreate(TObject*) { KeySettings::ReadAtCreate(Keys, *IniCtrl, *UseGeneralKeys1, *UseSpecialKeys1); }

void TForm1::FormClose(TObject*, TCloseAction&) { KeySettings::WriteAtClose(Keys, *IniCtrl); }

void TForm1::UseGeneralKeys1Click(TObject*) { KeySettings::ToggleKeySource(Keys, *UseGeneralKeys1, *UseSpecialKeys1); }

void TForm1::SetGeneralKeys1Click(TObject*) { EditGeneralKeys(); }

bool TForm1::EditGeneralKeys() {
  std::unique_ptr<TForm3> Form3(new TForm3(this));
  return KeySettings::EditGeneralKeys(*Form3, Keys, *IniCtrl);
}

// A refusal for empty general keys opens their dialog; once they are saved
// the command goes on with them, over the text as it stands.
bool TForm1::PrepareKeys(TForm2& Prompt, bool Encrypt) {
  return KeySettings::PrepareKeys(
             Keys, Prompt, Encrypt,
             [this](int Stage, const std::string& Key) {
               (Stage == 1 ? CipherManager1 : CipherManager2)->PrepareKey(Key);
             },
             [this] { return EditGeneralKeys(); }) == KeySettings::TKeysOutcome::Ready;
}

// Nothing is caught here: a failure reaches the error box before the text
// area is set, so the text stays as it was.
void TForm1::Button1Click(TObject*) {
  std::unique_ptr<TForm2> Form2(new TForm2(this));
  if (!PrepareKeys(*Form2, true)) return;
  const std::string Stage1 = CipherManager1->EncipherText(Memo1->Text());
  Memo1->SetText(CipherManager2->EncipherText(Stage1));
}

void TForm1::Button2Click(TObject*) {
  std::unique_ptr<TForm2> Form2(new TForm2(this));
  if (!PrepareKeys(*Form2, false)) return;
  const std::string Stage2 = CipherManager2->DecipherText(Memo1->Text());
  Memo1->SetText(CipherManager1->DecipherText(Stage2));
}

void TForm1::ClearText1Click(TObject*) { Memo1->Clear(); }

void TForm1::CipherManager2Progress(TObject*, int64_t Current, int64_t Maximal) {
  ProgressBar->SetMax(Maximal);
  ProgressBar->SetPosition(Current);
}

void TForm1::Exit1Click(TObject*) { Close(); }

void TForm1::About1Click(TObject*) { AboutDlg->Execute(); }

}  // namespace Ostrel
