object Form3: TForm3
  Left = 330
  Top = 230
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
    Left = 8
    Top = 4
    Width = 100
    Height = 13
    Caption = 'General Key 1'
  end
  object EdtKey1: TEdit
    Left = 8
    Top = 18
    Width = 235
    Height = 21
    PasswordChar = '*'
    TabOrder = 0
  end
  object Label2: TLabel
    Left = 8
    Top = 42
    Width = 100
    Height = 13
    Caption = 'General Key 2'
  end
  object EdtKey2: TEdit
    Left = 8
    Top = 56
    Width = 235
    Height = 21
    PasswordChar = '*'
    TabOrder = 1
  end
  object BtnSave: TButton
    Left = 168
    Top = 80
    Width = 75
    Height = 23
    Caption = '&Save'
    ModalResult = 1
    TabOrder = 2
  end
  object BtnCancel: TButton
    Left = 8
    Top = 80
    Width = 75
    Height = 23
    Caption = '&Cancel'
    ModalResult = 2
    TabOrder = 3
  end
end
