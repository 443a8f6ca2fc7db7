object Form3: TForm3
  Left = 420
  Top = 290
  BorderStyle = bsDialog
  BorderIcons = [biSystemMenu]
  Caption = 'VEQ : Options'
  ClientWidth = 251
  ClientHeight = 105
  AutoSize = True
  Position = poDesigned
  Font.Name = 'MS Sans Serif'
  Font.Size = 8
  object Label1: TLabel
    Left = 6
    Top = 3
    Width = 90
    Height = 13
    Caption = 'General Key 1'
  end
  object EdtKey1: TEdit
    Left = 6
    Top = 17
    Width = 239
    Height = 21
    PasswordChar = '*'
    TabOrder = 0
  end
  object Label2: TLabel
    Left = 6
    Top = 41
    Width = 90
    Height = 13
    Caption = 'General Key 2'
  end
  object EdtKey2: TEdit
    Left = 6
    Top = 55
    Width = 239
    Height = 21
    PasswordChar = '*'
    TabOrder = 1
  end
  object BtnSave: TButton
    Left = 170
    Top = 79
    Width = 75
    Height = 24
    Caption = '&Save'
    ModalResult = 1
    TabOrder = 2
  end
  object BtnCancel: TButton
    Left = 6
    Top = 79
    Width = 75
    Height = 24
    Caption = '&Cancel'
    ModalResult = 2
    TabOrder = 3
  end
end
