// The multi-line text area and how it shows lines too long to lay out whole.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Controls.h"

enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// A multi-line text area. Setting the text cuts it at its first zero byte and
// turns a lone CR or LF into CR LF; reading joins the lines with CR LF. A text
// longer than MemoCapacity bytes is refused with "Text exceeds memo
// capacity" and the old text stays. Bytes that are not UTF-8 are shown
// replaced but read back as they were set, as long as nobody edits the text.
class TMemo : public TWinControl {
public:
  static const TComponentClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  explicit TMemo(TComponent* AOwner);

  static constexpr size_t MemoCapacity = size_t(64) << 20;
  // Lines longer than this wrap at any character, not only between words,
  // and are shown as rows of at most DisplayRow characters: Qt lays out a
  // line as a whole, which for the one line of an encrypted text of some
  // MiB takes seconds and GiB. The rows are for display only: the text
  // reads back as one line, also after the user has edited it.
  static constexpr size_t LongLine = 2000;
  static constexpr size_t DisplayRow = 1024;
  // The text as the control would hold it; raises for a text it cannot hold.
  static std::string NormalizeText(const std::string& Text);

  std::string Text() const;
  void SetText(std::string V);
  std::vector<std::string> Lines() const;
  void SetLines(const std::vector<std::string>& V);
  void Clear() { SetText(std::string()); }

  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle S);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool V);
  bool WantReturns() const { return FWantReturns; }
  void SetWantReturns(bool V);
  TPopupMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* M);
  void Notification(TComponent* C, TOperation Operation) override;

  TNotifyEvent OnChange;

private:
  // Shows Text as it is held; long lines go to the box as rows.
  void ShowText(const std::string& Text);
  void TrackEdit(int Position, int Removed, int Added);
  void MarkRows();
  std::string ReadDocument() const;

  std::string FRawText;  // the text last set, while the user has not edited it
  // Where the rows of long lines start: the document positions of the
  // blocks that go on the line before them, in order.
  std::vector<int> FRowStarts;
  static constexpr int RowBlock = 1;  // the user state of their blocks
  // The row starts as they were before each undo step that took some away,
  // by the number of undo steps that step made available.
  std::map<int, std::vector<int>> FRowsBefore;
  int FUndoLevel = 0;
  bool FEdited = false;
  bool FSetting = false;
  TScrollStyle FScrollBars = TScrollStyle::ssNone;
  bool FWordWrap = true, FWantReturns = true;
  TPopupMenu* FPopupMenu = nullptr;
};
