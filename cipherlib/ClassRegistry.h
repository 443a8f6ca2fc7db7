// The engine behind the cipher and the hash registry: an ordered list of
// lines "display name=text", each with its class attached, created on first
// use. TInfo is the class-info type of the family (TCipherClassInfo,
// THashClassInfo); the text is a description or a kind.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cipherlib/Library.h"
#include "cipherlib/TextFormats.h"
#include "cipherlib/UtilHelpers.h"

template <class TInfo>
struct TClassListEntry {
  std::string Line;
  const TInfo* Class;
};

template <class TInfo>
using TClassList = std::vector<TClassListEntry<TInfo>>;

// The first line of List holding C, or null.
template <class TInfo>
const TClassListEntry<TInfo>* EntryOf(const TClassList<TInfo>& List, const TInfo* C) {
  if (!C) return nullptr;
  for (const TClassListEntry<TInfo>& E : List)
    if (E.Class == C) return &E;
  return nullptr;
}

// The first class in List whose class name is Name exactly, letter case
// included (how form data names a class), or null.
template <class TInfo>
const TInfo* ClassNamed(const TClassList<TInfo>& List, std::string_view Name) {
  for (const TClassListEntry<TInfo>& E : List)
    if (E.Class->ClassName == Name) return E.Class;
  return nullptr;
}

template <class TInfo>
class TClassRegistry {
public:
  using TEntry = TClassListEntry<TInfo>;
  using TList = TClassList<TInfo>;

  // The list, created when there is none. The library is started first, so
  // a look-up from anywhere finds the registered classes.
  TList& List() {
    LibraryStart();
    if (!FList) FList = std::make_unique<TList>();
    return *FList;
  }

  // Registers C under Name (trimmed; blank: derived from the class name)
  // with Text; a registered class keeps its place and gets the new line.
  // False only for no class.
  bool Add(const TInfo* C, std::string_view Name, std::string_view Text) {
    if (!C) return false;
    std::string Line = RegisteredName(Name, C->ClassName) + "=" + std::string(Text);
    TList& L = List();
    for (TEntry& E : L)
      if (E.Class == C) {
        E.Line = std::move(Line);
        return true;
      }
    L.push_back({std::move(Line), C});
    return true;
  }

  // Name is cut after its first "_"; then the first class whose short class
  // name matches, ignoring letter case, else the first whose display name
  // does. An empty text finds nothing.
  const TInfo* Find(std::string_view Name) {
    if (size_t Cut = Name.find('_'); Cut != std::string_view::npos) Name.remove_prefix(Cut + 1);
    if (Name.empty()) return nullptr;
    const TList& L = List();
    for (const TEntry& E : L)
      if (SameText(ShortClassName(E.Class->ClassName), Name)) return E.Class;
    for (const TEntry& E : L)
      if (SameText(LineName(E.Line), Name)) return E.Class;
    return nullptr;
  }

  // The name before the "=" of C's line; a class without a line gives its
  // short class name, no class an empty text.
  std::string DisplayName(const TInfo* C) {
    if (!C) return {};
    if (const TEntry* E = EntryOf(List(), C)) return std::string(LineName(E->Line));
    return ShortClassName(C->ClassName);
  }

  // The text after the "=" of C's line; empty without a line.
  std::string Text(const TInfo* C) {
    const TEntry* E = EntryOf(List(), C);
    return E ? std::string(LineText(E->Line)) : std::string();
  }

  // Deletes, from the last line to the first, the classes whose code lies in
  // Module. A list that does not exist is not created for this.
  void DropModule(TModuleHandle Module) {
    if (!FList) return;
    for (size_t I = FList->size(); I-- > 0;)
      if ((*FList)[I].Class->Module == Module) FList->erase(FList->begin() + static_cast<std::ptrdiff_t>(I));
  }

  // Frees the list; the next use creates an empty one.
  void Free() { FList.reset(); }

private:
  std::unique_ptr<TList> FList;
};
