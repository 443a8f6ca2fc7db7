object Form2: TForm2
  Left = 410
  Top = 300
  BorderStyle = bsDialog
  BorderIcons = [biSystemMenu]
  Caption = 'Encyption Key'
  ClientWidth = 273
  ClientHeight = 66
  AutoSize = True
  Position = poDesigned
  Font.Name = 'MS Sans Serif'
  Font.Size = 8
  object Label1: TLabel
    Left = 6
    Top = 3
    Width = 90
    Height = 13
    Caption = 'Encryption Key'
  end
  object Edit1: TEdit
    Left = 6
    Top = 17
    Width = 261
    Height = 21
    PasswordChar = '*'
    TabOrder = 0
  end
  object Button1: TButton
    Left = 192
    Top = 40
    Width = 75
    Height = 24
    Caption = 'C&ontinue'
    ModalResult = 1
    TabOrder = 1
  end
  object Button2: TButton
    Left = 6
    Top = 40
    Width = 75
    Height = 24
    Caption = '&Cancel'
    ModalResult = 2
    TabOrder = 2
  end
end
