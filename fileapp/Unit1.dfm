object Form1: TForm1
  Left = 0
  Top = 0
  BorderStyle = bsSingle
  BorderIcons = [biSystemMenu, biMinimize]
  Caption = 'Veltrano'
  ClientWidth = 290
  ClientHeight = 133
  AutoSize = True
  Position = poDesktopCenter
  Font.Name = 'MS Sans Serif'
  Font.Size = 8
  Menu = MainMenu
  OnCreate = FormCreate
  OnClose = FormClose
  object Panel2: TPanel
    Left = 0
    Top = 0
    Width = 290
    Height = 56
    Align = alTop
    BevelOuter = bvNone
    object Bevel1: TBevel
      Left = 0
      Top = 0
      Width = 290
      Height = 2
      Align = alTop
      Shape = bsTopLine
    end
    object Label1: TLabel
      Left = 6
      Top = 12
      Width = 54
      Height = 13
      Caption = 'Open File'
    end
    object OpenFile: TLMDFileOpenEdit
      Left = 66
      Top = 8
      Width = 218
      Height = 21
      Filter = '*.*'
      TabOrder = 0
      OnChange = OpenFileChange
    end
    object LblEncryption: TAbLED
      Left = 66
      Top = 34
      Width = 218
      Height = 17
      Caption = 'Not Working'
      Checked = False
      ColorOn = clRed
      ColorOff = clMaroon
      Flashing = False
    end
  end
  object Panel1: TPanel
    Left = 0
    Top = 56
    Width = 290
    Height = 41
    Align = alTop
    BevelOuter = bvLowered
    object Label2: TLabel
      Left = 8
      Top = 14
      Width = 160
      Height = 13
      Caption = ''
    end
    object Button1: TButton
      Left = 176
      Top = 8
      Width = 106
      Height = 25
      Anchors = [akTop, akRight]
      Caption = '&Start Encyption'
      Enabled = False
      TabOrder = 1
      OnClick = Button1Click
    end
  end
  object ProgressBar1: TProgressBar
    Left = 0
    Top = 97
    Width = 290
    Height = 17
    Align = alTop
    Min = 0
    Max = 100
    Position = 0
    ShowHint = True
  end
  object StatusBar1: TStatusBar
    Left = 0
    Top = 114
    Width = 290
    Height = 19
    Align = alBottom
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
      object SelectFiles1: TMenuItem
        Caption = 'Select &Folder'
        object SelectFile1: TMenuItem
          Caption = '&Decrypt Folder'
          OnClick = SelectFile1Click
        end
        object N3: TMenuItem
          Caption = '-'
        end
        object SelectDirectory1: TMenuItem
          Caption = '&Encrypt Folder'
          OnClick = SelectDirectory1Click
        end
      end
      object Start1: TMenuItem
        Caption = '&Start Encryption'
        Enabled = False
        OnClick = Button1Click
      end
      object N2: TMenuItem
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
        Caption = 'Use &General Keys'
        OnClick = UseGeneralKeys1Click
      end
      object UseSpecialKeys1: TMenuItem
        Caption = 'Use &Special Keys'
        Checked = True
        OnClick = UseGeneralKeys1Click
      end
      object N1: TMenuItem
        Caption = '-'
      end
      object SetGeneralKeys1: TMenuItem
        Caption = 'S&et General Keys'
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
  object CipherManager1: TCipherManager
    Cipher = 'TCipher_Q128'
    Mode = cmCTS
    OnProgress = CipherManager1Progress
  end
  object CipherManager2: TCipherManager
    Cipher = 'TCipher_Blowfish'
    Mode = cmCTS
    OnProgress = CipherManager1Progress
  end
  object IniCtrl: TLMDIniCtrl
    RegPath = '\Software\Tessaro\Brenvik'
  end
  object AboutDlg: TLMDAboutDlg
    Title = 'Veltrano'
    Notice = 'Brenvik encrypts and decrypts files and folders in two cipher stages.'
  end
  object BrowseDlg: TLMDBrowseDlg
  end
  object FindFile1: TFindFile
  end
end
