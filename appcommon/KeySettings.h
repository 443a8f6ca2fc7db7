// Key handling shared by both programs: the three settings in the per-user
// registry, the build's default keys, the sealed form of the stored keys, the
// key-source items and the two key dialogs. Each program's windows use one
// TKeySettings with their own settings component, menu items and dialogs.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/gui/Gui.h"
#include "platform/settings/IniCtrl.h"

namespace KeySettings {

inline const std::string SettingsSection = "\\Software\\Tessaro";
inline const std::string GeneralKey1Value = "General Key 1";
inline const std::string GeneralKey2Value = "General Key 2";
inline const std::string UseGeneralKeyValue = "Use General Key";

// The build's default key texts of the first and second stage.
const std::string& DefaultGeneralKey1();
const std::string& DefaultGeneralKey2();

class TKeySettings {
public:
  TKeySettings() = default;
  TKeySettings(const TKeySettings&) = delete;
  TKeySettings& operator=(const TKeySettings&) = delete;
  ~TKeySettings();  // wipes the keys

  bool UseGeneralKey = false;
  std::string GeneralKey1, GeneralKey2;

  // Reads the keys and then the flag. A value of the wrong type raises at
  // that value, and the values after it keep their start values (empty
  // keys, special keys). A sealed key
  // that cannot be unsealed takes its default and is named to Unreadable.
  void Read(TLMDIniCtrl& Ini, const std::function<void(const std::string& ValueName)>& Unreadable);
  // At close, the two keys in one transaction, then the flag: every value
  // that was read, or that the user set since. A value that could not be
  // read (of the wrong type, or a key that cannot be unsealed) is not
  // written back, so what is stored there is not lost. Nor is a value this
  // program has not changed since it last read or wrote it, once another
  // program has written it since: what the other saved is newer. The two
  // keys count as one value here, so the pair stored is one program's.
  void WriteAll(TLMDIniCtrl& Ini);
  // The general-keys dialog's save: the two keys take effect, then are
  // written at once, together; they stay in force when the write fails.
  void SaveGeneralKeys(TLMDIniCtrl& Ini, const std::string& Key1, const std::string& Key2);
  // The key-source items' choice.
  void SetUseGeneralKey(bool General);

private:
  // What this program knows of one stored value: whether the value in
  // memory may be written (it is the stored one or the user's), and the
  // value as this program last read or wrote it, in memory and in the store.
  // A value in memory still as seen is no change of this program's.
  template <class T>
  struct TSeen {
    bool Known = false;
    std::optional<T> Value;  // nothing: neither read nor written
    TStoredValue Stored;
    bool Changed(const T& Now) const { return Known && Value != Now; }
  };
  // Writes the known keys together; unless Always, only while both are
  // still stored as this program saw them.
  void WriteKeys(TLMDIniCtrl& Ini, bool Always);
  void WriteFlag(TLMDIniCtrl& Ini);
  // Wipes what was seen of one key, or of all values.
  static void Forget(TSeen<std::string>& Seen);
  void Forget();

  TSeen<std::string> Seen1, Seen2;
  TSeen<bool> SeenFlag;
};

// The main window's creation: reads the settings (a key that cannot be read
// is reported in a box) and sets the key-source check marks. A value of the
// wrong type raises before the marks are set.
void ReadAtCreate(TKeySettings& Keys, TLMDIniCtrl& Ini, TMenuItem& UseGeneralItem, TMenuItem& UseSpecialItem);
// The main window's close: writes all three; a failure is shown and the
// window still closes.
void WriteAtClose(TKeySettings& Keys, TLMDIniCtrl& Ini);
// One handler serves both key-source items: it toggles, whichever was chosen.
void ToggleKeySource(TKeySettings& Keys, TMenuItem& UseGeneralItem, TMenuItem& UseSpecialItem);

// The key-entry dialog of a run (both programs' TForm2).
class TKeyEntryForm : public TForm {
public:
  static const TComponentClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }

  TLabel* Label1 = nullptr;
  TEdit* Edit1 = nullptr;
  TButton* Button1 = nullptr;
  TButton* Button2 = nullptr;

protected:
  explicit TKeyEntryForm(TComponent* AOwner) : TForm(AOwner) {}
  void BindComponents() override;
};

// Asks for the two special keys in turn, handing each to Prepare (1 or 2,
// key text). Each prompt opens empty with the focus in its key box. False
// when the user cancels; no further prompt follows then.
bool AskSpecialKeys(TKeyEntryForm& Dialog, const std::function<void(int Stage, const std::string& Key)>& Prepare);

// An encryption with an empty key protects nothing: anyone can decrypt it.
// A decryption needs no check, since data made with empty keys must still
// open. This warning box says which key is empty and what the user can do.
void WarnEmptyKeys(bool GeneralKeys, bool Key1Empty, bool Key2Empty);

enum class TKeysOutcome {
  Ready,      // both stages are keyed
  Cancelled,  // the user cancelled a key prompt
  Refused,    // an encryption would have run with an empty key; nothing is keyed
};

// Keys both stages of a command: with the general keys, or with special keys
// asked for in Dialog. Prepare takes each stage's key as AskSpecialKeys
// hands it. An encryption is checked once its keys are known (the general
// keys before they are prepared, special keys after both prompts). Empty
// general keys are warned about and EditGeneralKeys (the program's general-
// keys dialog; true when saved) opens; once saved keys are usable the
// command goes on with them, so the user need not start it again. Empty
// typed keys are refused after the warning.
TKeysOutcome PrepareKeys(const TKeySettings& Keys, TKeyEntryForm& Dialog, bool Encrypt,
                         const std::function<void(int Stage, const std::string& Key)>& Prepare,
                         const std::function<bool()>& EditGeneralKeys);

// The general-keys dialog (both programs' TForm3).
class TGeneralKeysForm : public TForm {
public:
  static const TComponentClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }

  TLabel* Label1 = nullptr;
  TEdit* EdtKey1 = nullptr;
  TLabel* Label2 = nullptr;
  TEdit* EdtKey2 = nullptr;
  TButton* BtnSave = nullptr;
  TButton* BtnCancel = nullptr;

protected:
  explicit TGeneralKeysForm(TComponent* AOwner) : TForm(AOwner) {}
  void BindComponents() override;
};

// Shows the dialog with the current general keys, the focus in the first
// box with its text selected, so that typing replaces a key; a save takes the
// edits as they stand and writes them at once, anything else changes
// nothing. True when the keys were saved.
bool EditGeneralKeys(TGeneralKeysForm& Dialog, TKeySettings& Keys, TLMDIniCtrl& Ini);

}  // namespace KeySettings
