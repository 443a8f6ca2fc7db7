/*
 * Defines two test forms that build themselves from embedded form text: TSampleForm, whose event
 * properties name handler methods, and TKeyDialog, which has none. Each constructor hands its text
 * to LoadForm, and BindComponents then fills the public pointer fields by looking up components by
 * their object names. TSampleForm resolves handler names through the SampleMethods table in its
 * ClassInfo. Its handlers append "<handler>:<sender name>" to Calls, so tests can see which events
 * fired and from what.
 */
#include "tests/gui/SampleWindow.h"

namespace {
// Objects nest and close with "end", and properties read "Name = value". Each OnX value must name
// an entry in SampleMethods, and Menu and PopupMenu name other objects in the same text. Start1
// and UseGeneralKeys1 reuse Button1Click, and Button2 and Broken1 share BrokenClick.
const char* const SampleData = R"(object SampleForm: TSampleForm
  Left = 200
  Top = 100
  BorderStyle = bsSingle
  BorderIcons = [biSystemMenu, biMinimize]
  Caption = 'Veltrano'
  ClientWidth = 290
  ClientHeight = 233
  Position = poScreenCenter
  Font.Name = 'MS Sans Serif'
  Font.Size = 8
  Menu = MainMenu
  OnCreate = FormCreate
  OnClose = FormClose
  object Panel2: TPanel
    Left = 0
    Top = 0
    Width = 290
    Height = 50
    Align = alTop
    BevelOuter = bvNone
    object Bevel1: TBevel
      Left = 0
      Top = 0
      Width = 290
      Height = 2
      Shape = bsTopLine
    end
    object Label1: TLabel
      Left = 6
      Top = 10
      Width = 50
      Height = 13
      Caption = 'Open File'
    end
    object OpenFile: TLMDFileOpenEdit
      Left = 62
      Top = 6
      Width = 220
      Height = 21
      Filter = '*.*'
      TabOrder = 0
      OnChange = OpenFileChange
      Text = '/start'
    end
    object LblEncryption: TAbLED
      Left = 62
      Top = 30
      Width = 120
      Height = 17
      Caption = 'Not Working'
      ColorOn = clRed
      ColorOff = clMaroon
      Flashing = False
    end
  end
  object Panel1: TPanel
    Left = 0
    Top = 50
    Width = 290
    Height = 41
    Align = alTop
    BevelOuter = bvLowered
    object Label2: TLabel
      Left = 8
      Top = 14
      Width = 3
      Height = 13
      Caption = ''
    end
    object Button1: TButton
      Left = 180
      Top = 8
      Width = 102
      Height = 25
      Anchors = [akTop, akRight]
      Caption = '&Start Encyption'
      TabOrder = 1
      OnClick = Button1Click
    end
  end
  object Edit1: TEdit
    Left = 8
    Top = 96
    Width = 130
    Height = 21
    PasswordChar = '*'
    TabOrder = 2
  end
  object Button2: TButton
    Left = 150
    Top = 94
    Width = 130
    Height = 25
    Caption = 'Break'
    TabOrder = 3
    OnClick = BrokenClick
  end
  object Memo1: TMemo
    Left = 8
    Top = 124
    Width = 274
    Height = 56
    ScrollBars = ssVertical
    PopupMenu = PopupMenu1
    Lines = ('Memo1')
    TabOrder = 4
  end
  object ProgressBar1: TProgressBar
    Left = 0
    Top = 195
    Width = 290
    Height = 16
    Min = 0
    Max = 100
    Position = 40
    Hint = 'report.txt'
    ShowHint = True
  end
  object StatusBar1: TStatusBar
    Left = 0
    Top = 214
    Width = 290
    Height = 19
    object StatusPanel0: TStatusPanel
      Text = 'Duration'
      Width = 125
    end
    object StatusPanel1: TStatusPanel
      Alignment = taCenter
      Text = 'File(s) 0 of 0'
      Width = 50
    end
  end
  object MainMenu: TMainMenu
    object File1: TMenuItem
      Caption = '&File'
      object Start1: TMenuItem
        Caption = '&Start Encryption'
        Enabled = False
        OnClick = Button1Click
      end
      object N1: TMenuItem
        Caption = '-'
      end
      object Broken1: TMenuItem
        Caption = '&Break'
        OnClick = BrokenClick
      end
      object Exit1: TMenuItem
        Caption = 'E&xit'
        OnClick = Exit1Click
      end
    end
    object Options1: TMenuItem
      Caption = '&Options'
      object UseGeneralKeys1: TMenuItem
        Caption = 'Use &General Keys'
        Checked = True
        OnClick = Button1Click
      end
    end
  end
  object PopupMenu1: TPopupMenu
    object ClearText1: TMenuItem
      Caption = '&Clear Text'
    end
  end
  object BrowseDlg: TLMDBrowseDlg
  end
  object AboutDlg: TLMDAboutDlg
    Title = 'Veltrano'
    Notice = 'Encrypts files in two stages.'
  end
  object IniCtrl: TLMDIniCtrl
    RegPath = '\Software\Tessaro\Brenvik'
  end
end
)";

// ModalResult 1 on the Continue button is what makes ShowModal answer mrOk when it is clicked. The
// Cancel button carries 2.
const char* const KeyDialogData = R"(object KeyDialog: TKeyDialog
  BorderStyle = bsDialog
  Caption = 'Encyption Key'
  ClientWidth = 273
  ClientHeight = 66
  object Edit1: TEdit
    Left = 8
    Top = 8
    Width = 257
    Height = 21
    PasswordChar = '*'
    TabOrder = 0
  end
  object Button1: TButton
    Left = 190
    Top = 36
    Width = 75
    Height = 25
    Caption = 'C&ontinue'
    ModalResult = 1
    TabOrder = 1
  end
  object Button2: TButton
    Left = 8
    Top = 36
    Width = 75
    Height = 25
    Caption = '&Cancel'
    ModalResult = 2
    TabOrder = 2
  end
end
)";

// Built once, on the first call. Each entry ties a handler name used in SampleData to the member
// it calls and that member's event type. FormClose needs TCloseEvent for its extra close-action
// argument.
const TMethodList& SampleMethods() {
  static const TMethodList M = {
      MethodEntry<TNotifyEvent>("FormCreate", &TSampleForm::FormCreate),
      MethodEntry<TCloseEvent>("FormClose", &TSampleForm::FormClose),
      MethodEntry<TNotifyEvent>("Button1Click", &TSampleForm::Button1Click),
      MethodEntry<TNotifyEvent>("BrokenClick", &TSampleForm::BrokenClick),
      MethodEntry<TNotifyEvent>("OpenFileChange", &TSampleForm::OpenFileChange),
      MethodEntry<TNotifyEvent>("Exit1Click", &TSampleForm::Exit1Click),
  };
  return M;
}
}  // namespace

// Gives "?" for a null sender or one that is not a component, since dynamic_cast then yields null.
std::string SenderName(TObject* Sender) {
  auto* C = dynamic_cast<TComponent*>(Sender);
  return C ? C->Name() : std::string("?");
}

// Registers the class name with TForm as its parent class and SampleMethods as the table for
// resolving handler names.
const TComponentClassInfo TSampleForm::ClassInfo{
    {{"TSampleForm", &TForm::ClassInfo}, nullptr}, nullptr, &SampleMethods};

TSampleForm::TSampleForm(TComponent* AOwner) : TForm(AOwner) { LoadForm(SampleData); }
// Loads different form text into the same class, so the same handler table and fields apply.
TSampleForm::TSampleForm(TComponent* AOwner, std::string_view FormData) : TForm(AOwner) { LoadForm(FormData); }

void TSampleForm::BindComponents() {
  // Each lookup uses the object name exactly as written in the form text. A renamed object there
  // must be renamed here as well.
  MainMenu = Field<TMainMenu>("MainMenu");
  File1 = Field<TMenuItem>("File1");
  Start1 = Field<TMenuItem>("Start1");
  N1 = Field<TMenuItem>("N1");
  Exit1 = Field<TMenuItem>("Exit1");
  Broken1 = Field<TMenuItem>("Broken1");
  Options1 = Field<TMenuItem>("Options1");
  UseGeneralKeys1 = Field<TMenuItem>("UseGeneralKeys1");
  Panel1 = Field<TPanel>("Panel1");
  Panel2 = Field<TPanel>("Panel2");
  Bevel1 = Field<TBevel>("Bevel1");
  Label1 = Field<TLabel>("Label1");
  Label2 = Field<TLabel>("Label2");
  OpenFile = Field<TLMDFileOpenEdit>("OpenFile");
  LblEncryption = Field<TAbLED>("LblEncryption");
  Button1 = Field<TButton>("Button1");
  Button2 = Field<TButton>("Button2");
  Edit1 = Field<TEdit>("Edit1");
  Memo1 = Field<TMemo>("Memo1");
  PopupMenu1 = Field<TPopupMenu>("PopupMenu1");
  ProgressBar1 = Field<TProgressBar>("ProgressBar1");
  StatusBar1 = Field<TStatusBar>("StatusBar1");
  BrowseDlg = Field<TLMDBrowseDlg>("BrowseDlg");
  AboutDlg = Field<TLMDAboutDlg>("AboutDlg");
  IniCtrl = Field<TLMDIniCtrl>("IniCtrl");
}

void TSampleForm::FormCreate(TObject* Sender) {
  // The components are bound by now.
  Calls.push_back("FormCreate:" + SenderName(Sender) + (Button1 ? "" : " (unbound)"));
}
void TSampleForm::FormClose(TObject* Sender, TCloseAction&) { Calls.push_back("FormClose:" + SenderName(Sender)); }
void TSampleForm::Button1Click(TObject* Sender) { Calls.push_back("Button1Click:" + SenderName(Sender)); }
void TSampleForm::BrokenClick(TObject* Sender) {
  // The call is recorded before the throw, so a test sees that the handler ran even though it
  // failed.
  Calls.push_back("BrokenClick:" + SenderName(Sender));
  throw Exception("Input is not an valid MIME Base 64 Format.");
}
// Records the box's current text rather than the sender, so each change shows the text it
// produced.
void TSampleForm::OpenFileChange(TObject*) { Calls.push_back("OpenFileChange:" + OpenFile->Text()); }
void TSampleForm::Exit1Click(TObject*) { Close(); }

// No method table, since KeyDialogData names no handlers.
const TComponentClassInfo TKeyDialog::ClassInfo{{{"TKeyDialog", &TForm::ClassInfo}, nullptr}, nullptr, nullptr};

TKeyDialog::TKeyDialog(TComponent* AOwner) : TForm(AOwner) { LoadForm(KeyDialogData); }

void TKeyDialog::BindComponents() {
  Edit1 = Field<TEdit>("Edit1");
  Button1 = Field<TButton>("Button1");
  Button2 = Field<TButton>("Button2");
}
