/*
 * Implements the class registry that form data looks classes up in, and the property and handler
 * lookups over a class's descriptor chain. It also implements TComponent's ownership and
 * notification rules. An owner validates names against its list and tells every owned component of
 * each insertion or removal through Notification. A free-notification link is kept in both
 * components' lists, so whichever is freed first can clear the other's entry.
 */
#include "platform/core/Component.h"

#include <algorithm>
#include <cctype>
#include <mutex>

// Compares byte by byte through std::tolower after a length check: "Button1" matches "BUTTON1",
// "Btn" does not match "Btn1".
bool SameName(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); ++I)
    if (std::tolower(static_cast<unsigned char>(A[I])) != std::tolower(static_cast<unsigned char>(B[I]))) return false;
  return true;
}

namespace {

// Accepts "_x1" and "Label_2"; rejects "", "1a" and "a-b".
bool IsIdentifier(std::string_view S) {
  if (S.empty() || std::isdigit(static_cast<unsigned char>(S[0]))) return false;
  return std::all_of(S.begin(), S.end(),
                     [](char C) { return std::isalnum(static_cast<unsigned char>(C)) || C == '_'; });
}

struct ClassRegistry {
  std::mutex Lock;
  std::vector<const TComponentClassInfo*> Classes;
};
// Built on first use, so a registration made from any translation unit's static initializer finds
// it in place.
ClassRegistry& Registry() {
  static ClassRegistry* R = new ClassRegistry;  // outlives static destruction
  return *R;
}

// The descriptor chain from TPersistent down to C; empty when C is not persistent.
std::vector<const TPersistentClassInfo*> PersistentChain(TClass C) {
  std::vector<const TPersistentClassInfo*> Chain;
  if (!C || !C->InheritsFrom(&TPersistent::ClassInfo)) return Chain;
  // Walks up through Parent while still under TPersistent, then reverses the list: a class TLabel
  // over TComponent yields TPersistent, TComponent, TLabel.
  for (TClass P = C; P && P->InheritsFrom(&TPersistent::ClassInfo); P = P->Parent)
    Chain.push_back(static_cast<const TPersistentClassInfo*>(P));
  std::reverse(Chain.begin(), Chain.end());
  return Chain;
}
}  // namespace

bool RegisterComponentClass(const TComponentClassInfo* C) {
  ClassRegistry& R = Registry();
  std::lock_guard G(R.Lock);
  // Registering the same descriptor again answers true without adding it twice.
  for (const TComponentClassInfo* K : R.Classes)
    if (SameName(K->ClassName, C->ClassName)) return K == C;
  R.Classes.push_back(C);
  return true;
}

const TComponentClassInfo* FindComponentClass(std::string_view ClassName) {
  ClassRegistry& R = Registry();
  std::lock_guard G(R.Lock);
  for (const TComponentClassInfo* K : R.Classes)
    if (SameName(K->ClassName, ClassName)) return K;
  return nullptr;
}

std::vector<const TPropInfo*> ClassProperties(TClass C) {
  std::vector<const TPropInfo*> Out;
  for (const TPersistentClassInfo* K : PersistentChain(C)) {
    if (!K->Properties) continue;
    for (const TPropInfo& P : K->Properties()) Out.push_back(&P);
  }
  return Out;
}

const TPropInfo* FindProperty(TClass C, std::string_view Name) {
  // A derived class's property hides an inherited one of the same name.
  const TPropInfo* Found = nullptr;
  // Inherited properties come first, so the last match is the most derived one.
  for (const TPropInfo* P : ClassProperties(C))
    if (SameName(P->Name, Name)) Found = P;
  return Found;
}

const TMethodInfo* FindMethod(TClass C, std::string_view Name) {
  if (!C || !C->InheritsFrom(&TComponent::ClassInfo)) return nullptr;
  // Goes from C toward its bases and stops at the first match, so a derived class's handler hides
  // an inherited one.
  for (TClass K = C; K && K->InheritsFrom(&TComponent::ClassInfo); K = K->Parent) {
    auto* CI = static_cast<const TComponentClassInfo*>(K);
    if (!CI->Methods) continue;
    for (const TMethodInfo& M : CI->Methods())
      if (SameName(M.Name, Name)) return &M;
  }
  return nullptr;
}

// ---------------------------------------------------------------- TPersistent

const TPersistentClassInfo TPersistent::ClassInfo{{"TPersistent", &TObject::ClassInfo}};

void TPersistent::DefineProperties(TFiler&) {}

// ---------------------------------------------------------------- TComponent

const TComponentClassInfo TComponent::ClassInfo{{{"TComponent", &TPersistent::ClassInfo}}};

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  // Each link leaves both lists before C is told, so C's list no longer holds this component while
  // it is freed.
  while (!FFreeNotifies.empty()) {
    TComponent* C = FFreeNotifies.back();
    FFreeNotifies.pop_back();
    auto& Back = C->FFreeNotifies;
    Back.erase(std::remove(Back.begin(), Back.end(), this), Back.end());
    C->Notification(this, opRemove);
  }
  // DestroyComponents clears each child's FOwner, so the children do not call back into this list.
  DestroyComponents();
  if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::ValidateName(const std::string& NewName, const TComponent* InOwner) const {
  if (!NewName.empty() && !IsIdentifier(NewName))
    throw EComponentError("\"" + NewName + "\" is not a valid component name");
  // An empty name skips the clash checks. From SetName the excluded component is the one being
  // renamed, so a change of letter case alone passes.
  if (NewName.empty() || !InOwner) return;
  // The owner's own name counts too, so that a reference by name is never ambiguous.
  if (SameName(InOwner->FName, NewName) || InOwner->ClashesWith(NewName, this))
    throw EComponentError("A component named " + NewName + " already exists");
}

bool TComponent::ClashesWith(const std::string& NewName, const TComponent* Except) const {
  for (const TComponent* C : FComponents)
    if (C != Except && SameName(C->FName, NewName)) return true;
  return false;
}

void TComponent::SetName(const std::string& NewName) {
  if (NewName == FName) return;
  ValidateName(NewName, FOwner);
  // The names of this component's own components are taken too.
  if (!NewName.empty() && ClashesWith(NewName, nullptr))
    throw EComponentError("A component named " + NewName + " already exists");
  FName = NewName;
}

TComponent* TComponent::FindComponent(std::string_view AName) const {
  if (AName.empty()) return nullptr;
  for (TComponent* C : FComponents)
    if (SameName(C->FName, AName)) return C;
  return nullptr;
}

void TComponent::InsertComponent(TComponent* C) {
  // Validating before the old owner lets go means a clash leaves C where it was.
  if (!C || C->FOwner == this) return;
  ValidateName(C->FName, this);  // before anything changes
  if (C->FOwner) C->FOwner->RemoveComponent(C);
  FComponents.push_back(C);
  C->FOwner = this;
  Notification(C, opInsert);
}

void TComponent::RemoveComponent(TComponent* C) {
  if (!C || C->FOwner != this) return;
  // Sent while C is still listed, so C itself hears opRemove.
  Notification(C, opRemove);
  FComponents.erase(std::find(FComponents.begin(), FComponents.end(), C));
  C->FOwner = nullptr;
}

void TComponent::DestroyComponents() {
  while (!FComponents.empty()) {
    TComponent* C = FComponents.back();
    // Leave the list first so that the siblings told of its removal are all alive.
    FComponents.pop_back();
    C->FOwner = nullptr;
    // C is already unlisted, so it does not hear its own removal, and its destructor finds no
    // owner to leave.
    Notification(C, opRemove);
    delete C;
  }
}

void TComponent::FreeNotification(TComponent* C) {
  if (!C || C == this) return;
  // Each side is added only when missing, so repeated calls keep a single link.
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), C) == FFreeNotifies.end()) FFreeNotifies.push_back(C);
  if (std::find(C->FFreeNotifies.begin(), C->FFreeNotifies.end(), this) == C->FFreeNotifies.end())
    C->FFreeNotifies.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* C) {
  if (!C) return;
  FFreeNotifies.erase(std::remove(FFreeNotifies.begin(), FFreeNotifies.end(), C), FFreeNotifies.end());
  auto& Back = C->FFreeNotifies;
  Back.erase(std::remove(Back.begin(), Back.end(), this), Back.end());
}

void TComponent::Notification(TComponent* C, TOperation Operation) {
  if (Operation == opRemove && C) RemoveFreeNotification(C);
  // A handler may add or remove components; walk a copy and skip the gone.
  std::vector<TComponent*> Owned = FComponents;
  for (TComponent* K : Owned)
    if (std::find(FComponents.begin(), FComponents.end(), K) != FComponents.end()) K->Notification(C, Operation);
}

void TComponent::SetParentComponent(TComponent*) {}
TComponent* TComponent::GetParentComponent() const { return nullptr; }
void TComponent::Loaded() {}

std::string TComponent::EventHandlerName(std::string_view Event) const {
  for (const auto& [E, H] : FEventNames)
    if (SameName(E, Event)) return H;
  return {};
}

void TComponent::SetEventHandlerName(std::string_view Event, const std::string& Handler) {
  for (auto It = FEventNames.begin(); It != FEventNames.end(); ++It) {
    if (!SameName(It->first, Event)) continue;
    // An empty handler erases the entry. An existing entry keeps the event's first spelling.
    if (Handler.empty())
      FEventNames.erase(It);
    else
      It->second = Handler;
    return;
  }
  if (!Handler.empty()) FEventNames.emplace_back(std::string(Event), Handler);
}
