object Form1: TForm1
  Left = 192
  Top = 107
  Width = 696
  Height = 480
  BorderStyle = bsSizeable
  Constraints.MinWidth = 320
  Constraints.MinHeight = 200
  Caption = 'Mirendo'
  Position = poDesigned
  Font.Name = 'MS Sans Serif'
  Font.Size = 8
  Menu = MainMenu1
  OnCreate = FormCreate
  OnClose = FormClose
  object Panel1: TPanel
    Left = 0
    Top = 416
    Width = 696
    Height = 32
    Align = alBottom
    BevelOuter = bvLowered
    object Button2: TButton
      Left = 6
      Top = 4
      Width = 75
      Height = 24
      Caption = '&Decrypte'
      TabOrder = 0
      OnClick = Button2Click
    end
    object ProgressBar: TProgressBar
      Left = 88
      Top = 8
      Width = 520
      Height = 16
      Anchors = [akLeft, akTop, akRight]
      Min = 0
      Max = 100
      Position = 0
      TabOrder = 1
    end
    object Button1: TButton
      Left = 615
      Top = 4
      Width = 75
      Height = 24
      Anchors = [akTop, akRight]
      Caption = '&Encrypte'
      TabOrder = 2
      OnClick = Button1Click
    end
  end
  object Memo1: TMemo
    Left = 0
    Top = 0
    Width = 696
    Height = 416
    Align = alClient
    ScrollBars = ssVertical
    WordWrap = True
    WantReturns = True
    PopupMenu = PopupMenu1
    TabOrder = 0
  end
  object MainMenu1: TMainMenu
    object File1: TMenuItem
      Caption = '&File'
      object Encrypte1: TMenuItem
        Caption = '&Encrypte'
        OnClick = Button1Click
      end
      object Decrypte1: TMenuItem
        Caption = '&Decrypte'
        OnClick = Button2Click
      end
      object N1: TMenuItem
        Caption = '-'
      end
      object Exit1: TMenuItem
        Caption = 'E&xit'
        OnClick = Exit1Click
      end
    end
    object Options1: TMenuItem
      Caption = '&Options'
      object UseGeneralKeys1: TMenuItem
        Caption = '&General Keys'
        Checked = True
        OnClick = UseGeneralKeys1Click
      end
      object UseSpecialKeys1: TMenuItem
        Caption = '&Special Keys'
        OnClick = UseGeneralKeys1Click
      end
      object N3: TMenuItem
        Caption = '-'
      end
      object SetGeneralKeys1: TMenuItem
        Caption = 'Set General Keys'
        OnClick = SetGeneralKeys1Click
      end
    end
    object Help1: TMenuItem
      Caption = '&Help'
      object About1: TMenuItem
        Caption = '&About'
        OnClick = About1Click
      end
    end
  end
  object PopupMenu1: TPopupMenu
    object Encrypte2: TMenuItem
      Caption = '&Encrypte'
      OnClick = Button1Click
    end
    object Decrypte2: TMenuItem
      Caption = '&Decrypte'
      OnClick = Button2Click
    end
    object N2: TMenuItem
      Caption = '-'
    end
    object ClearText1: TMenuItem
      Caption = '&Clear Text'
      OnClick = ClearText1Click
    end
  end
  object CipherManager1: TCipherManager
    Cipher = 'TCipher_Blowfish'
    Mode = cmCTS
    OnProgress = CipherManager2Progress
  end
  object CipherManager2: TCipherManager
    Cipher = 'TCipher_Q128'
    Mode = cmCTS
    OnProgress = CipherManager2Progress
  end
  object IniCtrl: TLMDIniCtrl
    RegPath = '\Software\Tessaro'
  end
  object AboutDlg: TLMDAboutDlg
    Title = 'Veltrano'
    Notice = 'Ostrel encrypts and decrypts the text of its window in two cipher stages.'
  end
end
