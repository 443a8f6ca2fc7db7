// The multi-line text area and how it shows lines too long to lay out whole.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Controls.h"

class QString;
class QTextCursor;

enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// A multi-line text area. Setting the text cuts it at its first zero byte and
// turns a lone CR or LF into CR LF; reading joins the lines with CR LF. A text
// longer than MemoCapacity bytes is refused with "Text exceeds memo
// capacity" and the old text stays. Bytes that are not UTF-8 are shown
// replaced but read back as they were set, as long as nobody edits the text.
// Setting the text is one step that the user can undo.
class TMemo : public TWinControl {
public:
  static const TComponentClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  explicit TMemo(TComponent* AOwner);

  static constexpr size_t MemoCapacity = size_t(64) << 20;
  // Lines longer than LongLine characters are shown as rows of at most
  // DisplayRow characters, cut after a space near the row's end where there
  // is one: Qt lays out a line as a whole, which for the one line of an
  // encrypted text of some MiB takes seconds and GiB. This holds however the
  // line came in (set, pasted, dropped or typed). The rows are for display
  // only: the text reads, copies and undoes as one line.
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
  friend class TQtMemo;
  // Puts Text (lines broken by LF) in place of the cursor's selection, long
  // lines in rows, as one edit.
  void InsertText(QTextCursor& C, const QString& Text);
  void TrackEdit(int Position, int Removed, int Added);
  // Cuts the blocks of the last edit that have grown too long into rows.
  void Reflow();
  void MarkRows();
  bool IsRowStart(int Position) const;
  std::string ReadDocument() const;

  std::string FRawText;  // the text last set, while the user has not edited it
  // Where the rows of long lines start: the document positions of the
  // blocks that go on the line before them, in order. Blocks made by an edit
  // carry RowBlock as their user state when they are rows.
  std::vector<int> FRowStarts;
  static constexpr int RowBlock = 1;
  // The row starts at each undo level (the number of undo steps available),
  // for undo and redo, which make blocks anew without their state.
  std::map<int, std::vector<int>> FRowsAt;
  int FUndoLevel = 0;
  int FRawLevel = 0;                     // the undo level at which FRawText is shown, or -1
  bool FNewStep = false;                 // the document has just taken a new undo step
  int FReflowFrom = -1, FReflowTo = -1;  // the range of the last edit not yet reflowed
  bool FEdited = false;
  bool FSetting = false;
  TScrollStyle FScrollBars = TScrollStyle::ssNone;
  bool FWordWrap = true, FWantReturns = true;
  TPopupMenu* FPopupMenu = nullptr;
};
