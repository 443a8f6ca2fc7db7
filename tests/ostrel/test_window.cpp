// The main window: its form data, the two-stage coding of the text area with
// general and special keys, and what a failure leaves behind.
#include <QAction>
#include <QImage>
#include <QMenuBar>

#include "tests/ostrel/OstrelFixture.h"
#include "textapp/Unit3.h"

using namespace Ostrel;
using namespace OstrelTest;
using TestHook::TScript;

namespace {

// True when S holds neither a CR nor an LF, so an empty string also counts as one line, while
// "ab\r" gives false.
bool OneLine(const std::string& S) { return S.find_first_of("\r\n") == std::string::npos; }

}  // namespace

// Reads back the form right after Open, before any command runs, so sizes, captions and links are
// the designed ones.
TEST_F(OstrelWindowTest, FormDataBuildsTheWindow) {
  TForm1& F = Open();
  EXPECT_EQ(F.Caption(), "Mirendo");
  EXPECT_EQ(F.BorderStyle(), TFormBorderStyle::bsSizeable);
  EXPECT_EQ(F.Width(), 696);
  EXPECT_EQ(F.Height(), 480);
  EXPECT_EQ(F.Font()->Name(), "MS Sans Serif");
  EXPECT_EQ(F.Font()->Size(), 8);
  EXPECT_EQ(F.Menu(), F.MainMenu1);

  EXPECT_EQ(F.Panel1->Align(), TAlign::alBottom);
  EXPECT_EQ(F.Panel1->Height(), 32);
  EXPECT_EQ(F.Panel1->BevelOuter(), TPanelBevel::bvLowered);
  EXPECT_EQ(F.Button2->Caption(), "&Decrypte");
  EXPECT_EQ(F.Button1->Caption(), "&Encrypte");
  // With the next check this fixes the order decrypt button, progress bar, encrypt button; the
  // bar's right edge is Left plus Width and must end before the encrypt button starts.
  EXPECT_LT(F.Button2->Left(), F.ProgressBar->Left());
  EXPECT_LT(F.ProgressBar->Left() + F.ProgressBar->Width(), F.Button1->Left());
  EXPECT_EQ(F.ProgressBar->Min(), 0);
  EXPECT_EQ(F.ProgressBar->Max(), 100);
  EXPECT_EQ(F.ProgressBar->Position(), 0);
  EXPECT_EQ(F.Memo1->Align(), TAlign::alClient);
  EXPECT_EQ(F.Memo1->ScrollBars(), TScrollStyle::ssVertical);
  EXPECT_TRUE(F.Memo1->WordWrap());
  EXPECT_TRUE(F.Memo1->WantReturns());
  EXPECT_EQ(F.Memo1->PopupMenu(), F.PopupMenu1);

  // Blowfish is the first stage here, Q128 the second.
  EXPECT_EQ(F.CipherManager1->CurrentCipherClass()->ClassName, "TCipher_Blowfish");
  EXPECT_EQ(F.CipherManager2->CurrentCipherClass()->ClassName, "TCipher_Q128");
  EXPECT_EQ(F.CipherManager1->Mode(), cmCTS);
  EXPECT_EQ(F.CipherManager2->Mode(), cmCTS);
  EXPECT_EQ(F.CipherManager1->HashManager(), nullptr);
  EXPECT_EQ(F.CipherManager2->HashManager(), nullptr);
  EXPECT_EQ(F.IniCtrl->RegPath(), "\\Software\\Tessaro");
  EXPECT_EQ(F.AboutDlg->Title(), "Veltrano");

  // Every item with its caption, in menu order.
  const std::pair<TMenuItem*, const char*> Items[] = {{F.File1, "&File"},
                                                      {F.Encrypte1, "&Encrypte"},
                                                      {F.Decrypte1, "&Decrypte"},
                                                      {F.N1, "-"},
                                                      {F.Exit1, "E&xit"},
                                                      {F.Options1, "&Options"},
                                                      {F.UseGeneralKeys1, "&General Keys"},
                                                      {F.UseSpecialKeys1, "&Special Keys"},
                                                      {F.N3, "-"},
                                                      {F.SetGeneralKeys1, "Set General Keys"},
                                                      {F.Help1, "&Help"},
                                                      {F.About1, "&About"},
                                                      {F.Encrypte2, "&Encrypte"},
                                                      {F.Decrypte2, "&Decrypte"},
                                                      {F.N2, "-"},
                                                      {F.ClearText1, "&Clear Text"}};
  // Streaming the item's Name makes a failing caption name its component, since several items
  // share a caption such as "&Encrypte".
  for (const auto& [Item, Caption] : Items) EXPECT_EQ(Item->Caption(), Caption) << Item->Name();
  // ASSERT rather than EXPECT: with another count the Items(0..2) lookups below could index past
  // the list, so the test stops here.
  ASSERT_EQ(F.MainMenu1->Items()->Count(), 3);
  EXPECT_EQ(F.MainMenu1->Items()->Items(0), F.File1);
  EXPECT_EQ(F.MainMenu1->Items()->Items(1), F.Options1);
  EXPECT_EQ(F.MainMenu1->Items()->Items(2), F.Help1);
  EXPECT_EQ(F.Exit1->Parent(), F.File1);
  EXPECT_EQ(F.SetGeneralKeys1->Parent(), F.Options1);
  EXPECT_EQ(F.About1->Parent(), F.Help1);
  // Four popup entries, with Clear Text last at index 3 after the separator.
  ASSERT_EQ(F.PopupMenu1->Items()->Count(), 4);
  EXPECT_EQ(F.PopupMenu1->Items()->Items(3), F.ClearText1);
}

TEST_F(OstrelWindowTest, EveryCommandItemRunsItsCommand) {
  TForm1& F = OpenWithKeys();
  const std::string Plain = "by menu";
  // The expected line is computed once; the main-menu pair and the popup pair must both give
  // exactly it.
  const std::string Coded = Encrypted(Plain, "first key", "second key");
  for (const auto& [Encrypte, Decrypte] : {std::pair{F.Encrypte1, F.Decrypte1}, std::pair{F.Encrypte2, F.Decrypte2}}) {
    // Set on every pass so each pair starts from the plain text, whatever the previous pass left.
    SetText(Plain);
    TestHook::UserChoose(*Encrypte);
    EXPECT_EQ(Text(), Coded) << Encrypte->Name();
    TestHook::UserChoose(*Decrypte);
    EXPECT_EQ(Text(), Plain) << Decrypte->Name();
  }
  TestHook::UserChoose(*F.ClearText1);
  EXPECT_EQ(Text(), "");

  // Created before About is chosen so it records the dialog: one entry of kind About, captioned
  // with the AboutDlg title.
  TScript Script;
  TestHook::UserChoose(*F.About1);
  ASSERT_EQ(Script.Shown().size(), 1u);
  EXPECT_EQ(Script.Shown()[0].Kind, TestHook::TKind::About);
  EXPECT_EQ(Script.Shown()[0].Caption, "Veltrano");
}

// With general keys set, empty text passes both commands unchanged and no dialog of any kind is
// shown.
TEST_F(OstrelWindowTest, EmptyTextStaysEmptyBothWays) {
  OpenWithKeys();
  TScript Script;
  Encrypt();
  EXPECT_EQ(Text(), "");
  Decrypt();
  EXPECT_EQ(Text(), "");
  EXPECT_TRUE(Script.Shown().empty()) << "no error and no prompt with general keys";
}

TEST_F(OstrelWindowTest, EncryptionGivesOneLineOfBaseSixtyFourOverBothStages) {
  // n bytes become 4*ceil(n/3) characters after the first stage and
  // 4*ceil(that/3) in the end.
  const struct {
    size_t Length;
    size_t Coded;
  } Cases[] = {{1, 8}, {3, 8}, {4, 12}, {100, 184}};
  // Traced: 1 or 3 bytes give 4 characters, then 4*ceil(4/3)=8; 4 bytes give 8, then 12; 100 bytes
  // give 4*34=136, then 4*46=184.
  TForm1& F = OpenWithKeys("k1", "k2");
  for (const auto& C : Cases) {
    const std::string Plain(C.Length, 'x');
    SetText(Plain);
    Encrypt();
    const std::string Line = Text();
    EXPECT_EQ(Line.size(), C.Coded) << C.Length;
    // Both stages together still yield a single line: no CR or LF is put into the Base64 text.
    EXPECT_TRUE(OneLine(Line));
    // A character outside the Base64 alphabet and its '=' padding would make find_first_not_of
    // return a position instead of npos.
    EXPECT_EQ(Line.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    // Key 1 keys the Blowfish stage and key 2 the Q128 stage.
    EXPECT_EQ(Line, Encrypted(Plain, "k1", "k2")) << C.Length;
  }
  // Text coding reports no progress: the bar keeps its initial state.
  EXPECT_EQ(F.ProgressBar->Max(), 100);
  EXPECT_EQ(F.ProgressBar->Position(), 0);
}

// Equal text under equal keys must give an equal line, so the output depends only on the text and
// the two keys.
TEST_F(OstrelWindowTest, TheSameTextAndKeysGiveTheSameLine) {
  OpenWithKeys();
  SetText("the same text");
  Encrypt();
  const std::string First = Text();
  SetText("the same text");
  Encrypt();
  EXPECT_EQ(Text(), First);
  // A changed key changes the line.
  Keys.GeneralKey2 = "another key";
  // Set again because the earlier Encrypt replaced the text with the coded line.
  SetText("the same text");
  Encrypt();
  EXPECT_NE(Text(), First);
}

TEST_F(OstrelWindowTest, EncryptThenDecryptRestoresTheTextByteForByte) {
  // What the text area holds: lines joined by CR LF, lone CR or LF made CR LF.
  const struct {
    std::string Typed, Held;
  } Cases[] = {
      {"one line", "one line"},
      {"first\r\nsecond\r\n\r\nfourth", "first\r\nsecond\r\n\r\nfourth"},
      {"lone\nfeeds\rand returns\n", "lone\r\nfeeds\r\nand returns\r\n"},
      {"Grüße, Привет", "Grüße, Привет"},
      {std::string(5000, 'z') + "\r\nend", std::string(5000, 'z') + "\r\nend"},
  };
  // Both keys hold non-ASCII characters, and every case must round-trip under them.
  OpenWithKeys("ключ", "Schlüssel");
  for (const auto& C : Cases) {
    SetText(C.Typed);
    // ASSERT first that the area normalized the typed text, or the round trip would be measured
    // against the wrong reference; "lone\nfeeds\r" is held as "lone\r\nfeeds\r\n".
    ASSERT_EQ(Text(), C.Held);
    Encrypt();
    EXPECT_TRUE(OneLine(Text()));
    EXPECT_NE(Text(), C.Held);
    Decrypt();
    // Decrypt restores Held, the normalized form, since that is what was encrypted, not Typed.
    EXPECT_EQ(Text(), C.Held);
  }
}

TEST_F(OstrelWindowTest, ABrokenOrTerminatedLineStillDecrypts) {
  OpenWithKeys();
  const std::string Plain = std::string(200, 'p') + " and the rest";
  SetText(Plain);
  Encrypt();
  const std::string Line = Text();
  // More than 128 characters, so cutting every 64 gives at least three pieces.
  ASSERT_GT(Line.size(), 128u);

  std::string Broken;
  for (size_t I = 0; I < Line.size(); I += 64) Broken += Line.substr(I, 64) + "\r\n";
  // A trailing CR LF, a trailing LF, the 64-column wrapped form, and one LF after the 20th
  // character; each must decrypt to Plain, so line breaks in the coded text are skipped.
  for (const std::string& Coded : {Line + "\r\n", Line + "\n", Broken, Line.substr(0, 20) + "\n" + Line.substr(20)}) {
    SetText(Coded);
    Decrypt();
    EXPECT_EQ(Text(), Plain);
  }
}

TEST_F(OstrelWindowTest, TextThatIsNoBaseSixtyFourFailsAndStays) {
  OpenWithKeys();
  // Each input has a character outside the Base64 alphabet; "QUJD!" has four alphabet characters
  // before its bad one.
  for (const std::string& Bad : {std::string("Hello, world!"), std::string("QUJD!"), std::string("!")}) {
    SetText(Bad);
    // A new script per input, so Messages holds only the box raised for this input.
    TScript Script;
    Decrypt();
    const auto Shown = Script.Messages();
    ASSERT_EQ(Shown.size(), 1u) << Bad;
    EXPECT_EQ(Shown[0].Text, "Input is not an valid MIME Base 64 Format.");
    EXPECT_EQ(Shown[0].Icon, TMsgIcon::Error);
    EXPECT_EQ(Text(), Bad);
  }
  // The window catches nothing itself: the error box is the platform's.
  SetText("!");
  // Called directly, the handler lets the Exception out, and the text is still unchanged after the
  // throw.
  EXPECT_THROW(Form->Button2Click(Form->Button2), Exception);
  EXPECT_EQ(Text(), "!");
}

TEST_F(OstrelWindowTest, AWrongSecondKeyFailsAndTheTextStays) {
  OpenWithKeys("one", "two");
  SetText("a secret sentence of some length");
  Encrypt();
  const std::string Coded = Text();
  // Only key 2 changes, so the Q128 stage is undone with a wrong key while the Blowfish key is
  // still right.
  Keys.GeneralKey2 = "not two";
  TScript Script;
  Decrypt();
  // Exactly one box, with the same text as for non-Base64 input, and the coded line stays in
  // place.
  EXPECT_TRUE(OneMessage(Script, "Input is not an valid MIME Base 64 Format."));
  EXPECT_EQ(Text(), Coded);
}

TEST_F(OstrelWindowTest, AWrongFirstKeyGivesOtherBytesOfTheSameLength) {
  OpenWithKeys("one", "two");
  const std::string Plain = "a secret sentence";
  SetText(Plain);
  Encrypt();
  // Only key 1 changes: the Q128 stage undoes correctly and the Blowfish stage yields other bytes.
  Keys.GeneralKey1 = "not one";
  TScript Script;
  Decrypt();
  // Nothing detects a wrong first key: the decrypt runs through and shows no message.
  EXPECT_TRUE(Script.Messages().empty());
  // Shown up to its first zero byte, so at most the plain text's length.
  EXPECT_LE(Text().size(), Plain.size());
  EXPECT_NE(Text(), Plain);
}

TEST_F(OstrelWindowTest, SpecialKeysAreAskedForEachCommand) {
  OpenWithKeys("general one", "general two");
  // From here each command prompts for its own keys, and the general keys set above must not be
  // used.
  UseSpecialKeys();
  SetText("special");
  {
    TScript Script;
    // Answers for both prompts are queued before the command; Pending 0 afterwards means each
    // answer was taken.
    AnswerKeys(Script, "s1", "s2");
    Encrypt();
    EXPECT_TRUE(Script.Problems().empty());
    EXPECT_EQ(Script.Pending(), 0u);
    ASSERT_EQ(Script.Shown().size(), 2u);
    EXPECT_EQ(Script.Shown()[0].Caption, "Enctyption Key: 1");
    EXPECT_EQ(Script.Shown()[1].Caption, "Enctyption Key: 2");
  }
  // The result matches the keys typed into the prompts, not the general keys the window opened
  // with.
  EXPECT_EQ(Text(), Encrypted("special", "s1", "s2"));
  {
    TScript Script;
    // Decrypt prompts again, so a fresh pair of answers is queued for it.
    AnswerKeys(Script, "s1", "s2");
    Decrypt();
    EXPECT_EQ(Script.Pending(), 0u);
  }
  EXPECT_EQ(Text(), "special");
}

TEST_F(OstrelWindowTest, CancelInAKeyPromptChangesNothing) {
  OpenWithKeys();
  UseSpecialKeys();
  SetText("untouched\r\ntext");
  // Member-function pointers to both button handlers, each called below with a null sender.
  for (auto Command : {&TForm1::Button1Click, &TForm1::Button2Click}) {
    {
      // Cancel in the first prompt: no second prompt follows.
      TScript Script;
      // Two answers are queued; cancelling the first must leave the second unused, as Pending 1
      // checks.
      Script.Modal(mrCancel).Modal(mrOk);
      (Form.get()->*Command)(nullptr);
      EXPECT_EQ(Script.Pending(), 1u);
      EXPECT_TRUE(Script.Messages().empty());
    }
    EXPECT_EQ(Text(), "untouched\r\ntext");
    {
      TScript Script;
      // The first prompt gets "k" and OK, the second Cancel; both answers are taken and the text
      // still stays.
      Script.Modal(mrOk, [](TForm& F) { static_cast<TForm2&>(F).Edit1->SetText("k"); }).Modal(mrCancel);
      (Form.get()->*Command)(nullptr);
      EXPECT_EQ(Script.Pending(), 0u);
    }
    EXPECT_EQ(Text(), "untouched\r\ntext");
  }
}

// Out of the box the general keys are empty: an encryption is refused and the
// general-keys dialog opens. Cancel leaves the text; once keys are saved the
// encryption goes on with them over the text as it stands.
TEST_F(OstrelWindowTest, AnEncryptionWithAnEmptyGeneralKeyOpensTheKeysDialogAndGoesOnOnceSaved) {
  const struct {
    std::string Key1, Key2;
    const char* Says;
    bool Save;  // in the dialog that opens
  } Cases[] = {{"", "", "Both general keys are empty.", false},
               {"", "second key", "General Key 1 is empty.", true},
               {"first key", "", "General Key 2 is empty.", true}};
  for (const auto& C : Cases) {
    // Reopened on each pass with that case's stored keys, so keys saved in one pass do not carry
    // into the next.
    OpenWithKeys(C.Key1, C.Key2);
    SetText("a secret");
    TScript Script;
    // One modal answer, for the options dialog; on OK the callback fills both key fields before
    // the dialog closes.
    Script.Modal(C.Save ? mrOk : mrCancel, [](TForm& F) {
      auto& D = static_cast<TForm3&>(F);
      D.EdtKey1->SetText("new one");
      D.EdtKey2->SetText("new two");
    });
    Encrypt();
    EXPECT_EQ(Text(), C.Save ? Encrypted("a secret", "new one", "new two") : "a secret") << C.Says;
    ASSERT_EQ(Script.Shown().size(), 2u) << C.Says;
    // rfind(Says, 0) is 0 only when the message starts with Says, so more text may follow it.
    EXPECT_EQ(Script.Shown()[0].Text.rfind(C.Says, 0), 0u) << Script.Shown()[0].Text;
    EXPECT_EQ(Script.Shown()[0].Icon, TMsgIcon::Warning);
    EXPECT_EQ(Script.Shown()[1].Caption, "VEQ : Options");
    EXPECT_TRUE(Script.Problems().empty());
    // The stored keys change only when the dialog was saved; Cancel keeps the case's keys, empty
    // ones included.
    EXPECT_EQ(Keys.GeneralKey1, C.Save ? "new one" : C.Key1);
    EXPECT_EQ(Keys.GeneralKey2, C.Save ? "new two" : C.Key2);
  }
}

// A click on Continue takes the focus; the next prompt must still take what
// the user types.
TEST_F(OstrelWindowTest, EachKeyPromptTakesTheKeyTypedIntoIt) {
  OpenWithKeys();
  UseSpecialKeys();
  SetText("typed keys");
  TScript Script;
  // Each command takes its own pair of prompts, so the pair is queued again before the decryption.
  TypeKeys(Script, "typed one", "typed two");
  Encrypt();
  EXPECT_EQ(Text(), Encrypted("typed keys", "typed one", "typed two"));
  TypeKeys(Script, "typed one", "typed two");
  Decrypt();
  EXPECT_EQ(Text(), "typed keys");
  EXPECT_TRUE(Script.Problems().empty());
}

TEST_F(OstrelWindowTest, KeysTypedInTheGeneralKeysDialogReplaceTheStoredOnes) {
  OpenWithKeys("alpha-key-1", "alpha-key-2");
  TScript Script;
  TypeGeneralKeys(Script, "new-1", "new-2");
  EXPECT_TRUE(Script.Problems().empty());
}

TEST_F(OstrelWindowTest, AnEmptyTypedKeyRefusesAnEncryptionAfterBothPrompts) {
  OpenWithKeys();
  UseSpecialKeys();
  SetText("a secret");
  // Key 1 empty, key 2 empty, and both empty each refuse the encryption.
  for (const auto& [Key1, Key2] : {std::pair<std::string, std::string>{"", "s2"}, {"s1", ""}, {"", ""}}) {
    TScript Script;
    AnswerKeys(Script, Key1, Key2);
    Encrypt();
    EXPECT_EQ(Text(), "a secret");
    EXPECT_EQ(Script.Pending(), 0u) << "both prompts come first";
    // The two prompts, then the refusal; no dialog for typed keys.
    ASSERT_EQ(Script.Shown().size(), 3u);
    EXPECT_EQ(Script.Shown()[2].Kind, TestHook::TKind::Message);
    // The third entry is the refusal, and its text mentions an empty key.
    EXPECT_NE(Script.Shown()[2].Text.find("empty"), std::string::npos) << Script.Shown()[2].Text;
  }
}

// Data made with empty keys, by an earlier version, must still open.
TEST_F(OstrelWindowTest, DecryptingWithEmptyKeysStillWorks) {
  OpenWithKeys("", "");
  SetText(Encrypted("made with empty keys", "", ""));
  TScript Script;
  Decrypt();
  EXPECT_EQ(Text(), "made with empty keys");
  UseSpecialKeys();
  SetText(Encrypted("typed empty", "", ""));
  // Empty typed keys are accepted for decryption as well.
  AnswerKeys(Script, "", "");
  Decrypt();
  EXPECT_EQ(Text(), "typed empty");
  // One script spans both decryptions, so neither showed a message.
  EXPECT_TRUE(Script.Messages().empty());
}

TEST_F(OstrelWindowTest, AResultTooLargeForTheTextAreaFailsAndTheTextStays) {
  OpenWithKeys();
  // 37 MiB of text fits; its encrypted form (16/9 as long) does not.
  std::string Plain;
  while (Plain.size() < (37u << 20)) Plain += std::string(78, 'w') + "\r\n";
  // The loop stops at the first size not below 37<<20 = 38797312: 484967 lines of 80 bytes,
  // 38797360 bytes, whose coded form would be about 68.97 million characters.
  SetText(Plain);
  TScript Script;
  Encrypt();
  // Exactly one message with this text, and the plain text stays in the area.
  EXPECT_TRUE(OneMessage(Script, "Text exceeds memo capacity"));
  EXPECT_EQ(Text(), Plain);
}

TEST_F(OstrelWindowTest, Screenshot) {
  OpenWithKeys();
  SetText("Meet me at the old mill at six.\r\nBring the second key.");
  const QImage Plain = Grab();
  ASSERT_FALSE(Plain.isNull());
  EXPECT_EQ(Plain.width(), 696);
  Encrypt();
  const QImage Coded = Grab();
  // After Encrypt the window shows the coded line, so the two images must differ.
  EXPECT_NE(Plain, Coded) << "the window shows the new text";
  EXPECT_TRUE(Plain.save(QString::fromStdString(ShotPath("ostrel_plain.png"))));
  EXPECT_TRUE(Coded.save(QString::fromStdString(ShotPath("ostrel_encrypted.png"))));
}

// The window shrinks as far as its controls allow and no further: every
// control keeps its room, the buttons beside the progress bar.
TEST_F(OstrelWindowTest, TheWindowCannotBeShrunkPastItsControls) {
  OpenWithKeys();
  EXPECT_TRUE(HoldsItsControlsWhenShrunk());
  // ShrinkTo answers the size the window actually took; 400 by 300 is accepted as asked.
  EXPECT_EQ(ShrinkTo(400, 300), QSize(400, 300)) << "smaller than it opens is fine";
  EXPECT_TRUE(EveryControlUsable());
}

// A separator is its line alone, in the main and the context menu.
TEST_F(OstrelWindowTest, MenuSeparatorsCarryNoText) {
  TForm1& F = Open();
  // N1 in File, N3 in Options and N2 in the context menu are checked together.
  ExpectBareSeparators({F.N1, F.N2, F.N3});
}

// The pictures in docs/: each menu dropped down, and the context menu.
TEST_F(OstrelWindowTest, ScreenshotsOfTheMenus) {
  TForm1& F = OpenWithKeys();
  SetText("Meet me at the old mill at six.");
  // One picture per top-level menu, taken with that menu dropped down; the streamed Name tells
  // which one failed.
  for (const auto& [Item, Name] : {std::pair{F.File1, "file"}, {F.Options1, "options"}, {F.Help1, "help"}})
    EXPECT_TRUE(TestHook::SaveScreenshot(F, ShotPath(std::string("ostrel_menu_") + Name + ".png"), {Item})) << Name;
  EXPECT_TRUE(TestHook::SaveScreenshot(F, ShotPath("ostrel_menu_context.png"), *F.PopupMenu1, 120, 40));
}
