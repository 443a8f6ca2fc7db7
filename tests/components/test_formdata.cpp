/*
 * Checks the component ownership rules and the text form-data reader and writer, using the TRoot
 * and TItem sample classes. The first tests build components by hand to check how an owner frees
 * what it owns, keeps names unique, and tells linked components when one is freed or given up. The
 * later tests read Sample into a root, write it back and read that again. They then check the
 * exact error messages, the refusal of deep nesting and byte-exact quoting. Each test starts with
 * an empty Log, where the sample classes leave their "free" and "loaded" entries.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/FormData.h"
#include "tests/support/SampleForm.h"

namespace {

using namespace SampleForm;

// Holds one of each property kind the reader handles. Caption is built from quoted parts and
// #13#10 codes and contains a doubled quote. Buddy names Button before Button's own object line,
// OnClick gives the handler in lowercase, and Font.Name and Font.Size reach a nested record.
// Button sits inside Panel but, as the read test shows, is owned by the root.
const char* const Sample = R"(object Form1: TRoot
  Caption = 'It''s '#13#10'here'
  object Panel: TItem
    Width = 290
    Align = alTop
    Buddy = Button
    object Button: TItem
      Caption = 'Start'
      Enabled = False
      Anchors = [akLeft, akBottom]
      Lines = ('one' '' 'th''ree')
      OnClick = buttonclick
      Font.Name = 'MS Sans Serif'
      Font.Size = 10
      Hidden = 'kept'
    end
  end
  object Lone: TItem
    Width = -7
  end
end
)";

// Casts without a check, so it relies on every named component in Sample being a TItem; callers
// assert that the result is non-null before they use it.
TItem* Item(TComponent& Root, const char* Name) { return static_cast<TItem*>(Root.FindComponent(Name)); }

class FormDataTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Stops the test before any component is made when the support flag is false; Log is then
    // emptied so each test compares only its own entries.
    ASSERT_TRUE(Registered);
    Log.clear();
  }
};

TEST_F(FormDataTest, OwnerFreesWhatItOwnsLastFirst) {
  // Root is made on the heap so that its deletion, and the frees it causes, can be logged and
  // compared.
  auto* Root = new TRoot;
  auto* A = new TItem(Root);
  A->SetName("A");
  auto* B = new TItem(Root);
  B->SetName("B");
  auto* C = new TItem(Root);
  C->SetName("C");
  EXPECT_EQ(Root->ComponentCount(), 3);
  // Components(i) follows creation order, and FindComponent ignores case, so "b" finds B.
  EXPECT_EQ(Root->Components(1), B);
  EXPECT_EQ(Root->FindComponent("b"), B);
  delete B;  // leaves its owner
  // Once B has removed itself, C moves down to index 1, so the list has no gaps.
  EXPECT_EQ(Root->ComponentCount(), 2);
  EXPECT_EQ(Root->Components(1), C);
  Log.clear();
  // Only the frees done by the owner are compared: C is freed first, then A, and B is not freed a
  // second time.
  delete Root;
  EXPECT_EQ(Log, (std::vector<std::string>{"free C", "free A"}));
}

TEST_F(FormDataTest, NamesAreIdentifiersUniqueInTheOwner) {
  TRoot Root;
  auto* A = new TItem(&Root);
  A->SetName("Edit1");
  auto* B = new TItem(&Root);
  // Clashes with Edit1 although the case differs; a refused SetName keeps the old empty name, as
  // the check below shows.
  EXPECT_THROW(B->SetName("EDIT1"), EComponentError);
  // A name must be an identifier, so it may not start with a digit or contain a space.
  EXPECT_THROW(B->SetName("1Edit"), EComponentError);
  EXPECT_THROW(B->SetName("Ed it"), EComponentError);
  EXPECT_EQ(B->Name(), "");
  B->SetName("Edit2");
  EXPECT_EQ(B->Name(), "Edit2");
  // Owner and owned never share a name, so a reference by name is never ambiguous.
  Root.SetName("Form1");
  EXPECT_THROW(B->SetName("form1"), EComponentError);
  // The check works in both directions: the owner cannot take a name that one of its components
  // holds.
  EXPECT_THROW(Root.SetName("EDIT2"), EComponentError);
  EXPECT_EQ(Root.Name(), "Form1");
  A->SetName("");  // an empty name never clashes
  B->SetName("");
  // Clearing names neither removes nor frees any component.
  EXPECT_EQ(Root.ComponentCount(), 2);
}

TEST_F(FormDataTest, FreeNotificationReachesComponentsOfOtherOwners) {
  TRoot Left, Right;
  auto* Watcher = new TItem(&Left);
  auto* Target = new TItem(&Right);
  // Target has a different owner, so only the free notification that SetBuddy registers can clear
  // Buddy when Target goes.
  Watcher->SetBuddy(Target);
  delete Target;
  EXPECT_EQ(Watcher->Buddy, nullptr);
  // The watcher going first must unlink itself from the target's list as well.
  auto* Target2 = new TItem(&Right);
  Watcher->SetBuddy(Target2);
  delete Watcher;
  delete Target2;  // would touch the freed watcher if the link stayed
  SUCCEED();
}

TEST_F(FormDataTest, SiblingsHearRemovalWhenTheOwnerFreesThem) {
  auto* Root = new TRoot;
  auto* First = new TItem(Root);
  auto* Second = new TItem(Root);
  First->Buddy = Second;  // no free notification: the owner's broadcast must do
  delete Second;
  EXPECT_EQ(First->Buddy, nullptr);
  First->Buddy = First;
  auto* Third = new TItem(Root);
  // Third is also removed from the owner's list, which leaves only First counted.
  Root->RemoveComponent(Third);  // given up, not freed: siblings hear it too
  EXPECT_EQ(Third->Owner(), nullptr);
  EXPECT_EQ(Root->ComponentCount(), 1);
  // Third has no owner now, so it is deleted by hand; deleting Root afterwards frees only First.
  delete Third;
  delete Root;
}

TEST_F(FormDataTest, ReadSetsEveryKindOfProperty) {
  TRoot Root;
  ReadFormData(Root, Sample);
  EXPECT_EQ(Root.Name(), "Form1");
  EXPECT_EQ(Root.Caption, "It's \r\nhere");
  // Three components, not two: nesting in the text sets Parent, while the root owns every
  // component.
  ASSERT_EQ(Root.ComponentCount(), 3);
  TItem* Panel = Item(Root, "Panel");
  TItem* Button = Item(Root, "Button");
  TItem* Lone = Item(Root, "Lone");
  ASSERT_TRUE(Panel && Button && Lone);
  EXPECT_EQ(Button->Owner(), &Root);
  EXPECT_EQ(Panel->Parent, &Root);
  EXPECT_EQ(Button->Parent, Panel);
  EXPECT_EQ(Panel->Width, 290);
  EXPECT_EQ(Panel->Align, alTop);
  EXPECT_EQ(Panel->Buddy, Button);  // named before it was created
  EXPECT_EQ(Button->Caption, "Start");
  EXPECT_FALSE(Button->Enabled);
  EXPECT_EQ(Button->Anchors, 0b1001);
  EXPECT_EQ(Button->Lines, (std::vector<std::string>{"one", "", "th'ree"}));
  EXPECT_EQ(Button->Font.Name, "MS Sans Serif");
  EXPECT_EQ(Button->Font.Size, 10);
  // Hidden is the form-data name under which the Secret field is read.
  EXPECT_EQ(Button->Secret, "kept");
  EXPECT_EQ(Lone->Width, -7);
  ASSERT_TRUE(Button->OnClick);
  EXPECT_EQ(Button->EventHandlerName("OnClick"), "ButtonClick");  // the handler's own spelling
  // The bound event calls the root's handler, which records its sender in Clicks.
  Button->OnClick(Button);
  EXPECT_EQ(Root.Clicks, (std::vector<TObject*>{Button}));
  // One loaded entry per created component, in creation order.
  EXPECT_EQ(Log, (std::vector<std::string>{"loaded Panel", "loaded Button", "loaded Lone"}));
  EXPECT_FALSE(Button->Loading());
}

TEST_F(FormDataTest, WrittenFormDataReadsBackToTheSameComponents) {
  TRoot First;
  ReadFormData(First, Sample);
  std::string Text = WriteFormData(First);
  TRoot Second;
  // Reading the written text and writing again must give the same bytes, so written output is
  // stable under a second round trip.
  ReadFormData(Second, Text);
  EXPECT_EQ(WriteFormData(Second), Text);

  ASSERT_EQ(Second.ComponentCount(), First.ComponentCount());
  for (int I = 0; I < First.ComponentCount(); ++I) {
    auto* A = static_cast<TItem*>(First.Components(I));
    auto* B = static_cast<TItem*>(Second.Components(I));
    EXPECT_EQ(A->Name(), B->Name());
    EXPECT_EQ(A->Caption, B->Caption);
    EXPECT_EQ(A->Width, B->Width);
    EXPECT_EQ(A->Enabled, B->Enabled);
    EXPECT_EQ(A->Align, B->Align);
    EXPECT_EQ(A->Anchors, B->Anchors);
    EXPECT_EQ(A->Lines, B->Lines);
    EXPECT_EQ(A->Font.Name, B->Font.Name);
    EXPECT_EQ(A->Font.Size, B->Font.Size);
    EXPECT_EQ(A->Secret, B->Secret);
    // References are compared through the names they point at, because the two reads make distinct
    // objects.
    EXPECT_EQ(A->Buddy ? A->Buddy->Name() : "", B->Buddy ? B->Buddy->Name() : "");
    EXPECT_EQ(A->Parent ? A->Parent->Name() : "", B->Parent ? B->Parent->Name() : "");
    EXPECT_EQ(static_cast<bool>(A->OnClick), static_cast<bool>(B->OnClick));
  }
  EXPECT_EQ(Second.Caption, First.Caption);
  // Defaults, unstored and unset values are left out; the rest is written.
  EXPECT_EQ(Text.find("Summary"), std::string::npos);
  // find and rfind give the same position, so Hidden occurs no more than once.
  EXPECT_EQ(Text.find("Hidden"), Text.rfind("Hidden"));
  EXPECT_NE(Text.find("    Buddy = Button\n"), std::string::npos);
  // Nesting adds two spaces per level, and the handler is written in its own spelling,
  // ButtonClick, not as it was read.
  EXPECT_NE(Text.find("      OnClick = ButtonClick\n"), std::string::npos);
  EXPECT_NE(Text.find("      Font.Size = 10\n"), std::string::npos);
  // The root caption is rebuilt in the same quoted form, with #13#10 between the quoted parts.
  EXPECT_NE(Text.find("  Caption = 'It''s '#13#10'here'\n"), std::string::npos);
}

TEST_F(FormDataTest, BadFormDataNamesTheLineAndTheProblem) {
  struct Case {
    const char* Text;
    const char* Message;
  };
  const Case Cases[] = {
      {"object F: TRoot\n  object X: TNoSuch\n  end\nend", "line 2: unknown class TNoSuch"},
      {"object F: TRoot\n  Colour = 'red'\nend", "line 2: unknown property Colour of TRoot"},
      {"object F: TRoot\n object X: TItem\n  Font.Colour = 1\n end\nend",
       "line 3: unknown property Font.Colour of TItem"},
      {"object F: TRoot\n  object X: TItem\n  Width = 1\nend", "line 4: missing 'end' of object F begun on line 1"},
      {"object F: TRoot\nend\nend\n", "line 3: 'end' without an open object"},
      {"object F: TRoot\n object X: TItem\n  Align = alLeft\n end\nend", "line 3: alLeft is not a value of Align"},
      {"object F: TRoot\n object X: TItem\n  Enabled = Yes\n end\nend", "line 3: Enabled needs True or False"},
      {"object F: TRoot\n object X: TItem\n  Width = 'wide'\n end\nend", "line 3: Width needs a number"},
      {"object F: TRoot\n object X: TItem\n  Width = 4294967296\n end\nend",
       "line 3: bad value for Width: value out of range"},
      {"object F: TRoot\n object X: TItem\n  Width = 99999999999999999999\n end\nend", "line 3: number out of range"},
      {"object F: TRoot\n  Caption = 'open\nend", "line 2: unterminated text"},
      {"object F: TRoot\n object X: TItem\n  Anchors = [akLeft akTop]\n end\nend", "line 3: ',' expected"},
      {"object F: TRoot\n object X: TItem\n  OnClick = NoHandler\n end\nend",
       "line 3: unknown handler NoHandler for OnClick"},
      {"object F: TRoot\n object X: TItem\n  OnClick = Progress\n end\nend",
       "line 3: bad value for OnClick: handler Progress does not fit event OnClick"},
      {"object F: TRoot\n object X: TItem\n  Buddy = Nobody\n end\nend", "line 3: unknown component Nobody"},
      {"object F: TRoot\n object X: TItem\n  Buddy = F\n end\nend", "line 3: F is not a TItem"},
      {"object F: TRoot\n object X: TItem\n end\n object x: TItem\n end\nend",
       "line 4: A component named x already exists"},
      {"object F: TItem\nend", "line 1: form data of TItem given to TRoot"},
      {"object F: TRoot\n object X: TItem\n  Hidden = 3\n end\nend", "line 3: Hidden needs a text"},
      {"object F: TRoot\n object X: TItem\n  Font = 3\n end\nend", "line 3: Font takes no value of its own"},
      {"object F: TRoot\n  Caption = \n", "line 3: value expected"},
      {"", "line 1: no object in form data"},
      {"object F: TRoot\n  Caption = 'a' @\nend", "line 2: unexpected character '@'"},
  };
  for (const Case& C : Cases) {
    TRoot Root;
    Log.clear();
    try {
      // Each case must throw EFormDataError; any other exception leaves the loop and fails the
      // test.
      ReadFormData(Root, C.Text);
      ADD_FAILURE() << "no error for: " << C.Text;
    } catch (const EFormDataError& E) {
      EXPECT_EQ(E.Message, C.Message) << C.Text;
    }
    // What the failed read created is gone again.
    EXPECT_EQ(Root.ComponentCount(), 0) << C.Text;
  }
}

TEST_F(FormDataTest, DeepNestingIsRefusedNotRecursedInto) {
  std::string Text;
  // Builds 100000 object lines with no end, which the reader must refuse with EFormDataError
  // instead of nesting that deep.
  for (int I = 0; I < 100000; ++I) Text += "object X: TItem\n";
  TRoot Root;
  EXPECT_THROW(ReadFormData(Root, "object F: TRoot\n" + Text), EFormDataError);
}

TEST_F(FormDataTest, QuotedTextsKeepEveryByte) {
  std::string All;
  for (int C = 0; C < 256; ++C) All += static_cast<char>(C);
  TRoot Root;
  // Caption holds all 256 byte values, among them NUL, the quote and CR.
  Root.Caption = All;
  std::string Text = WriteFormData(Root);
  // Control bytes are written as #n codes, as "#9" below shows, so the text has no raw CR.
  EXPECT_EQ(Text.find('\r'), std::string::npos);
  TRoot Back;
  ReadFormData(Back, Text);
  EXPECT_EQ(Back.Caption, All);
  // An empty text is written as two quotes, and a quote inside a text is doubled.
  EXPECT_EQ(QuoteFormText(""), "''");
  EXPECT_EQ(QuoteFormText("a'b"), "'a''b'");
  EXPECT_EQ(QuoteFormText("\t"), "#9");
}

}  // namespace
