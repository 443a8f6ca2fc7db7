/*
 * Carries TLMDIniCtrl's reads and writes to the Registry layer. Reads go through ReadStored, which
 * first makes sure the RegPath key exists and then reads one value. Writes go through WriteValue,
 * which either queues them in the batch of an open WriteTogether or stores them at once as a batch
 * of one. Store sends a batch and its unchanged-checks to Registry::WriteValues. Registry damage
 * passes through as its own type; other registry failures are rewrapped as ESettingsError with the
 * store's message.
 */
#include "platform/settings/IniCtrl.h"

#include "platform/settings/DataProtection.h"
#include "platform/settings/Registry.h"

namespace {
constexpr const char* sInvalidDataType = "Invalid data type for '%s'";
constexpr const char* sCreateKeyFailed = "Failed to create key %s";
constexpr const char* sSetDataFailed = "Failed to set data for '%s'";

std::string Quoted(const char* Fmt, const std::string& Arg) { return FormatMessage(Fmt, Arg); }

// The store's own text, then what failed underneath: the file and the reason.
ESettingsError Failure(const char* Fmt, const std::string& Arg, const Exception& Cause) {
  return ESettingsError(Quoted(Fmt, Arg) + ": " + Cause.Message);
}

// A decimal integer with an optional sign and nothing else around it.
bool ParseFlag(const std::string& S, bool& Out) {
  // "0" and "-00" give false, "+7" and "10" give true. "", "+", " 1" and "1.0" are refused and
  // leave Out untouched.
  size_t I = (!S.empty() && (S[0] == '-' || S[0] == '+')) ? 1 : 0;
  if (I == S.size()) return false;
  bool NonZero = false;
  for (; I < S.size(); ++I) {
    if (S[I] < '0' || S[I] > '9') return false;
    NonZero |= S[I] != '0';
  }
  Out = NonZero;
  return true;
}
}  // namespace

std::string TLMDIniCtrl::SectionKey(const std::string& Section) const {
  // A section that starts with a backslash is used as given. Otherwise, section Main under RegPath
  // Software\App becomes Software\App\Main before NormalizeKey.
  if (!Section.empty() && Section[0] == '\\') return Registry::NormalizeKey(Section);
  return Registry::NormalizeKey(FRegPath + "\\" + Section);
}

void TLMDIniCtrl::OpenOwnKey() {
  try {
    Registry::CreateKey(FRegPath);
  } catch (const Registry::ERegistryDamaged&) {
    throw;
  } catch (const Exception& E) {
    throw Failure(sCreateKeyFailed, FRegPath, E);
  }
}

void TLMDIniCtrl::OpenOwnKeyForReading() {
  bool Exists = false;
  try {
    Exists = Registry::KeyExists(FRegPath);
  } catch (const Registry::ERegistryDamaged&) {
    throw;
  } catch (const Exception& E) {
    throw Failure(sCreateKeyFailed, FRegPath, E);
  }
  if (Exists) return;
  try {
    Registry::CreateKey(FRegPath);
  } catch (const Registry::ERegistryDamaged&) {
    throw;
  } catch (const Exception&) {
    // The registry could be read just now; that the key cannot be added is
    // the user's choice of a read-only registry, which a read respects. A
    // write reports it.
  }
}

TStoredValue TLMDIniCtrl::ReadStored(const std::string& Section, const std::string& Name, TStoredValue* Seen) {
  OpenOwnKeyForReading();
  TStoredValue V = Registry::ReadValue(SectionKey(Section), Name);
  // Seen is filled here, before the callers' type checks, so it holds the value even when the read
  // then raises.
  if (Seen) *Seen = V;
  return V;
}

std::string TLMDIniCtrl::ReadString(const std::string& Section, const std::string& Name, const std::string& Default) {
  TStoredValue V = ReadStored(Section, Name, nullptr);
  if (!V) return Default;
  if (V->Type != Registry::TValueType::String) throw ESettingsError(Quoted(sInvalidDataType, Name));
  return V->Data;
}

bool TLMDIniCtrl::ReadBool(const std::string& Section, const std::string& Name, bool Default, TStoredValue* Seen) {
  TStoredValue V = ReadStored(Section, Name, Seen);
  if (!V) return Default;
  // Only binary values are refused; a value of any other type is parsed as text.
  if (V->Type == Registry::TValueType::Binary) throw ESettingsError(Quoted(sInvalidDataType, Name));
  bool Out = Default;
  return ParseFlag(V->Data, Out) ? Out : Default;
}

TStoredValue TLMDIniCtrl::WriteValue(const std::string& Section, const std::string& Name, Registry::TValue Value) {
  // The value is copied before it is moved into the pending write; this copy is the value as it
  // will be stored.
  TStoredValue Written = Value;
  TPendingWrite W{Section, Name, std::move(Value)};
  if (FBatch)
    FBatch->Writes.push_back(std::move(W));
  else
    Store({{std::move(W)}, {}});
  return Written;
}

bool TLMDIniCtrl::Store(const TBatch& Batch) {
  OpenOwnKey();
  std::vector<Registry::TValueWrite> Writes;
  for (const TPendingWrite& W : Batch.Writes) Writes.push_back({SectionKey(W.Section), W.Name, W.Value});
  std::vector<Registry::TValueCheck> Checks;
  for (const TUnchanged& C : Batch.Checks) Checks.push_back({SectionKey(C.Section), C.Name, C.Seen});
  try {
    return Registry::WriteValues(Writes, Checks);
  } catch (const Registry::ERegistryDamaged&) {
    throw;
  } catch (const Registry::ERegistryWriteFailed& E) {
    // E.Index points into Batch.Writes, which was mapped in the same order, so the failing write's
    // section or name goes into the message.
    const TPendingWrite& W = Batch.Writes.at(E.Index);
    throw E.KeyFailed ? Failure(sCreateKeyFailed, W.Section, E) : Failure(sSetDataFailed, W.Name, E);
  } catch (const Exception& E) {
    // Every batch that reaches Store has at least one write, because WriteValue stores one and
    // WriteTogether skips empty batches, so front() is valid.
    throw Failure(sSetDataFailed, Batch.Writes.front().Name, E);
  }
}

bool TLMDIniCtrl::WriteTogether(const std::function<void()>& Writes, const std::vector<TUnchanged>& IfUnchanged) {
  if (FBatch) {  // inside a batch already: its transaction takes these too
    // The nested call always answers true; only the outer call's Store reports a failed check.
    FBatch->Checks.insert(FBatch->Checks.end(), IfUnchanged.begin(), IfUnchanged.end());
    Writes();
    return true;
  }
  TBatch Batch{{}, IfUnchanged};
  {
    struct TCollect {
      TBatch*& Into;
      ~TCollect() { Into = nullptr; }  // also when Writes raises: then nothing is stored
    } Collect{FBatch = &Batch};
    Writes();
  }
  // A batch with no writes stores nothing and answers true without checking IfUnchanged.
  return Batch.Writes.empty() || Store(Batch);
}

void TLMDIniCtrl::WriteString(const std::string& Section, const std::string& Name, const std::string& Value) {
  WriteValue(Section, Name, {Registry::TValueType::String, Value});
}

TStoredValue TLMDIniCtrl::WriteBool(const std::string& Section, const std::string& Name, bool Value) {
  return WriteValue(Section, Name, {Registry::TValueType::String, Value ? "1" : "0"});
}

std::string TLMDIniCtrl::ReadProtectedString(const std::string& Section, const std::string& Name,
                                             const std::string& Default, TStoredValue* Seen) {
  TStoredValue V = ReadStored(Section, Name, Seen);
  if (!V) return Default;
  // A string value is answered before any unsealing; only binary values are unsealed, and other
  // types raise.
  if (V->Type == Registry::TValueType::String) return V->Data;
  if (V->Type != Registry::TValueType::Binary) throw ESettingsError(Quoted(sInvalidDataType, Name));
  try {
    return DataProtection::Unseal(V->Data);
  } catch (const DataProtection::EDataProtection& E) {
    throw ESettingsUnreadable("The stored value '" + Name + "' cannot be read: " + E.Message);
  }
}

TStoredValue TLMDIniCtrl::WriteProtectedString(const std::string& Section, const std::string& Name,
                                               const std::string& Value) {
  return WriteValue(Section, Name, {Registry::TValueType::Binary, DataProtection::Seal(Value)});
}

static const TPropList& IniCtrlProps() {
  static const TPropList P = {
      TextProperty<TLMDIniCtrl>("RegPath", &TLMDIniCtrl::RegPath, &TLMDIniCtrl::SetRegPath),
  };
  return P;
}
const TComponentClassInfo TLMDIniCtrl::ClassInfo{{{"TLMDIniCtrl", &TComponent::ClassInfo}, &IniCtrlProps},
                                                 &CreateComponent<TLMDIniCtrl>};
// Registers the class during static initialization, before main runs.
static const bool IniCtrlRegistered = RegisterComponentClass(&TLMDIniCtrl::ClassInfo);
