// Lets a test stand in for the user: while a TScript lives, no dialog waits
// for input. ShowModal, the question box and the file and folder choosers
// take the script's answers in order; a modal form is shown and active while
// its answer runs, so that focus and keys behave as for the user. Message
// boxes and about boxes need no answer and are only recorded. A dialog that finds no fitting answer is recorded as
// a problem and gets the answer a user closing it would give (mrCancel, No,
// nothing chosen).
//
//   TestHook::TScript Script;
//   Script.Modal(mrOk, [](TForm& F) { static_cast<TForm2&>(F).Edit1->SetText("key 1"); })
//         .Modal(mrNone, [](TForm& F) { TestHook::UserClick(*static_cast<TForm2&>(F).Button2); })
//         .Folder("/tmp/docs");
//   TestHook::UserClick(*Form1->Button1);
//   EXPECT_TRUE(Script.Problems().empty());
//   EXPECT_EQ(Script.Messages().back().Text, "Incorrect encryption key entered!");
//
// The User... functions go through Qt as real input does, so the handlers
// they start run guarded (an exception reaches the error box).
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/Dialogs.h"

class TForm;
class TButton;
class TControl;
class TMenuItem;
class TPopupMenu;

namespace TestHook {

enum class TKind { Modal, Message, Question, OpenFile, Folder, About };

struct TShown {
  TKind Kind;
  std::string Caption;  // window caption or title
  std::string Text;     // message, instruction, notice or filter
  TMsgIcon Icon = TMsgIcon::None;
  std::string Folder;  // where a folder chooser starts
};

class TScript {
public:
  TScript();
  ~TScript();
  TScript(const TScript&) = delete;
  TScript& operator=(const TScript&) = delete;

  // The next ShowModal: Fill runs with the form (it may set texts or click a
  // button); the result is the form's ModalResult when Fill set one, else Result.
  TScript& Modal(int Result, std::function<void(TForm&)> Fill = {});
  TScript& Question(bool Yes);
  // The next open-file dialog or folder chooser; an empty path cancels it.
  TScript& OpenFile(const std::string& Path);
  TScript& Folder(const std::string& Path);

  // Every dialog met, in order.
  const std::vector<TShown>& Shown() const { return FShown; }
  // The message boxes only.
  std::vector<TShown> Messages() const;
  // Answers not used yet.
  size_t Pending() const { return FAnswers.size(); }
  const std::vector<std::string>& Problems() const { return FProblems; }

  // For the window layer.
  static TScript* Current();
  int AnswerModal(TForm& Form);
  bool HasModalAnswer() const;
  bool AnswerQuestion(const std::string& Text, const std::string& Caption);
  std::optional<std::string> AnswerChooser(TKind Kind, const std::string& Caption, const std::string& Text,
                                           const std::string& StartFolder = {});
  void Record(TKind Kind, const std::string& Caption, const std::string& Text, TMsgIcon Icon);

private:
  struct TAnswer {
    TKind Kind;
    int Result = 0;
    bool Yes = false;
    std::string Path;
    std::function<void(TForm&)> Fill;
  };
  bool Take(TKind Kind, const std::string& What, TAnswer& Out);

  std::deque<TAnswer> FAnswers;
  std::vector<TShown> FShown;
  std::vector<std::string> FProblems;
  TScript* FPrevious;
};

// Input as a user gives it.
void UserClick(TButton& Button);
void UserChoose(TMenuItem& Item);
// Types Text into an edit box or file-name box after selecting what it holds.
void UserType(TControl& Box, const std::string& Text);
// Keys pressed into whatever has the focus in the form, as a user types
// without looking where the cursor is: characters, "\t" for Tab, " " for Space.
void UserKeys(TForm& Form, const std::string& Keys);
// The close box of a form's window.
void UserClose(TForm& Form);

// Pictures of the windows as the user sees them, saved as PNG files; true
// when the file was written. Path drops menus down over the form: an item of
// the menu bar, then items of the sub-menus, each opened beside the last.
bool SaveScreenshot(TForm& Form, const std::string& File, const std::vector<TMenuItem*>& Path = {});
// With a popup menu shown at (X, Y) of the form's client area.
bool SaveScreenshot(TForm& Form, const std::string& File, TPopupMenu& Menu, int X, int Y);

}  // namespace TestHook
