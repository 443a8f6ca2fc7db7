/*
 * Holds the two general keys and the key-source flag, reads them from the settings store, and
 * writes back only what this program knows and may overwrite. For each value, a TSeen records
 * whether the value in memory may be written, the value last read or written, and its stored form.
 * WriteKeys and WriteFlag pass those stored forms to WriteTogether as conditions, so a value this
 * program left unchanged is written only while the store still matches. Key texts are overwritten
 * before release. The free functions tie this to the menu items, the key prompts and the
 * general-keys dialog.
 */
#include "appcommon/KeySettings.h"

#include "platform/core/SecureMemory.h"

namespace KeySettings {

namespace {

// Overwrites the characters with zeros before clearing, so the key text does not stay in the
// buffer; an empty string has nothing to fill.
void Wipe(std::string& S) {
  if (!S.empty()) SecureFill(S.data(), S.size(), 0);
  S.clear();
}

}  // namespace

TKeySettings::~TKeySettings() {
  Wipe(GeneralKey1);
  Wipe(GeneralKey2);
  Forget();
}

// Both the remembered key and its stored form are wiped, then Seen resets to unknown, with no
// value and no stored form, so it is not written until it is read or set again.
void TKeySettings::Forget(TSeen<std::string>& Seen) {
  if (Seen.Value) Wipe(*Seen.Value);
  if (Seen.Stored) Wipe(Seen.Stored->Data);  // a plain key of an earlier version
  Seen = {};
}

void TKeySettings::Forget() {
  Forget(Seen1);
  Forget(Seen2);
  SeenFlag = {};
}

// Every value starts unknown, so a throw other than ESettingsUnreadable leaves the values not yet
// read unknown, and WriteAll skips them.
void TKeySettings::Read(TLMDIniCtrl& Ini, const std::function<void(const std::string&)>& Unreadable) {
  // The start values, which a value of the wrong type leaves in place.
  UseGeneralKey = false;
  Wipe(GeneralKey1);
  Wipe(GeneralKey2);
  Forget();
  // On success the key becomes known and Value keeps a copy for Changed. On ESettingsUnreadable
  // the key takes its default but stays unknown, so that value is not written back at close.
  auto ReadKey = [&](const std::string& Name, const std::string& Default, std::string& Key, TSeen<std::string>& Seen) {
    try {
      Key = Ini.ReadProtectedString(SettingsSection, Name, Default, &Seen.Stored);
      Seen.Known = true;
      Seen.Value = Key;
    } catch (const ESettingsUnreadable&) {
      Key = Default;
      if (Unreadable) Unreadable(Name);
    }
  };
  ReadKey(GeneralKey1Value, DefaultGeneralKey1(), GeneralKey1, Seen1);
  ReadKey(GeneralKey2Value, DefaultGeneralKey2(), GeneralKey2, Seen2);
  // The flag defaults to true. A throw here is not caught, leaving UseGeneralKey false and
  // SeenFlag unknown.
  UseGeneralKey = Ini.ReadBool(SettingsSection, UseGeneralKeyValue, true, &SeenFlag.Stored);
  SeenFlag.Known = true;
  SeenFlag.Value = UseGeneralKey;
}

void TKeySettings::WriteAll(TLMDIniCtrl& Ini) {
  // Always is true once either known key differs from what was seen. For example, if only key 1
  // was edited, both known keys are written with no check of the store.
  WriteKeys(Ini, Seen1.Changed(GeneralKey1) || Seen2.Changed(GeneralKey2));
  WriteFlag(Ini);
}

void TKeySettings::WriteKeys(TLMDIniCtrl& Ini, bool Always) {
  // Neither key was read or set, so there is nothing this program may write.
  if (!Seen1.Known && !Seen2.Known) return;
  std::vector<TLMDIniCtrl::TUnchanged> IfUnchanged;
  // Both stored forms are conditions, so a change by another program to either key keeps this
  // program's whole pair out.
  if (!Always)
    IfUnchanged = {{SettingsSection, GeneralKey1Value, Seen1.Stored},
                   {SettingsSection, GeneralKey2Value, Seen2.Stored}};
  // The stored forms of this write become the next comparison point.
  TStoredValue Stored1, Stored2;
  const bool Written = Ini.WriteTogether(
      [&] {
        if (Seen1.Known) Stored1 = Ini.WriteProtectedString(SettingsSection, GeneralKey1Value, GeneralKey1);
        if (Seen2.Known) Stored2 = Ini.WriteProtectedString(SettingsSection, GeneralKey2Value, GeneralKey2);
      },
      IfUnchanged);
  if (!Written) return;  // the other program's keys stand
  // The old copy is wiped before being replaced; a key still unknown stays unknown.
  auto Remember = [](TSeen<std::string>& Seen, const std::string& Key, TStoredValue& Stored) {
    if (!Seen.Known) return;
    Forget(Seen);
    Seen = {true, Key, std::move(Stored)};
  };
  Remember(Seen1, GeneralKey1, Stored1);
  Remember(Seen2, GeneralKey2, Stored2);
}

void TKeySettings::WriteFlag(TLMDIniCtrl& Ini) {
  if (!SeenFlag.Known) return;
  std::vector<TLMDIniCtrl::TUnchanged> IfUnchanged;
  // The flag is written unconditionally only when this program changed it since it was seen.
  if (!SeenFlag.Changed(UseGeneralKey)) IfUnchanged = {{SettingsSection, UseGeneralKeyValue, SeenFlag.Stored}};
  TStoredValue Stored;
  if (!Ini.WriteTogether([&] { Stored = Ini.WriteBool(SettingsSection, UseGeneralKeyValue, UseGeneralKey); },
                         IfUnchanged))
    return;  // the other program's choice stands
  SeenFlag.Value = UseGeneralKey;
  SeenFlag.Stored = Stored;
}

void TKeySettings::SaveGeneralKeys(TLMDIniCtrl& Ini, const std::string& Key1, const std::string& Key2) {
  GeneralKey1 = Key1;
  GeneralKey2 = Key2;
  // Marking both keys known lets even a key that could not be read be overwritten, and Always
  // writes them whatever the store now holds.
  Seen1.Known = Seen2.Known = true;  // the user has replaced what could not be read
  WriteKeys(Ini, true);
}

void TKeySettings::SetUseGeneralKey(bool General) {
  UseGeneralKey = General;
  // Known is set so that WriteFlag writes the choice even when the flag could not be read.
  SeenFlag.Known = true;
}

void ReadAtCreate(TKeySettings& Keys, TLMDIniCtrl& Ini, TMenuItem& UseGeneralItem, TMenuItem& UseSpecialItem) {
  // One box is shown for each key that cannot be unsealed; the check marks below are set only
  // after Read returns.
  Keys.Read(Ini, [](const std::string& Name) {
    ShowMessageBox("The stored \"" + Name +
                       "\" cannot be read for this user. Its default key is used, "
                       "and the stored value is kept until new general keys are saved.",
                   TMsgIcon::Warning);
  });
  UseGeneralItem.SetChecked(Keys.UseGeneralKey);
  UseSpecialItem.SetChecked(!Keys.UseGeneralKey);
}

void WriteAtClose(TKeySettings& Keys, TLMDIniCtrl& Ini) {
  // The exception is caught so that the close goes on.
  try {
    Keys.WriteAll(Ini);
  } catch (const std::exception& E) {
    Application->ShowException(E);
  }
}

void ToggleKeySource(TKeySettings& Keys, TMenuItem& UseGeneralItem, TMenuItem& UseSpecialItem) {
  // The new state is the opposite of the general item's current mark, whichever item was clicked.
  const bool General = !UseGeneralItem.Checked();
  UseSpecialItem.SetChecked(!General);
  UseGeneralItem.SetChecked(General);
  Keys.SetUseGeneralKey(UseGeneralItem.Checked());
}

const TComponentClassInfo TKeyEntryForm::ClassInfo{{{"TKeyEntryForm", &TForm::ClassInfo}, nullptr}, nullptr};

void TKeyEntryForm::BindComponents() {
  Label1 = Field<TLabel>("Label1");
  Edit1 = Field<TEdit>("Edit1");
  Button1 = Field<TButton>("Button1");
  Button2 = Field<TButton>("Button2");
}

// Each prompt's box is cleared before and after it is shown, and the copy is wiped once Prepare
// has it. A cancel at stage 1 returns before stage 2 is shown.
bool AskSpecialKeys(TKeyEntryForm& Dialog, const std::function<void(int, const std::string&)>& Prepare) {
  for (int Stage = 1; Stage <= 2; ++Stage) {
    Dialog.SetCaption("Enctyption Key: " + std::to_string(Stage));
    Dialog.Edit1->SetText("");
    if (Dialog.ShowModal() != mrOk) return false;
    std::string Key = Dialog.Edit1->Text();
    Dialog.Edit1->SetText("");
    Prepare(Stage, Key);
    Wipe(Key);
  }
  return true;
}

// For example, GeneralKeys true with only Key2Empty gives "General Key 2 is empty".
void WarnEmptyKeys(bool GeneralKeys, bool Key1Empty, bool Key2Empty) {
  std::string Which;
  if (Key1Empty && Key2Empty)
    Which = GeneralKeys ? "Both general keys are" : "Both keys are";
  else if (GeneralKeys)
    Which = std::string("General Key ") + (Key1Empty ? "1" : "2") + " is";
  else
    Which = std::string(Key1Empty ? "The first key" : "The second key") + " is";
  ShowMessageBox(Which +
                     " empty. Anyone can decrypt what an empty key encrypts, so nothing has been encrypted.\r\n\r\n" +
                     (GeneralKeys ? "Set both general keys: the encryption starts once they are saved."
                                  : "Start again and type a key at both prompts."),
                 TMsgIcon::Warning);
}

TKeysOutcome PrepareKeys(const TKeySettings& Keys, TKeyEntryForm& Dialog, bool Encrypt,
                         const std::function<void(int Stage, const std::string& Key)>& Prepare,
                         const std::function<bool()>& EditGeneralKeys) {
  // Special keys are handed to Prepare as they are typed, and emptiness is checked only after both
  // prompts, and only for an encryption.
  if (!Keys.UseGeneralKey) {
    bool Empty[2] = {};
    if (!AskSpecialKeys(Dialog, [&](int Stage, const std::string& Key) {
          Empty[Stage - 1] = Key.empty();
          Prepare(Stage, Key);
        }))
      return TKeysOutcome::Cancelled;
    if (Encrypt && (Empty[0] || Empty[1])) {
      WarnEmptyKeys(false, Empty[0], Empty[1]);
      return TKeysOutcome::Refused;
    }
    return TKeysOutcome::Ready;
  }
  // Saved keys that are still empty are refused again, until the user sets
  // them or gives up.
  while (Encrypt && (Keys.GeneralKey1.empty() || Keys.GeneralKey2.empty())) {
    WarnEmptyKeys(true, Keys.GeneralKey1.empty(), Keys.GeneralKey2.empty());
    // No callback, or a dialog closed without saving, gives Refused.
    if (!EditGeneralKeys || !EditGeneralKeys()) return TKeysOutcome::Refused;
  }
  Prepare(1, Keys.GeneralKey1);
  Prepare(2, Keys.GeneralKey2);
  return TKeysOutcome::Ready;
}

const TComponentClassInfo TGeneralKeysForm::ClassInfo{{{"TGeneralKeysForm", &TForm::ClassInfo}, nullptr}, nullptr};

void TGeneralKeysForm::BindComponents() {
  Label1 = Field<TLabel>("Label1");
  EdtKey1 = Field<TEdit>("EdtKey1");
  Label2 = Field<TLabel>("Label2");
  EdtKey2 = Field<TEdit>("EdtKey2");
  BtnSave = Field<TButton>("BtnSave");
  BtnCancel = Field<TButton>("BtnCancel");
}

bool EditGeneralKeys(TGeneralKeysForm& Dialog, TKeySettings& Keys, TLMDIniCtrl& Ini) {
  Dialog.EdtKey1->SetText(Keys.GeneralKey1);
  Dialog.EdtKey2->SetText(Keys.GeneralKey2);
  const bool Save = Dialog.ShowModal() == mrOk;
  // The texts are read before the boxes are cleared. The copies are wiped by TWipe on every exit,
  // including a throw from SaveGeneralKeys.
  std::string Key1 = Dialog.EdtKey1->Text(), Key2 = Dialog.EdtKey2->Text();
  Dialog.EdtKey1->SetText("");
  Dialog.EdtKey2->SetText("");
  struct TWipe {
    std::string &A, &B;
    ~TWipe() { Wipe(A), Wipe(B); }
  } WipeCopies{Key1, Key2};
  if (Save) Keys.SaveGeneralKeys(Ini, Key1, Key2);
  return Save;
}

}  // namespace KeySettings
