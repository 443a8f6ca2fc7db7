/*
 * Implements the hash and cipher managers on top of the class registries, with helpers that build
 * a description from a registry line and read or write a class by its exact class name in form
 * data. The hash manager holds one hash class and falls back to the default class on first use.
 * The cipher manager also owns one cipher object, which it creates from the current class on first
 * need and frees whenever the class changes, so the object always belongs to the chosen class.
 * Keying takes the linked hash manager's class as key hash, and file runs install OnProgress as
 * the process-wide progress handler for their duration. Both classes publish property lists and
 * register their class infos during static initialization.
 */
#include "cipherlib/HCMngr.h"

#include "platform/core/FormData.h"
#include "cipherlib/VexelConst.h"

namespace {

// The description of class C from its registry line "name=text": the text
// after the first "=" of the trimmed line (nothing for a class without a
// line), then ", " when there is a text, then the size.
template <class TInfo>
std::string Describe(const TClassList<TInfo>& List, const TInfo* C, int32_t Bits, const char* Unit) {
  const TClassListEntry<TInfo>* E = EntryOf(List, C);
  std::string D(E ? TrimBlanks(E->Line) : std::string_view());
  // A line without "=" keeps the whole trimmed line as its text; for example, the line "Name=abc"
  // with Bits 128 and Unit "bit Key" gives "abc, 128bit Key", and an empty text gives just "128bit
  // Key".
  size_t Eq = D.find('=');
  if (Eq != std::string::npos) D.erase(0, Eq + 1);
  if (!D.empty()) D += ", ";
  return D + std::to_string(Bits) + Unit;
}

// Form data keeps a manager's class by its class name; reading it takes the
// registered class of exactly that name, or null (the manager then keeps
// the class it has).
template <class TInfo>
const TInfo* ReadClassName(TReader& Reader, const TClassList<TInfo>& List) {
  // The name match is case-sensitive, so a name that is not registered, including one differing
  // only in case, yields null.
  return ClassNamed(List, Reader.ReadString());
}

// Writes the full class name, which is the form ReadClassName matches exactly.
void WriteClassName(TWriter& Writer, const TClassInfo* C) { Writer.WriteString(std::string(C->ClassName)); }

const std::vector<std::string> CipherModeNames = {"cmCTS", "cmCBC",    "cmCFB",    "cmOFB",
                                                  "cmECB", "cmCTSMAC", "cmCBCMAC", "cmCFBMAC"};

}  // namespace

// ---------------------------------------------------------------- THashManager

THashClass THashManager::CurrentHashClass() {
  // Lazily falls back on first use, so reading the class also stores it.
  if (!FSelectedHashClass) ChooseHashClass(DefaultHashClass());
  return FSelectedHashClass;
}

void THashManager::ChooseHashClass(THashClass C) {
  if (C == FSelectedHashClass) return;
  // Nothing is mapped to the default class, so a chosen null never stays stored.
  FSelectedHashClass = C ? C : DefaultHashClass();
}

int32_t THashManager::SelectedDigestSize() { return CurrentHashClass()->DigestSize(); }

std::string THashManager::Algorithm() { return HashDisplayName(CurrentHashClass()); }
void THashManager::SetAlgorithm(const std::string& Name) { ChooseHashClass(FindHashClass(Name)); }

std::string THashManager::Description() {
  // The digest size is in bytes; for example, 20 bytes gives "…, 160bit Digestsize".
  return Describe(HashClassList(), CurrentHashClass(), SelectedDigestSize() * 8, "bit Digestsize");
}

void THashManager::DefineProperties(TFiler& Filer) {
  TComponent::DefineProperties(Filer);
  // Written only when a class is stored, whether chosen explicitly or lazily; a manager that was
  // never used writes no "Hash".
  Filer.DefineProperty(
      "Hash", [this](TReader& R) { LoadHashClass(R); }, [this](TWriter& W) { StoreHashClass(W); },
      FSelectedHashClass != nullptr);
}

void THashManager::LoadHashClass(TReader& Reader) {
  // An unknown name leaves the selection unchanged, unlike SetAlgorithm, where a failed look-up
  // chooses the default.
  if (THashClass C = ReadClassName(Reader, HashClassList())) ChooseHashClass(C);
}

// Storing a manager with no class first chooses the default class.
void THashManager::StoreHashClass(TWriter& Writer) { WriteClassName(Writer, CurrentHashClass()); }

static const TPropList& HashManagerProperties() {
  static const TPropList P = {
      NotStored(TextProperty<THashManager>("Algorithm", &THashManager::Algorithm, &THashManager::SetAlgorithm)),
      NotStored(TextProperty<THashManager>("Description", &THashManager::Description,
                                           [](THashManager&, const std::string&) {})),
      EventProperty<THashManager>("OnProgress", &THashManager::OnProgress),
  };
  return P;
}

const TComponentClassInfo THashManager::ClassInfo{{{"THashManager", &TComponent::ClassInfo}, &HashManagerProperties},
                                                  &CreateComponent<THashManager>};

// ---------------------------------------------------------------- TCipherManager

TCipherManager::~TCipherManager() { FreeCipherObject(); }

void TCipherManager::FreeCipherObject() {
  // The field is cleared before the delete, so the manager never holds a pointer to an object that
  // is being destroyed.
  TCipher* C = FCipherObject;
  FCipherObject = nullptr;
  delete C;
}

TCipherClass TCipherManager::CurrentCipherClass() {
  // Unlike the hash manager, the default is stored directly here.
  if (!FSelectedCipherClass) FSelectedCipherClass = DefaultCipherClass();
  return FSelectedCipherClass;
}

void TCipherManager::ChooseCipherClass(TCipherClass C) {
  // Comparing against CurrentCipherClass stores the default first. Choosing null while a class is
  // current still frees the object and stores null, and the next use falls back to the default.
  if (C == CurrentCipherClass()) return;
  FreeCipherObject();
  FSelectedCipherClass = C;
}

TCipher* TCipherManager::CipherInstance() {
  if (!FCipherObject) {
    TCipher* C = TCipher::Create(CurrentCipherClass(), std::string(), nullptr);
    // A class without objects of its own (the base) can be chosen, but not used.
    if (!C) throw EProtection(FormatMessage(VexelConst::sNoCipherObjects, CurrentCipherClass()->ClassName));
    // Mode is copied in here because SetMode only updates an object that already exists.
    C->Mode = FMode;
    FCipherObject = C;
  }
  return FCipherObject;
}

void TCipherManager::PrepareKey(const std::string& KeyText, const void* IV) {
  // The key hash is set before InitKey; without a hash manager, the object keeps the key hash it
  // already has.
  if (FHashManager) CipherInstance()->ChooseKeyHashClass(FHashManager->CurrentHashClass());
  CipherInstance()->InitKey(KeyText, IV);
}

template <class... TArgs>
void TCipherManager::RunFile(TArgs&&... Args) {
  struct HandlerScope {
    explicit HandlerScope(const TProgressEvent& E) { ProgressHandler = E; }
    // The destructor empties the handler even when ProcessFile throws.
    ~HandlerScope() { ProgressHandler = TProgressEvent{}; }
  } Scope(OnProgress);
  // The arguments, either names or streams together with the action and sync, are forwarded
  // unchanged.
  CipherInstance()->ProcessFile(std::forward<TArgs>(Args)...);
}

void TCipherManager::EncipherFile(const std::string& SourceName, const std::string& DestName, TFileSync Sync) {
  RunFile(SourceName, DestName, acEncode, Sync);
}

void TCipherManager::DecipherFile(const std::string& SourceName, const std::string& DestName, TFileSync Sync) {
  RunFile(SourceName, DestName, acDecode, Sync);
}

void TCipherManager::EncipherFile(TFileStream& Source, TFileStream& Dest, TFileSync Sync) {
  RunFile(Source, Dest, acEncode, Sync);
}

void TCipherManager::DecipherFile(TFileStream& Source, TFileStream& Dest, TFileSync Sync) {
  RunFile(Source, Dest, acDecode, Sync);
}

std::string TCipherManager::EncipherText(const std::string& Source) {
  return CipherInstance()->ProcessText(Source, acEncode, -1);
}

std::string TCipherManager::DecipherText(const std::string& Source) {
  return CipherInstance()->ProcessText(Source, acDecode, -1);
}

std::string TCipherManager::Algorithm() { return CipherDisplayName(CurrentCipherClass()); }
void TCipherManager::SetAlgorithm(const std::string& Name) { ChooseCipherClass(FindCipherClass(Name)); }

std::string TCipherManager::Description() {
  const TCipherClass C = CurrentCipherClass();
  // Sizes are in bytes; for example, a maximum key size of 16 bytes gives "…, 128bit Key".
  return Describe(CipherClassList(), C, ClassMaxKeySize(C) * 8, "bit Key");
}

void TCipherManager::SetMode(TCipherMode M) {
  FMode = M;
  // Keeps an existing cipher object's mode in step with the manager's mode.
  if (FCipherObject) FCipherObject->Mode = M;
}

void TCipherManager::SetHashManager(THashManager* H) {
  if (H == FHashManager) return;
  FHashManager = H;
  // The registration lets Notification learn when the hash manager is removed; the previous
  // manager is not unregistered.
  if (H) H->FreeNotification(this);
}

void TCipherManager::Notification(TComponent* C, TOperation Operation) {
  TComponent::Notification(C, Operation);
  // Drops the link so that PrepareKey never reaches a removed hash manager.
  if (Operation == opRemove && C && C == FHashManager) FHashManager = nullptr;
}

void TCipherManager::DefineProperties(TFiler& Filer) {
  TComponent::DefineProperties(Filer);
  Filer.DefineProperty(
      "Cipher", [this](TReader& R) { LoadCipherClass(R); }, [this](TWriter& W) { StoreCipherClass(W); },
      FSelectedCipherClass != nullptr);
}

void TCipherManager::LoadCipherClass(TReader& Reader) {
  // An unknown class name keeps the current cipher class and its object.
  if (TCipherClass C = ReadClassName(Reader, CipherClassList())) ChooseCipherClass(C);
}

void TCipherManager::StoreCipherClass(TWriter& Writer) { WriteClassName(Writer, CurrentCipherClass()); }

static const TPropList& CipherManagerProperties() {
  static const TPropList P = {
      NotStored(TextProperty<TCipherManager>("Algorithm", &TCipherManager::Algorithm, &TCipherManager::SetAlgorithm)),
      NotStored(TextProperty<TCipherManager>("Description", &TCipherManager::Description,
                                             [](TCipherManager&, const std::string&) {})),
      // Always written: a manager starts in cmCTS, so no mode may be left out.
      EnumProperty<TCipherManager>("Mode", CipherModeNames, &TCipherManager::Mode, &TCipherManager::SetMode),
      ComponentProperty<TCipherManager, THashManager>("HashManager", &TCipherManager::HashManager,
                                                      &TCipherManager::SetHashManager),
      EventProperty<TCipherManager>("OnProgress", &TCipherManager::OnProgress),
  };
  return P;
}

const TComponentClassInfo TCipherManager::ClassInfo{
    {{"TCipherManager", &TComponent::ClassInfo}, &CipherManagerProperties}, &CreateComponent<TCipherManager>};

// Registration runs during static initialization; the result is held in a constant so that both
// calls are made.
static const bool ManagersRegistered =
    RegisterComponentClass(&THashManager::ClassInfo) && RegisterComponentClass(&TCipherManager::ClassInfo);
