#include "textapp/Unit1.h"

#include <memory>

#include "textapp/Unit2.h"
#include "textapp/Unit3.h"

namespace Ostrel {

extern const char* const Unit1Form;  // the form data, built in

KeySettings::TKeySettings Keys;
TForm1* Form1 = nullptr;

static const TMethodList& Form1Methods() {
  static const TMethodList M = {
      MethodEntry<TNotifyEvent>("Button1Click", &TForm1::Button1Click),
      MethodEntry<TNotifyEvent>("Button2Click", &TForm1::Button2Click),
      MethodEntry<TNotifyEvent>("ClearText1Click", &TForm1::ClearText1Click),
      MethodEntry<TProgressEvent>("CipherManager2Progress", &TForm1::CipherManager2Progress),
  };
  return M;
}
const TComponentClassInfo TForm1::ClassInfo{
    {{"TForm1", &AppCommon::TMainWindow::ClassInfo}, nullptr}, nullptr, &Form1Methods};

TForm1::TForm1(TComponent* AOwner) : TMainWindow(AOwner, Keys) { LoadForm(Unit1Form); }

void TForm1::BindComponents() {
  TMainWindow::BindComponents();
  Panel1 = Field<TPanel>("Panel1");
  Button2 = Field<TButton>("Button2");
  ProgressBar = Field<TProgressBar>("ProgressBar");
  Button1 = Field<TButton>("Button1");
  Memo1 = Field<TMemo>("Memo1");
  MainMenu1 = Field<TMainMenu>("MainMenu1");
  Encrypte1 = Field<TMenuItem>("Encrypte1");
  Decrypte1 = Field<TMenuItem>("Decrypte1");
  N1 = Field<TMenuItem>("N1");
  N3 = Field<TMenuItem>("N3");
  PopupMenu1 = Field<TPopupMenu>("PopupMenu1");
  Encrypte2 = Field<TMenuItem>("Encrypte2");
  Decrypte2 = Field<TMenuItem>("Decrypte2");
  N2 = Field<TMenuItem>("N2");
  ClearText1 = Field<TMenuItem>("ClearText1");
}

std::unique_ptr<KeySettings::TGeneralKeysForm> TForm1::NewGeneralKeysForm() {
  return std::unique_ptr<KeySettings::TGeneralKeysForm>(new TForm3(this));
}

// Nothing is caught here: a failure reaches the error box before the text
// area is set, so the text stays as it was. A refusal for empty general keys
// opens their dialog; once they are saved the command goes on with them,
// over the text as it stands.
void TForm1::Button1Click(TObject*) {
  std::unique_ptr<TForm2> Form2(new TForm2(this));
  if (PrepareKeys(*Form2, true) != KeySettings::TKeysOutcome::Ready) return;
  const std::string Stage1 = CipherManager1->EncipherText(Memo1->Text());
  Memo1->SetText(CipherManager2->EncipherText(Stage1));
}

void TForm1::Button2Click(TObject*) {
  std::unique_ptr<TForm2> Form2(new TForm2(this));
  if (PrepareKeys(*Form2, false) != KeySettings::TKeysOutcome::Ready) return;
  const std::string Stage2 = CipherManager2->DecipherText(Memo1->Text());
  Memo1->SetText(CipherManager1->DecipherText(Stage2));
}

void TForm1::ClearText1Click(TObject*) { Memo1->Clear(); }

void TForm1::CipherManager2Progress(TObject*, int64_t Current, int64_t Maximal) {
  ProgressBar->SetMax(Maximal);
  ProgressBar->SetPosition(Current);
}

}  // namespace Ostrel
