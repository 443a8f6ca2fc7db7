// Brenvik's main window: the choice of a file or folder, the two-stage run
// over the work list, and its status, progress and duration display.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "fileapp/FileRun.h"
#include "appcommon/MainWindow.h"
#include "fileapp/findfile.h"

namespace Brenvik {

// The window's workflow state; one set per process.
extern std::vector<std::string> FileList;  // what the next run codes, in order
extern uint8_t EncryptMode;                // 1: the next run encrypts; 0: it decrypts
extern TFolderRef FileRoot;                // the chosen folder, held open; none for one file
extern std::chrono::steady_clock::time_point RunStartTime;
extern KeySettings::TKeySettings Keys;  // UseGeneralKey, GeneralKey1, GeneralKey2

// Elapsed time as "HH:MM:SS" within one day (25 hours show as 01:00:00).
std::string FormatDuration(std::chrono::seconds Elapsed);

class TForm1 : public AppCommon::TMainWindow {
public:
  static const TComponentClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  explicit TForm1(TComponent* AOwner);

  TPanel* Panel2 = nullptr;
  TBevel* Bevel1 = nullptr;
  TLabel* Label1 = nullptr;
  TLMDFileOpenEdit* OpenFile = nullptr;
  TAbLED* LblEncryption = nullptr;
  TPanel* Panel1 = nullptr;
  TLabel* Label2 = nullptr;
  TButton* Button1 = nullptr;
  TProgressBar* ProgressBar1 = nullptr;
  TStatusBar* StatusBar1 = nullptr;
  TMainMenu* MainMenu = nullptr;
  TMenuItem *SelectFiles1 = nullptr, *SelectFile1 = nullptr, *N3 = nullptr, *SelectDirectory1 = nullptr,
            *Start1 = nullptr, *N2 = nullptr, *N1 = nullptr;
  TLMDBrowseDlg* BrowseDlg = nullptr;
  TFindFile* FindFile1 = nullptr;

  // Published handlers (with those of TMainWindow).
  void FormCreate(TObject* Sender);
  void OpenFileChange(TObject* Sender);
  void SelectFile1Click(TObject* Sender);
  void SelectDirectory1Click(TObject* Sender);
  void Button1Click(TObject* Sender);
  void CipherManager1Progress(TObject* Sender, int64_t Current, int64_t Maximal);

  // Code one file of the work list; DecryptOneFile answers whether it
  // decrypted the file (a failure has been shown; a plain file the user
  // keeps is skipped).
  void EncryptOneFile(const std::string& P);
  bool DecryptOneFile(const std::string& P);

protected:
  void BindComponents() override;
  std::unique_ptr<KeySettings::TGeneralKeysForm> NewGeneralKeysForm() override;

private:
  struct TFolderChoice;
  void ChooseFolder(const TFolderChoice& Choice);
  // Sets the file box's text without running its change handler.
  void SetFileBoxQuietly(const std::string& Text);
  void SetReady(bool Encrypt, const std::string& ButtonCaption);
  void SetChoosing(bool Enabled);
  void ShowNotWorking();
  // Back to idle, or, for a run refused before it began, to the choice made.
  void EndRun(bool KeepChoice);
  // The file of the work list named P, looked up below the chosen folder.
  TFileRef Locate(const std::string& P);
  void RemoveLeftovers();
  // Sets up the run going on once its keys are in: its folders, its own
  // files and, for a decryption, the plain files it may replace.
  void PrepareRun(bool Encrypt);
  bool AskToReplacePlainFiles();
  struct TPlainFound;
  // Says why the plain file of P was not replaced, when the user did not
  // choose so; answers false, as the file was not decrypted.
  bool KeptPlainFile(const std::string& P, const TPlainFound* Found);
  void OfferToDeleteEncrypted();
  // The steps of a run once its keys are in: the loop over the work list,
  // one entry of it, and the summary with what the run still has to say.
  struct TRunTally;
  void CodeWorkList(TRunTally& Run);
  void CodeListEntry(TRunTally& Run, size_t I);
  void ShowTally(const TRunTally& Run);
  void FinishRun(const TRunTally& Run);

  // Lets the window process its messages, at most about 60 times a second:
  // after every 4096-byte chunk and every small file that would cost more
  // than the coding itself.
  void RefreshWindow();
  bool RefreshDue() const;
  std::chrono::steady_clock::time_point LastRefresh;

  // What the folder choice could not read; a run over that choice says so.
  TLeftOutList ChoiceLeftOut;

  // State of the run going on.
  std::unique_ptr<TFolderTree> RunTree;  // for a folder run
  TRunFiles RunFiles;                    // the work list's files, never replaced
  // A file under the decrypted name of an entry of the work list, as the
  // run found it before it asked whether to replace such files.
  struct TPlainFound {
    bool RunFile;  // itself in the work list: never replaced
    TFileState State;
  };
  std::unordered_map<std::string, TPlainFound> PlainFound;  // by entry
  // The user agreed to replace the plain files found (those not in the list).
  bool ReplacePlain = false;
  // An encrypted file decrypted by this run, by path and not by folder, so
  // that however many folders a run passes it holds few of them open.
  struct TDecrypted {
    std::string Path;
    TFileId Id;
  };
  std::vector<TDecrypted> Decrypted;
};

extern TForm1* Form1;

}  // namespace Brenvik
