// The multi-line text area and how it shows lines too long to lay out whole.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/gui/Controls.h"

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
  // No block holds more than LongLine characters: Qt lays out a line as a
  // whole, which for the one line of an encrypted text of some MiB takes
  // seconds and GiB. A longer line is cut into rows of up to DisplayRow
  // characters, after a space in the row's last quarter where there is one
  // (a last row shorter than MinRow goes on the one before), however it
  // came in (set, pasted, dropped or typed). An edit lets a row
  // grow up to LongLine before it is cut again, so that typing into a full
  // row neither cuts it at every key nor moves the rows after it; and a row
  // that its line goes on after keeps at least MinRow characters. The rows
  // are for display only: the text reads, copies, moves by words and undoes
  // as one line.
  static constexpr size_t LongLine = 2000;
  static constexpr size_t DisplayRow = 1024;
  static constexpr size_t MinRow = DisplayRow * 3 / 4;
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
  // Mends the rows of the edits made since the last mending.
  void Reflow();
  void Mend(int From, int To);
  void KeepRowState(int Position);
  void MarkRows();
  bool IsRowStart(int Position) const;
  std::string ReadDocument() const;

  std::string FRawText;  // the text last set, while the user has not edited it
  // Where the rows of long lines start: the document positions of the
  // blocks that go on the line before them, in order. Those blocks carry
  // RowBlock as their user state; Qt drops it on undo and redo, and a join
  // of two blocks takes the second's, so it is set again after each.
  std::vector<int> FRowStarts;
  static constexpr int RowBlock = 1;
  // The row starts at each undo level (the number of undo steps available),
  // for undo and redo, which make blocks anew without their state.
  std::map<int, std::vector<int>> FRowsAt;
  int FUndoLevel = 0;
  int FRawLevel = 0;                     // the undo level at which FRawText is shown, or -1
  bool FNewStep = false;                 // the document has just taken a new undo step
  int FReflowFrom = -1, FReflowTo = -1;  // the range of the last edit not yet reflowed
  bool FMending = false;                 // an edit that mends its rows itself is going on
  // The typing or deleting run the last undo step holds: its kind, the undo
  // level after it and where its cursor ended; Kind 0 when there is none.
  struct TRun {
    int Kind = 0, Level = -1, End = -1;
  } FRun;
  bool FEdited = false;
  bool FSetting = false;
  TScrollStyle FScrollBars = TScrollStyle::ssNone;
  bool FWordWrap = true, FWantReturns = true;
  TPopupMenu* FPopupMenu = nullptr;
};
