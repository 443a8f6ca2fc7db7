object Form2: TForm2
  Left = 320
  Top = 240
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
    Left = 8
    Top = 4
    Width = 100
    Height = 13
    Caption = 'Encryption Key'
  end
  object Edit1: TEdit
    Left = 8
    Top = 18
    Width = 257
    Height = 21
    PasswordChar = '*'
    TabOrder = 0
  end
  object Button1: TButton
    Left = 190
    Top = 41
    Width = 75
    Height = 23
    Caption = 'C&ontinue'
    ModalResult = 1
    TabOrder = 1
  end
  object Button2: TButton
    Left = 8
    Top = 41
    Width = 75
    Height = 23
    Caption = '&Cancel'
    ModalResult = 2
    TabOrder = 2
  end
end
