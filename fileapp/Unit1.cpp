#include "fileapp/Unit1.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "fileapp/PathNames.h"
#include "fileapp/FileRun.h"
#include "fileapp/Stages.h"
#include "fileapp/Unit2.h"
#include "fileapp/Unit3.h"

namespace Brenvik {

extern const char* const Unit1Form;  // the form data, built in

std::vector<std::string> FileList;
uint8_t EncryptMode = 0;
TFolderRef FileRoot;
std::chrono::steady_clock::time_point RunStartTime;
KeySettings::TKeySettings Keys;
TForm1* Form1 = nullptr;

namespace {

// Only a regular file counts: a folder, a pipe, a device or a link is no
// file to code (coding a link would replace the link and leave its target
// plain).
bool RegularFileExists(const std::string& P) {
  struct stat St;
  return !P.empty() && lstat(P.c_str(), &St) == 0 && S_ISREG(St.st_mode);
}

std::string Count(size_t N) { return std::to_string(N); }

}  // namespace

std::string FormatDuration(std::chrono::seconds Elapsed) {
  const long long S = std::max<long long>(0, Elapsed.count()) % 86400;
  char Text[16];
  std::snprintf(Text, sizeof Text, "%02lld:%02lld:%02lld", S / 3600, S / 60 % 60, S % 60);
  return Text;
}

struct TForm1::TFolderChoice {
  const char* Title;
  const char* Instruction;
  bool Encrypt;  // which entries are kept, and the direction
  const char* ButtonCaption;
};

static const TMethodList& Form1Methods() {
  static const TMethodList M = {
      MethodEntry<TNotifyEvent>("FormCreate", &TForm1::FormCreate),
      MethodEntry<TNotifyEvent>("OpenFileChange", &TForm1::OpenFileChange),
      MethodEntry<TNotifyEvent>("SelectFile1Click", &TForm1::SelectFile1Click),
      MethodEntry<TNotifyEvent>("SelectDirectory1Click", &TForm1::SelectDirectory1Click),
      MethodEntry<TNotifyEvent>("Button1Click", &TForm1::Button1Click),
      MethodEntry<TProgressEvent>("CipherManager1Progress", &TForm1::CipherManager1Progress),
  };
  return M;
}
const TComponentClassInfo TForm1::ClassInfo{
    {{"TForm1", &AppCommon::TMainWindow::ClassInfo}, nullptr}, nullptr, &Form1Methods};

TForm1::TForm1(TComponent* AOwner) : TMainWindow(AOwner, Keys) { LoadForm(Unit1Form); }

void TForm1::BindComponents() {
  TMainWindow::BindComponents();
  Panel2 = Field<TPanel>("Panel2");
  Bevel1 = Field<TBevel>("Bevel1");
  Label1 = Field<TLabel>("Label1");
  OpenFile = Field<TLMDFileOpenEdit>("OpenFile");
  LblEncryption = Field<TAbLED>("LblEncryption");
  Panel1 = Field<TPanel>("Panel1");
  Label2 = Field<TLabel>("Label2");
  Button1 = Field<TButton>("Button1");
  ProgressBar1 = Field<TProgressBar>("ProgressBar1");
  StatusBar1 = Field<TStatusBar>("StatusBar1");
  MainMenu = Field<TMainMenu>("MainMenu");
  SelectFiles1 = Field<TMenuItem>("SelectFiles1");
  SelectFile1 = Field<TMenuItem>("SelectFile1");
  N3 = Field<TMenuItem>("N3");
  SelectDirectory1 = Field<TMenuItem>("SelectDirectory1");
  Start1 = Field<TMenuItem>("Start1");
  N2 = Field<TMenuItem>("N2");
  N1 = Field<TMenuItem>("N1");
  BrowseDlg = Field<TLMDBrowseDlg>("BrowseDlg");
  FindFile1 = Field<TFindFile>("FindFile1");
}

void TForm1::FormCreate(TObject* Sender) {
  FileList.clear();
  TMainWindow::FormCreate(Sender);
}

std::unique_ptr<KeySettings::TGeneralKeysForm> TForm1::NewGeneralKeysForm() {
  return std::unique_ptr<KeySettings::TGeneralKeysForm>(new TForm3(this));
}

void TForm1::SetReady(bool Encrypt, const std::string& ButtonCaption) {
  EncryptMode = Encrypt ? 1 : 0;
  Button1->SetCaption(ButtonCaption);
  Label2->SetCaption(Encrypt ? "Start Encryption" : "Start Decryption");
  Button1->SetEnabled(true);
  Start1->SetCaption(Encrypt ? "&Start Encryption" : "&Start Decryption");
  Start1->SetEnabled(true);
}

void TForm1::OpenFileChange(TObject*) {
  const std::string Text = OpenFile->Text();
  if (RegularFileExists(Text)) {
    FileList.assign(1, Text);
    FileRoot.reset();
    ChoiceLeftOut.clear();
    const bool Encrypt = !IsEncryptedName(Text);
    SetReady(Encrypt, Encrypt ? "&Encrypt File" : "&Decrypt File");
  } else {
    Button1->SetEnabled(false);
    Start1->SetEnabled(false);
  }
}

void TForm1::SetFileBoxQuietly(const std::string& Text) {
  const TNotifyEvent Handler = OpenFile->OnChange;
  OpenFile->OnChange = {};
  struct TReattach {
    TLMDFileOpenEdit* Box;
    const TNotifyEvent& Handler;
    ~TReattach() { Box->OnChange = Handler; }
  } Reattach{OpenFile, Handler};
  OpenFile->SetText(Text);
}

void TForm1::ChooseFolder(const TFolderChoice& Choice) {
  BrowseDlg->SetTitle(Choice.Title);
  BrowseDlg->SetInstruction(Choice.Instruction);
  if (!BrowseDlg->Execute()) return;
  const std::string Folder = BrowseDlg->SelectedFolder();

  // The folder is held open from here to the run, which finds its files
  // below this very folder.
  FindFile1->FindFiles(Folder + "/", "*.*");
  FileRoot = FindFile1->Root();
  ChoiceLeftOut = FindFile1->LeftOut();
  std::vector<std::string> Chosen;
  for (const auto& P : FindFile1->FoundList())
    if (IsEncryptedName(P) != Choice.Encrypt) Chosen.push_back(P);
  FileList = std::move(Chosen);

  SetReady(Choice.Encrypt, Choice.ButtonCaption);
  SetFileBoxQuietly(Folder);
  StatusBar1->Panels(1)->SetText("File(s) 0 of " + Count(FileList.size()));
}

void TForm1::SelectFile1Click(TObject*) {
  static const TFolderChoice Decrypt{"Decrypt Folder", "Only files that are encrypted will be included in selection.",
                                     false, "&Decrypt Folder"};
  ChooseFolder(Decrypt);
}

void TForm1::SelectDirectory1Click(TObject*) {
  static const TFolderChoice Encrypt{"Encrypt Folder", "Any file that is not encrypted will be included in selection.",
                                     true, "&Encrypt Folder"};
  ChooseFolder(Encrypt);
}

// While a run goes on, the work list and the direction must stay as they are.
void TForm1::SetChoosing(bool Enabled) {
  OpenFile->SetEnabled(Enabled);
  SelectFiles1->SetEnabled(Enabled);
  SelectFile1->SetEnabled(Enabled);
  SelectDirectory1->SetEnabled(Enabled);
}

// What a run has coded so far, for its status line.
struct TForm1::TRunTally {
  bool Encrypt;
  size_t Total;
  std::string LeftOutNote;  // a run that left something out never reads as complete
  size_t Done = 0;          // files coded, not files visited
};

void TForm1::Button1Click(TObject*) {
  std::unique_ptr<TForm2> Form2(new TForm2(this));
  RunStartTime = std::chrono::steady_clock::now();
  Button1->SetEnabled(false);
  Start1->SetEnabled(false);
  SetChoosing(false);
  const bool Encrypt = EncryptMode == 1;
  const size_t Total = FileList.size();
  // The last run's results no longer stand once this one asks its questions.
  StatusBar1->Panels(0)->SetText("Duration");
  StatusBar1->Panels(1)->SetText("File(s) 0 of " + Count(Total));
  // However the run ends, also through a failure, the window shows a run
  // that has stopped and the user can choose again; a run refused before it
  // began keeps the user's choice, ready to start.
  struct TEnd {
    TForm1* Form;
    bool KeepChoice = false;
    ~TEnd() { Form->EndRun(KeepChoice); }
  } End{this};

  switch (PrepareKeys(*Form2, Encrypt)) {
    case KeySettings::TKeysOutcome::Ready: break;
    case KeySettings::TKeysOutcome::Refused: End.KeepChoice = true; return;
    case KeySettings::TKeysOutcome::Cancelled: return;
  }
  if (!Encrypt && !Keys.UseGeneralKey)
    ShowMessageBox(
        "Entering incorrect decryption keys \r\nwill render a file completely useless.\r\n\r\n"
        "Make sure your keys are correct.",
        TMsgIcon::Warning);
  PrepareRun(Encrypt);

  TRunTally Run{Encrypt, Total, ChoiceLeftOut.empty() ? "" : "; " + LeftOutCount(ChoiceLeftOut) + " left out"};
  CodeWorkList(Run);
  FinishRun(Run);
}

void TForm1::ShowTally(const TRunTally& Run) {
  StatusBar1->Panels(1)->SetText((Run.Encrypt ? "Encrypted " : "Decrypted ") + Count(Run.Done) + " of " +
                                 Count(Run.Total) + " file(s)" + Run.LeftOutNote);
}

void TForm1::CodeWorkList(TRunTally& Run) {
  // The lamp is lit while the run codes, and only then.
  LblEncryption->SetCaption(Run.Encrypt ? "Working..." : "Decrypting");
  LblEncryption->SetChecked(true);
  try {
    for (size_t I = 0; I < Run.Total; ++I) CodeListEntry(Run, I);
  } catch (...) {
    ShowTally(Run);  // an encryption failure stops the run here
    Label2->SetCaption("Encryption stopped");
    throw;
  }
}

void TForm1::CodeListEntry(TRunTally& Run, size_t I) {
  const std::string P = FileList[I];
  StatusBar1->Panels(1)->SetText((Run.Encrypt ? "Encrypting file(s) " : "Decrypting file(s) ") + Count(I + 1) + " of " +
                                 Count(Run.Total));
  ProgressBar1->SetHint(StripPath(P));
  ProgressBar1->SetText(StripPath(P));
  if (!Run.Encrypt) {
    if (DecryptOneFile(P)) ++Run.Done;
    return;
  }
  try {
    EncryptOneFile(P);
  } catch (const EPlainFileKept&) {
    ++Run.Done;  // its encrypted file is complete; the failure stops the run
    throw;
  }
  ++Run.Done;
}

void TForm1::FinishRun(const TRunTally& Run) {
  ShowTally(Run);
  // A file that failed or was skipped leaves "Starting Decryption..." behind.
  if (Run.Done < Run.Total)
    Label2->SetCaption(Count(Run.Total - Run.Done) + " file(s) not decrypted");
  else if (!ChoiceLeftOut.empty())
    Label2->SetCaption(LeftOutCount(ChoiceLeftOut) + " left out");
  else
    Label2->SetCaption(Run.Encrypt ? "Encryption Completed..." : "Decryption Completed...");
  ShowNotWorking();
  if (!ChoiceLeftOut.empty()) ShowMessageBox(LeftOutMessage(ChoiceLeftOut, Run.Encrypt), TMsgIcon::Warning);
  if (!Decrypted.empty()) OfferToDeleteEncrypted();
}

void TForm1::ShowNotWorking() {
  LblEncryption->SetCaption("Not Working");
  LblEncryption->SetChecked(false);
}

void TForm1::EndRun(bool KeepChoice) {
  RunTree.reset();
  RunFiles = TRunFiles();
  PlainFound.clear();
  Decrypted.clear();
  SetChoosing(true);
  ShowNotWorking();
  ProgressBar1->SetText("");
  if (KeepChoice) {  // nothing ran: the same choice can be started again
    Button1->SetEnabled(true);
    Start1->SetEnabled(true);
    return;
  }
  SetFileBoxQuietly("");
  Button1->SetCaption("&Start Encryption");
  Start1->SetCaption("&Start Encryption");
}

TFileRef TForm1::Locate(const std::string& P) { return RunTree ? RunTree->Resolve(P) : ResolveTypedFile(P); }

// Temporary files that a killed run left in the chosen folder: no run holds
// them any more, and they may hold decrypted data.
void TForm1::RemoveLeftovers() {
  if (RunTree) Brenvik::RemoveLeftovers(*RunTree, FindFile1->Leftovers());
}

void TForm1::PrepareRun(bool Encrypt) {
  if (FileRoot) RunTree = std::make_unique<TFolderTree>(FileRoot);
  RemoveLeftovers();
  RunFiles = RunFilesOf(FileList, [this](const std::string& P) { return Locate(P); });
  ReplacePlain = !Encrypt && AskToReplacePlainFiles();
  Decrypted.clear();
}

// A decryption replaces no plain file without asking: that file may have
// been edited since it was encrypted. What the user agrees to replace is
// the files as they are now; a file of the run itself is none of them.
bool TForm1::AskToReplacePlainFiles() {
  PlainFound.clear();
  size_t Existing = 0;
  for (const std::string& P : FileList) {
    if (DecryptsOntoItself(P)) continue;  // refused when the run reaches it
    try {
      if (const std::optional<TFileState> Plain = PlainFileOf(Locate(P))) {
        const bool RunFile = RunFiles.Contains(Plain->Id);
        PlainFound.emplace(P, TPlainFound{RunFile, *Plain});
        Existing += !RunFile;
      }
    } catch (const EStreamError&) {
      // reported when the run reaches the file
    }
  }
  if (Existing == 0) return false;
  const std::string Question = Count(Existing) +
                               " decrypted file(s) already exist. Replace them?\r\n\r\n"
                               "No keeps them as they are and skips their encrypted files.";
  return AskYesNo(Question, "", false);
}

// The encrypted files stay until the user, who alone can tell whether the
// keys were right, lets them go; each goes only while its name still leads
// to the file that was decrypted.
void TForm1::OfferToDeleteEncrypted() {
  const std::string Question = Count(Decrypted.size()) +
                               " file(s) were decrypted. Delete their encrypted files now?\r\n\r\n"
                               "A wrong key cannot be detected: keep them until you have checked the decrypted files.";
  if (!AskYesNo(Question, "", false)) return;
  for (const TDecrypted& D : Decrypted) {
    try {
      const TFileRef File = Locate(D.Path);
      RemoveIfSame(*File.Folder, File.Name, D.Id);
    } catch (const EStreamError&) {
      // a folder that cannot be reached again keeps its encrypted file
    }
  }
}

void TForm1::EncryptOneFile(const std::string& P) {
  Label2->SetCaption("Starting Encryption...");
  RefreshWindow();
  const TStagePair Stages = EncryptionStages(*CipherManager1, *CipherManager2);
  EncryptFileSafely(Locate(P), Stages.First, Stages.Second, &RunFiles);
  Label2->SetCaption("Encryption Completed...");
}

bool TForm1::DecryptOneFile(const std::string& P) {
  Label2->SetCaption("Starting Decryption...");
  RefreshWindow();
  const std::string OntoItself = DecryptOntoItselfReason(P);
  if (!OntoItself.empty()) {
    ShowMessageBox("Cannot decrypt " + P + ": " + OntoItself + ".", TMsgIcon::Error);
    return false;
  }
  const auto Found = PlainFound.find(P);
  const TPlainFound* Plain = Found == PlainFound.end() ? nullptr : &Found->second;
  const TFileState* Agreed = ReplacePlain && Plain && !Plain->RunFile ? &Plain->State : nullptr;
  TDecrypted D{P, {}};
  try {
    const TStagePair Stages = DecryptionStages(*CipherManager1, *CipherManager2);
    if (!DecryptFileSafely(Locate(P), Stages.First, Stages.Second, Agreed, &D.Id)) return KeptPlainFile(P, Plain);
  } catch (const EFileNotDurable& E) {
    // The plain file is there; the encrypted one is not offered for deletion.
    ShowMessageBox(E.what(), TMsgIcon::Error);
    Label2->SetCaption("Decryption Completed...");
    return true;
  } catch (const EStreamError& E) {
    // A file that cannot be read or written: no key is to blame.
    ShowMessageBox(E.what(), TMsgIcon::Error);
    return false;
  } catch (const std::exception& E) {
    ShowMessageBox("Incorrect encryption key entered!\r\n\r\n" + P + ": " + E.what(), TMsgIcon::Error);
    return false;
  } catch (...) {
    ShowMessageBox("Incorrect encryption key entered!\r\n\r\n" + P, TMsgIcon::Error);
    return false;
  }
  Decrypted.push_back(D);
  Label2->SetCaption("Decryption Completed...");
  return true;
}

bool TForm1::KeptPlainFile(const std::string& P, const TPlainFound* Found) {
  const std::string Plain = DecryptedName(P);
  if (!Found)
    ShowMessageBox("File " + Plain + " appeared during the run; it is kept as it is, and " + P + " was not decrypted.",
                   TMsgIcon::Error);
  else if (Found->RunFile)
    ShowMessageBox("Cannot decrypt " + P + ": its decrypted file would replace " + Plain +
                       ", which is itself to be decrypted in this run.",
                   TMsgIcon::Error);
  return false;  // else the user chose to keep it
}

bool TForm1::RefreshDue() const {
  constexpr auto Interval = std::chrono::milliseconds(16);
  return std::chrono::steady_clock::now() - LastRefresh >= Interval;
}

void TForm1::RefreshWindow() {
  if (RefreshDue()) {
    LastRefresh = std::chrono::steady_clock::now();
    Application->ProcessMessages();
  }
  // A close asked for during the run (E&xit, the close box) waits for it.
  static const std::string Closing = "Closing when this run is over";
  if (CloseQueued() && LblEncryption->Checked() && LblEncryption->Caption() != Closing)
    LblEncryption->SetCaption(Closing);
}

void TForm1::CipherManager1Progress(TObject*, int64_t Current, int64_t Maximal) {
  // Between two refreshes nobody sees the bar or the time: only the last
  // report before a refresh, and the end of each stage, which leaves the
  // bar empty, are shown.
  if (Maximal != 0 && !RefreshDue()) return;
  const auto Elapsed =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - RunStartTime);
  StatusBar1->Panels(0)->SetText("Duration : " + FormatDuration(Elapsed));
  ProgressBar1->SetMax(Maximal);
  ProgressBar1->SetPosition(Current);
  RefreshWindow();
}

}  // namespace Brenvik
