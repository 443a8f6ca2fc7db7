/*
 * Tests the cipher and hash manager components: how they choose an algorithm class, key and make
 * their cipher object, code files and texts, report progress, and are set up from form data.
 * TManagerForm plays a program's form: it owns managers and publishes ManagerProgress through a
 * method table, which Bind and the form-data reader both use to connect OnProgress. The file tests
 * run in a temporary folder and check that each run, whether it ends normally or fails, leaves the
 * global ProgressHandler empty. SetUp starts the library and requires that the Blowfish and Q128
 * classes can be found by name.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/core/FormData.h"
#include "cipherlib/HCMngr.h"
#include "tests/support/Bytes.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

using TReport = std::tuple<TObject*, int64_t, int64_t>;

// A window-like root: owns the managers and publishes a progress handler.
class TManagerForm : public TComponent {
public:
  // The class record lets form data name TManagerForm; through it the reader also reaches
  // FormMethods, where ManagerProgress is looked up by name.
  static const TComponentClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  explicit TManagerForm(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
  void ManagerProgress(TObject* Sender, int64_t Current, int64_t Maximal) {
    // Keeps each report as a sender, current and maximal triple, so tests can compare whole
    // sequences.
    Reports.emplace_back(Sender, Current, Maximal);
  }
  std::vector<TReport> Reports;
};

const TMethodList& FormMethods() {
  // ClassInfo points at this function rather than at the table, so the table is built on first
  // use.
  static const TMethodList M = {MethodEntry<TProgressEvent>("ManagerProgress", &TManagerForm::ManagerProgress)};
  return M;
}
const TComponentClassInfo TManagerForm::ClassInfo{{{"TManagerForm", &TComponent::ClassInfo}}, nullptr, &FormMethods};

// Looks the class up by its exact name on each call; the result is null when the class is unknown,
// which SetUp rules out.
TCipherClass Blowfish() { return FindCipherClass("TCipher_Blowfish"); }
TCipherClass Q128() { return FindCipherClass("TCipher_Q128"); }

using TestSupport::PatternText;
using TestSupport::ReadFile;
using TestSupport::WriteFile;

// Path(n) and Dir come from TempFolderTest, so file names point into a fresh folder.
class ManagerTest : public TestSupport::TempFolderTest {
protected:
  void SetUp() override {
    // The library is started before the lookups, because the class checks below depend on the
    // classes being found.
    LibraryStart();
    ASSERT_NE(Blowfish(), nullptr);
    ASSERT_NE(Q128(), nullptr);
  }

  // OnProgress bound to the form's handler, as form data binds it.
  static void Bind(TCipherManager& M, TManagerForm& F) {
    // std::any_cast throws std::bad_any_cast unless the entry holds a TProgressEvent, so the table
    // entry's type must match the event.
    M.OnProgress = std::any_cast<TProgressEvent>(FormMethods()[0].Bind(F));
  }
};

// ---------------------------------------------------------------- file runs

TEST_F(ManagerTest, UnkeyedFileRunFailsWithCode3AndLeavesNoHandler) {
  TManagerForm Form;
  auto* M = new TCipherManager(&Form);
  Bind(*M, Form);
  WriteFile(Path("plain"), PatternText(100));
  try {
    // No PrepareKey came first, so the default Blowfish object is unkeyed; the run must fail with
    // FailureCode 3 and a message that names the class.
    M->EncipherFile(Path("plain"), Path("out"));
    ADD_FAILURE() << "an unkeyed cipher coded a file";
  } catch (const ECipherException& E) {
    EXPECT_EQ(E.FailureCode, 3);
    EXPECT_NE(E.Message.find("TCipher_Blowfish"), std::string::npos) << E.Message;
  }
  // The destination was created before the failure and stays empty.
  EXPECT_TRUE(fs::exists(Path("out")));
  EXPECT_EQ(fs::file_size(Path("out")), 0u);
  // Both the global handler and its Data pointer are reset after the failed run.
  EXPECT_FALSE(ProgressHandler);
  EXPECT_FALSE(ProgressHandler.Data);
}

TEST_F(ManagerTest, FileRunReportsToOnProgressWithTheCipherAsSender) {
  TManagerForm Form;
  auto* M = new TCipherManager(&Form);
  Bind(*M, Form);
  M->PrepareKey("key");
  WriteFile(Path("plain"), PatternText(5000));
  M->EncipherFile(Path("plain"), Path("enc"));
  TObject* C = M->CipherObject();
  // For 5000 bytes the reports are 0 at the start, 4096 after the first block, 5000 at the end,
  // and then 0,0 to close. Each report gives the cipher object, not the manager, as sender.
  EXPECT_EQ(Form.Reports, (std::vector<TReport>{{C, 0, 5000}, {C, 4096, 5000}, {C, 5000, 5000}, {C, 0, 0}}));
  EXPECT_FALSE(ProgressHandler);

  // A failing run still reports its end and empties the handler.
  Form.Reports.clear();
  // The missing source throws, and the handler is still emptied afterwards.
  EXPECT_THROW(M->DecipherFile(Path("missing"), Path("back")), Exception);
  EXPECT_FALSE(ProgressHandler);
  // A manager without OnProgress reports nothing.
  TCipherManager Quiet;
  // Quiet has no owner and no OnProgress, so no reports are added. Its output equals enc because
  // the same default class and key code the same plain text.
  Quiet.PrepareKey("key");
  Quiet.EncipherFile(Path("plain"), Path("enc2"));
  EXPECT_TRUE(Form.Reports.empty());
  EXPECT_EQ(ReadFile(Path("enc2")), ReadFile(Path("enc")));
}

// The runs by names write a new or a regular file only, never the source
// itself: a refusal names the file and its cause, before anything is coded.
TEST_F(ManagerTest, FileRunRefusesADestinationItCannotSafelyWrite) {
  TManagerForm Form;
  auto* M = new TCipherManager(&Form);
  Bind(*M, Form);
  M->PrepareKey("key");
  const std::string Plain = PatternText(5000);
  WriteFile(Path("plain"), Plain);
  // hard names the same file as plain, so it must be refused as a destination.
  fs::create_hard_link(Path("plain"), Path("hard"));
  fs::create_directory(Path("folder"));
  const struct {
    std::string Dest;
    std::string Reason;
  } Cases[] = {{Path("hard"), "it is the same file as " + Path("plain")},
               {Path("folder"), "Is a directory"},
               {"/dev/null", "it is a device"}};
  for (const auto& C : Cases)
    for (bool Encipher : {true, false}) {
      try {
        if (Encipher)
          M->EncipherFile(Path("plain"), C.Dest);
        else
          M->DecipherFile(Path("plain"), C.Dest);
        ADD_FAILURE() << C.Dest << " was written";
      } catch (const EFCreateError& E) {
        EXPECT_EQ(E.Message, "Cannot create file " + C.Dest + ": " + C.Reason);
      }
      EXPECT_FALSE(ProgressHandler);
    }
  // plain is unchanged and no report was made, because every refusal comes before any coding.
  EXPECT_EQ(ReadFile(Path("plain")), Plain);
  EXPECT_TRUE(Form.Reports.empty());
}

// Nor is a source read that is no regular file or holds more than its size
// says: each would give an empty destination and a normal return.
TEST_F(ManagerTest, FileRunRefusesASourceItCannotReadWhole) {
  TManagerForm Form;
  auto* M = new TCipherManager(&Form);
  Bind(*M, Form);
  M->PrepareKey("key");
  // A FIFO is not a regular file, so it must be refused when it is opened.
  ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
  // A 4 MiB image attached to a loop device gives a block-device source where the system allows
  // it; Attached() tells whether that worked.
  const std::string Image = PatternText(4 << 20);
  WriteFile(Path("disk.img"), Image);
  TestSupport::TLoopDevice Loop(Path("disk.img"));
  std::vector<std::pair<std::string, std::string>> Cases = {
      {Path("pipe"), "Cannot open file " + Path("pipe") + ": it is a FIFO"},
      {"/proc/self/comm", "Cannot read file /proc/self/comm: it holds more data than its size says"}};
  if (Loop.Attached()) Cases.emplace_back(Loop.Path(), "Cannot open file " + Loop.Path() + ": it is a device");
  // A blank destination means coding in place, and any stray file with a relative name would
  // appear in the temp folder, where the final listing would show it.
  TestSupport::TWorkingFolder Here(Dir.Path());
  for (const auto& [Source, Message] : Cases)
    for (const std::string& Dest : {Path("out"), std::string(" ")})
      for (bool Encipher : {true, false}) {
        SCOPED_TRACE(Source + " -> '" + Dest + "'");
        try {
          if (Encipher)
            M->EncipherFile(Source, Dest);
          else
            M->DecipherFile(Source, Dest);
          ADD_FAILURE() << Source << " was coded";
        } catch (const EStreamError& E) {
          EXPECT_EQ(E.Message, Message);
        }
        EXPECT_FALSE(ProgressHandler);
      }
  // Only the image and the pipe remain: neither out nor a file named by blanks was made.
  EXPECT_EQ(TestSupport::FolderNames(Dir.Path()), (std::vector<std::string>{"disk.img", "pipe"}));
  EXPECT_TRUE(Form.Reports.empty());
  EXPECT_EQ(ReadFile(Path("disk.img")), Image);
  // The skip comes last, so the FIFO and /proc cases are still checked where no loop device can be
  // attached.
  if (!Loop.Attached()) GTEST_SKIP() << "no loop device can be attached here: a block device was not tried";
}

// A destination of nothing but blanks and control characters codes the
// source in place.
TEST_F(ManagerTest, ABlankDestinationCodesInPlace) {
  const std::string Plain = PatternText(5000);
  WriteFile(Path("plain"), Plain);
  TCipherManager M;
  M.PrepareKey("key");
  M.EncipherFile(Path("plain"), Path("enc"));
  TestSupport::TWorkingFolder Here(Dir.Path());
  // Two blanks name no file: plain itself is enciphered, and it must match the separate copy in
  // enc.
  M.EncipherFile(Path("plain"), "  ");
  EXPECT_EQ(ReadFile(Path("plain")), ReadFile(Path("enc")));
  // Tab, CR and LF also count as blanks; deciphering in place gives the plain text back.
  M.DecipherFile(Path("plain"), "\t\r\n");
  EXPECT_EQ(ReadFile(Path("plain")), Plain);
  // No temporary or blank-named file is left beside the two.
  EXPECT_EQ(TestSupport::FolderNames(Dir.Path()), (std::vector<std::string>{"enc", "plain"}));
}

TEST_F(ManagerTest, DecipherFileGivesThePlainFileBack) {
  for (TCipherClass C : {Blowfish(), Q128()}) {
    // The sizes cover an empty file, one byte, one byte past a 4096-byte block, and several
    // blocks.
    for (size_t Size : {size_t(0), size_t(1), size_t(4097), size_t(10000)}) {
      SCOPED_TRACE(std::string(C->ClassName) + " " + std::to_string(Size));
      const std::string Plain = PatternText(Size);
      WriteFile(Path("plain"), Plain);
      TCipherManager Enc, Dec;  // two objects, as two runs of a program would have
      Enc.ChooseCipherClass(C);
      Dec.ChooseCipherClass(C);
      Enc.PrepareKey("one key");
      Dec.PrepareKey("one key");
      Enc.EncipherFile(Path("plain"), Path("enc"));
      Enc.EncipherFile(Path("plain"), Path("enc-again"));  // one key serves any number of runs
      // Output is exactly as long as the input, so the file run adds no padding or header.
      EXPECT_EQ(fs::file_size(Path("enc")), Size);
      if (Size > 0) {
        // Only checked when the plain text is not empty, because an empty file codes to an empty
        // file.
        EXPECT_NE(ReadFile(Path("enc")), Plain);
      }
      EXPECT_EQ(ReadFile(Path("enc-again")), ReadFile(Path("enc")));
      Dec.DecipherFile(Path("enc"), Path("back"));
      EXPECT_EQ(ReadFile(Path("back")), Plain);
    }
  }
}

// ---------------------------------------------------------------- class choice

TEST_F(ManagerTest, AlgorithmChoosesByNameAndFreesOnlyForAnotherClass) {
  TCipherManager M;
  M.PrepareKey("key");
  // PrepareKey makes the object of the default class, Blowfish, when it is first needed.
  TCipher* First = M.CipherObject();
  ASSERT_NE(First, nullptr);
  EXPECT_EQ(First->ClassType(), Blowfish());

  M.SetAlgorithm("Q128");
  // Choosing another class frees the keyed object; CurrentCipherClass still answers Q128 without
  // making a new one.
  EXPECT_EQ(M.CipherObject(), nullptr);
  EXPECT_EQ(M.CurrentCipherClass(), Q128());

  M.PrepareKey("key");
  TCipher* Keyed = M.CipherObject();
  const std::string Before = M.EncipherText("some text");
  M.SetAlgorithm(M.Algorithm());  // its own display name
  // Choosing the class it already has keeps the same object and its key, so the output stays the
  // same.
  EXPECT_EQ(M.CipherObject(), Keyed);
  EXPECT_TRUE(Keyed->Initialized());
  EXPECT_EQ(M.EncipherText("some text"), Before);

  // An unknown name drops the class and the key; the default comes back at need.
  M.SetAlgorithm("NoSuchCipher");
  EXPECT_EQ(M.CipherObject(), nullptr);
  EXPECT_EQ(M.SelectedCipherClass(), nullptr);
  EXPECT_EQ(M.CurrentCipherClass(), DefaultCipherClass());
  // Also when the default was the current class: its key is gone.
  M.PrepareKey("key");
  M.SetAlgorithm("NoSuchCipher");
  EXPECT_EQ(M.CipherObject(), nullptr);
}

// The base class can be chosen, but it has no objects: every use that needs
// one is refused with a message that names it, and nothing is created.
TEST_F(ManagerTest, TheBaseClassWithoutObjectsIsRefusedClearly) {
  TCipherManager M;
  // The base class is accepted as a choice; the refusal comes only when something uses it.
  M.ChooseCipherClass(&TCipher::ClassInfo);
  const std::function<void()> Uses[] = {[&] { M.PrepareKey("key"); }, [&] { M.EncipherText("text"); },
                                        [&] { M.EncipherFile(Path("none"), Path("out")); }};
  for (const auto& Use : Uses) {
    try {
      Use();
      ADD_FAILURE() << "no exception";
    } catch (const EProtection& E) {
      // rfind at position 0 checks that the message begins with this text.
      EXPECT_EQ(std::string(E.what()).rfind("TCipher is the base of the cipher classes and cannot code", 0), 0u)
          << E.what();
    }
    EXPECT_EQ(M.CipherObject(), nullptr);
  }
  // The file run was refused before any destination was created.
  EXPECT_FALSE(fs::exists(Path("out")));
  // A real class afterwards works as ever.
  M.ChooseCipherClass(Blowfish());
  M.PrepareKey("key");
  EXPECT_EQ(M.DecipherText(M.EncipherText("text")), "text");
}

TEST_F(ManagerTest, ModeReachesTheCipherObject) {
  TCipherManager M;
  // cmCTS is the mode a new manager has.
  EXPECT_EQ(M.Mode(), cmCTS);
  M.SetMode(cmOFB);
  // CipherInstance makes the object on demand, and the object takes the mode that was set before
  // it existed.
  EXPECT_EQ(M.CipherInstance()->Mode, cmOFB);
  M.SetMode(cmCBC);
  EXPECT_EQ(M.CipherObject()->Mode, cmCBC);
  M.ChooseCipherClass(Q128());
  // The new object of another class keeps the manager's mode.
  EXPECT_EQ(M.CipherInstance()->Mode, cmCBC);
}

TEST_F(ManagerTest, LinkedHashManagerKeysTheCipherUntilItIsFreed) {
  // The hash manager is tried once under the same owner and once under another, so its removal
  // must be noticed in both cases.
  for (bool SameOwner : {true, false}) {
    SCOPED_TRACE(SameOwner ? "same owner" : "other owner");
    TManagerForm Form, Other;
    auto* M = new TCipherManager(&Form);
    auto* H = new THashManager(SameOwner ? &Form : &Other);
    H->SetAlgorithm("MD5");
    // MD5 has to differ from the default hash, or the key-hash checks below would not tell the two
    // apart.
    ASSERT_NE(H->CurrentHashClass(), DefaultHashClass());
    M->SetHashManager(H);
    M->PrepareKey("key");
    EXPECT_EQ(M->CipherObject()->KeyHashClass(), H->CurrentHashClass());
    const THashClass Chosen = H->CurrentHashClass();
    const std::string WithLink = M->EncipherText("abc");

    delete H;
    // Freeing H clears the link, whichever form owned it.
    EXPECT_EQ(M->HashManager(), nullptr);
    M->PrepareKey("key");  // the cipher keeps the key hash chosen last
    EXPECT_EQ(M->CipherObject()->KeyHashClass(), Chosen);
    EXPECT_EQ(M->EncipherText("abc"), WithLink);
  }
}

TEST_F(ManagerTest, DescriptionsNameTheKeyAndDigestSize) {
  TCipherManager M;
  // Blowfish is the default, with a 448-bit key.
  EXPECT_EQ(M.Description(), "448bit Key");
  M.SetAlgorithm("Q128");
  EXPECT_EQ(M.Description(), "128bit Key");
  ASSERT_NE(FindCipherClass("IDEA"), nullptr);
  M.SetAlgorithm("IDEA");
  EXPECT_EQ(M.Description(), "free for non-commercial, 128bit Key");
  THashManager H;
  EXPECT_EQ(H.Description(), "Hash, 256bit Digestsize");
  H.SetAlgorithm("MD5");
  EXPECT_EQ(H.Description(), "Hash, 128bit Digestsize");
  // The size is in bytes: 16 bytes, the 128 bits given in the description.
  EXPECT_EQ(H.SelectedDigestSize(), 16);
  H.SetAlgorithm("NoSuchHash");  // chooses the default at once
  EXPECT_EQ(H.SelectedHashClass(), DefaultHashClass());
}

// ---------------------------------------------------------------- form data

const char* const ProgramForm = R"(object Form1: TManagerForm
  object CipherManager1: TCipherManager
    Cipher = 'TCipher_Q128'
    Mode = cmCTS
    OnProgress = ManagerProgress
  end
  object CipherManager2: TCipherManager
    Mode = cmCBC
    HashManager = HashManager1
    OnProgress = ManagerProgress
    Cipher = 'TCipher_Blowfish'
  end
  object HashManager1: THashManager
    Hash = 'THash_MD5'
  end
end
)";

TEST_F(ManagerTest, FormDataConfiguresTheManagers) {
  TManagerForm Form;
  ReadFormData(Form, ProgramForm);
  auto* M1 = static_cast<TCipherManager*>(Form.FindComponent("CipherManager1"));
  auto* M2 = static_cast<TCipherManager*>(Form.FindComponent("CipherManager2"));
  auto* H = static_cast<THashManager*>(Form.FindComponent("HashManager1"));
  ASSERT_TRUE(M1 && M2 && H);
  EXPECT_EQ(M1->SelectedCipherClass(), Q128());
  EXPECT_EQ(M2->SelectedCipherClass(), Blowfish());
  EXPECT_EQ(M1->CipherObject(), nullptr);  // made at first need only
  EXPECT_EQ(M1->Mode(), cmCTS);
  EXPECT_EQ(M2->Mode(), cmCBC);
  // HashManager1 is declared later in the text than the reference to it, and the reference still
  // resolves.
  EXPECT_EQ(M2->HashManager(), H);
  EXPECT_EQ(H->SelectedHashClass(), FindHashClass("MD5"));
  M1->PrepareKey("k");
  WriteFile(Path("plain"), PatternText(10));
  M1->EncipherFile(Path("plain"), Path("enc"));
  // Ten bytes give three reports: the start, the whole file, and the closing 0,0.
  ASSERT_EQ(Form.Reports.size(), 3u);
  EXPECT_EQ(std::get<0>(Form.Reports[0]), M1->CipherObject());
}

TEST_F(ManagerTest, FormDataMatchesTheCipherClassNameExactly) {
  struct Case {
    const char* Lines;
    TCipherClass (*Expected)();
  };
  // Only the full class name in its exact case selects a class. A name that matches nothing keeps
  // the earlier choice, or no class if none was made before; nullptr marks that case.
  const Case Cases[] = {
      {"Cipher = 'TCipher_Blowfish'", &Blowfish},
      {"Cipher = 'TCipher_Q128'\n Cipher = 'TCipher_Blowfish'", &Blowfish},
      {"Cipher = 'TCipher_Q128'\n Cipher = 'tcipher_blowfish'", &Q128},
      {"Cipher = 'TCipher_Q128'\n Cipher = 'Blowfish'", &Q128},
      {"Cipher = 'Blowfish'", nullptr},
      {"Cipher = 'tcipher_blowfish'", nullptr},
      {"Cipher = ''", nullptr},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Lines);
    TManagerForm Form;
    ReadFormData(Form, std::string("object F: TManagerForm\n object M: TCipherManager\n ") + C.Lines + "\n end\nend");
    auto* M = static_cast<TCipherManager*>(Form.FindComponent("M"));
    EXPECT_EQ(M->SelectedCipherClass(), C.Expected ? C.Expected() : nullptr);
  }
  TManagerForm Form;
  // A number for Cipher and an unknown mode name are both form-data errors.
  EXPECT_THROW(ReadFormData(Form, "object F: TManagerForm\n object M: TCipherManager\n Cipher = 5\n end\nend"),
               EFormDataError);
  EXPECT_THROW(ReadFormData(Form, "object F: TManagerForm\n object M: TCipherManager\n Mode = cmXTS\n end\nend"),
               EFormDataError);
}

TEST_F(ManagerTest, FormDataOfANeverAskedManagerHoldsNoCipher) {
  TManagerForm Form;
  auto* M = new TCipherManager(&Form);
  M->SetName("CipherManager1");
  auto* H = new THashManager(&Form);
  H->SetName("HashManager1");
  // The writer stores only what was already chosen, so neither a Cipher nor a Hash line appears
  // and no class gets chosen.
  std::string Text = WriteFormData(Form);
  EXPECT_EQ(Text.find("Cipher ="), std::string::npos) << Text;
  EXPECT_EQ(Text.find("Hash ="), std::string::npos) << Text;
  EXPECT_EQ(M->SelectedCipherClass(), nullptr);  // writing asked for nothing
  EXPECT_EQ(H->SelectedHashClass(), nullptr);
  // Asking for the current class chooses the default, Blowfish, which the writer then stores.
  M->CurrentCipherClass();
  EXPECT_NE(WriteFormData(Form).find("    Cipher = 'TCipher_Blowfish'\n"), std::string::npos);
}

TEST_F(ManagerTest, ManagerFormDataReadsBackTheSame) {
  TManagerForm First;
  ReadFormData(First, ProgramForm);
  const std::string Text = WriteFormData(First);
  TManagerForm Second;
  ReadFormData(Second, Text);
  EXPECT_EQ(WriteFormData(Second), Text);
  for (const char* Name : {"CipherManager1", "CipherManager2"}) {
    auto* A = static_cast<TCipherManager*>(First.FindComponent(Name));
    auto* B = static_cast<TCipherManager*>(Second.FindComponent(Name));
    ASSERT_TRUE(A && B);
    EXPECT_EQ(A->SelectedCipherClass(), B->SelectedCipherClass());
    EXPECT_EQ(A->Mode(), B->Mode());
    EXPECT_EQ(A->HashManager() ? A->HashManager()->Name() : "", B->HashManager() ? B->HashManager()->Name() : "");
    // OnProgress is bound again by name on the second read.
    EXPECT_TRUE(B->OnProgress);
  }
  EXPECT_NE(Text.find("Mode = cmCTS"), std::string::npos);
}

// ---------------------------------------------------------------- text coding

TEST_F(ManagerTest, TextCodingIsBase64OfTheCipherOutput) {
  TManagerForm Form;
  auto* M = new TCipherManager(&Form);
  Bind(*M, Form);
  EXPECT_EQ(M->EncipherText(""), "");  // even unkeyed: nothing is coded
  EXPECT_EQ(M->DecipherText(""), "");
  M->PrepareKey("text key");

  const struct {
    size_t Size;
    const char* Tail;
  } Lengths[] = {{1, "=="}, {2, "="}, {3, ""}};
  for (const auto& L : Lengths) {
    std::string Out = M->EncipherText(PatternText(L.Size));
    ASSERT_EQ(Out.size(), 4u) << L.Size;
    EXPECT_EQ(Out.substr(4 - std::strlen(L.Tail)), L.Tail);
    // The character just before the padding is a data character, not padding.
    EXPECT_NE(Out[3 - std::strlen(L.Tail)], '=');
  }

  std::string All;
  for (int C = 0; C < 256; ++C) All += static_cast<char>(C);
  All += All;
  const std::string Coded = M->EncipherText(All);
  // 512 bytes give 4*((512+2)/3) = 4*171 = 684 characters: padded base 64 without line breaks.
  EXPECT_EQ(Coded.size(), 4 * ((All.size() + 2) / 3));
  EXPECT_EQ(Coded.find_first_of("\r\n"), std::string::npos);
  EXPECT_EQ(M->EncipherText(All), Coded);  // every call starts from the same vector
  EXPECT_EQ(M->DecipherText(Coded), All);

  TCipherManager Other;
  Other.PrepareKey("text key");
  // A second manager with the same key and the default class decodes the text, so no other state
  // is needed.
  EXPECT_EQ(Other.DecipherText(Coded), All);
  Other.PrepareKey("wrong key");
  std::string Wrong = Other.DecipherText(Coded);
  // A wrong key raises no error; it gives a text of the same length that differs from the
  // original.
  EXPECT_EQ(Wrong.size(), All.size());
  EXPECT_NE(Wrong, All);

  EXPECT_TRUE(Form.Reports.empty());  // the text pair reports nothing
  EXPECT_FALSE(ProgressHandler);
}

TEST_F(ManagerTest, TextCodingErrors) {
  TCipherManager M;
  try {
    // Text coding without a key fails like the file run, with FailureCode 3.
    M.EncipherText("x");
    ADD_FAILURE() << "an unkeyed cipher coded a text";
  } catch (const ECipherException& E) {
    EXPECT_EQ(E.FailureCode, 3);
  }
  M.PrepareKey("k");
  // Each input holds something outside base 64: '!', '.', a control byte, or two non-ASCII bytes.
  for (const char* Bad : {"ab!c", "Zm9v.", "Zm9v\x01", "Zm9v\xC3\xA9"}) {
    try {
      M.DecipherText(Bad);
      ADD_FAILURE() << "accepted " << Bad;
    } catch (const EStringFormat& E) {
      EXPECT_EQ(E.Message, "Input is not an valid MIME Base 64 Format.") << Bad;
    }
  }
}

}  // namespace
