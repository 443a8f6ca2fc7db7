// A window that uses every kind of component the programs' windows use, read
// from form data, with handlers that record what reached them.
#pragma once

#include <string>
#include <vector>

#include "platform/gui/Gui.h"
#include "platform/settings/IniCtrl.h"

class TSampleForm : public TForm {
public:
  static const TComponentClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  explicit TSampleForm(TComponent* AOwner);
  // Built from other form data of the same class.
  TSampleForm(TComponent* AOwner, std::string_view FormData);

  TMainMenu* MainMenu = nullptr;
  TMenuItem *File1 = nullptr, *Start1 = nullptr, *N1 = nullptr, *Exit1 = nullptr, *Options1 = nullptr,
            *UseGeneralKeys1 = nullptr, *Broken1 = nullptr;
  TPanel *Panel1 = nullptr, *Panel2 = nullptr;
  TBevel* Bevel1 = nullptr;
  TLabel *Label1 = nullptr, *Label2 = nullptr;
  TLMDFileOpenEdit* OpenFile = nullptr;
  TAbLED* LblEncryption = nullptr;
  TButton *Button1 = nullptr, *Button2 = nullptr;
  TEdit* Edit1 = nullptr;
  TMemo* Memo1 = nullptr;
  TPopupMenu* PopupMenu1 = nullptr;
  TProgressBar* ProgressBar1 = nullptr;
  TStatusBar* StatusBar1 = nullptr;
  TLMDBrowseDlg* BrowseDlg = nullptr;
  TLMDAboutDlg* AboutDlg = nullptr;
  TLMDIniCtrl* IniCtrl = nullptr;

  // What the handlers saw: "<handler>:<sender name>" in order.
  std::vector<std::string> Calls;

  void FormCreate(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void Button1Click(TObject* Sender);
  void BrokenClick(TObject* Sender);
  void OpenFileChange(TObject* Sender);
  void Exit1Click(TObject* Sender);

protected:
  void BindComponents() override;
};

// A key-entry dialog: an edit box, "Continue" (OK) and "Cancel" buttons.
class TKeyDialog : public TForm {
public:
  static const TComponentClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  explicit TKeyDialog(TComponent* AOwner);

  TEdit* Edit1 = nullptr;
  TButton *Button1 = nullptr, *Button2 = nullptr;

protected:
  void BindComponents() override;
};

std::string SenderName(TObject* Sender);
