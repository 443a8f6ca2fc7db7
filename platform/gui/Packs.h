// Stand-ins for the component packs the programs were built with: the lamp
// with a caption, the file-name box with a browse button, the folder chooser
// and the about box.
#pragma once

#include <optional>
#include <string>

#include "platform/gui/Controls.h"

// A round lamp with its caption at the right. Checked lights it (ColorOn),
// otherwise it shows ColorOff; Flashing makes a lit lamp blink.
class TAbLED : public TControl {
public:
  static const TComponentClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  explicit TAbLED(TComponent* AOwner);

  bool Checked() const { return FChecked; }
  void SetChecked(bool V);
  TColor ColorOn() const { return FColorOn; }
  void SetColorOn(TColor C);
  TColor ColorOff() const { return FColorOff; }
  void SetColorOff(TColor C);
  bool Flashing() const { return FFlashing; }
  void SetFlashing(bool V);
  // The colour the lamp shows now.
  TColor ShownColor() const;

protected:
  void CaptionChanged() override;

private:
  bool FChecked = false, FFlashing = false, FBlinkDark = false;
  TColor FColorOn = TColor::clRed, FColorOff = TColor::clMaroon;
};

// An edit box with a browse button that opens the open-file dialog. The
// chosen name goes into the box and runs OnChange, as typing does.
class TLMDFileOpenEdit : public TWinControl {
public:
  static const TComponentClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  explicit TLMDFileOpenEdit(TComponent* AOwner);

  std::string Text() const;
  void SetText(const std::string& V);
  const std::string& Filter() const { return FFilter; }
  void SetFilter(const std::string& V) { FFilter = V; }
  // What the browse button does.
  void Browse();

  TNotifyEvent OnChange;

private:
  void Change();
  void LayOut();
  std::string FFilter, FRawText, FShownText;
};

// The folder chooser: Title over the window, Instruction above the tree.
class TLMDBrowseDlg : public TComponent {
public:
  static const TComponentClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  explicit TLMDBrowseDlg(TComponent* AOwner) : TComponent(AOwner) {}

  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& V) { FTitle = V; }
  const std::string& Instruction() const { return FInstruction; }
  void SetInstruction(const std::string& V) { FInstruction = V; }

  // True when a folder was chosen; SelectedFolder then holds its path.
  bool Execute();
  const std::string& SelectedFolder() const { return FSelected; }

private:
  std::string FTitle, FInstruction, FSelected;
};

// The standard about box: Title, the program's icon and the Notice line.
class TLMDAboutDlg : public TComponent {
public:
  static const TComponentClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  explicit TLMDAboutDlg(TComponent* AOwner) : TComponent(AOwner) {}

  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& V) { FTitle = V; }
  const std::string& Notice() const { return FNotice; }
  void SetNotice(const std::string& V) { FNotice = V; }
  void Execute();

private:
  std::string FTitle, FNotice;
};
