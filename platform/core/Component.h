// Component base: persistent objects with published-property tables,
// components with a name, an owner that frees what it owns, free
// notification, and the class registry that form data creates them from.
//
// Declaring a component class:
//
//   class TLabel : public TComponent {
//   public:
//     static const TComponentClassInfo ClassInfo;
//     TClass ClassType() const override { return &ClassInfo; }
//     explicit TLabel(TComponent* AOwner) : TComponent(AOwner) {}
//     ...
//   };
//
//   static const TPropList& LabelProps() {
//     static const TPropList P = {
//       TextProperty<TLabel>("Caption", &TLabel::Caption, &TLabel::SetCaption),
//       BooleanProperty<TLabel>("Visible", &TLabel::Visible, &TLabel::SetVisible, true),
//     };
//     return P;
//   }
//   const TComponentClassInfo TLabel::ClassInfo{
//       {{"TLabel", &TComponent::ClassInfo}, &LabelProps}, &CreateComponent<TLabel>};
//   static const bool LabelRegistered = RegisterComponentClass(&TLabel::ClassInfo);
//
// A class lists only its own properties; the inherited ones come first, from
// the parent's table. A root (a form) lists its published handlers the same
// way, through the Methods table of its class (see MethodEntry).
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/Object.h"

class TPersistent;
class TComponent;
class TReader;
class TWriter;

// ---------------------------------------------------------------- events

// A handler bound to an object: empty when the routine is missing. The
// object, when there is one, is checked for liveness before the call.
template <class... Args>
struct TEvent {
  std::function<void(Args...)> Code;
  TObjRef<TObject> Data;

  explicit operator bool() const { return static_cast<bool>(Code); }
  void operator()(Args... A) const {
    if (!Code) return;
    if (Data && !IsLiveObject(Data, nullptr)) return;
    Code(A...);
  }
};
using TNotifyEvent = TEvent<TObject*>;

// ---------------------------------------------------------------- property tables

enum class TPropKind {
  Text,         // Text
  Integer,      // Integer
  Boolean,      // Integer (0 or 1)
  Enumeration,  // Integer: the ordinal; written by name (Names)
  Set,          // Integer: bit n stands for Names[n]
  Strings,      // Items
  Component,    // Component: a component of the same root, or null
  Event,        // Text: the handler name; Code: the bound handler (std::any of the event type)
  Object,       // Object: a nested persistent whose properties are written as Prop.Sub
};

struct TPropValue {
  std::string Text;
  int64_t Integer = 0;
  std::vector<std::string> Items;
  TComponent* Component = nullptr;
  TPersistent* Object = nullptr;
  std::any Code;
};

struct TPropInfo {
  std::string Name;
  TPropKind Kind = TPropKind::Text;
  std::vector<std::string> Names;  // Enumeration and Set: member names by ordinal
  TClass RefClass = nullptr;       // Component: required class of the referenced component
  std::function<TPropValue(TPersistent&)> Get;
  std::function<void(TPersistent&, const TPropValue&)> Set;  // empty: read-only
  std::function<bool(TPersistent&)> Stored;                  // empty: always stored
  // A stored value equal to the default is not written. Without one, an
  // empty text, list, set or reference and an unbound event are not written;
  // integers, booleans and enumerations always are.
  std::optional<int64_t> Default;
};
using TPropList = std::vector<TPropInfo>;

// One published handler of a root: Bind makes the event value (an std::any
// holding the event type, e.g. TNotifyEvent) bound to the given root.
struct TMethodInfo {
  std::string Name;
  std::function<std::any(TComponent& Root)> Bind;
};
using TMethodList = std::vector<TMethodInfo>;

// ---------------------------------------------------------------- class descriptors

struct TPersistentClassInfo : TClassInfo {
  const TPropList& (*Properties)() = nullptr;  // own published properties, in order
};

struct TComponentClassInfo : TPersistentClassInfo {
  TComponent* (*Create)(TComponent* Owner) = nullptr;  // null: not creatable from form data
  const TMethodList& (*Methods)() = nullptr;           // own published handlers
};

template <class C>
TComponent* CreateComponent(TComponent* Owner) {
  return new C(Owner);
}

// Whether two names are equal ignoring the letter case of A-Z.
bool SameName(std::string_view A, std::string_view B);

// Registers a class for form data; answers false when a different class of
// that name (ignoring letter case) is already registered.
bool RegisterComponentClass(const TComponentClassInfo* C);
const TComponentClassInfo* FindComponentClass(std::string_view ClassName);

// Every published property of class C, inherited ones first. FindProperty
// answers null when C has no such property; names are compared ignoring
// letter case.
std::vector<const TPropInfo*> ClassProperties(TClass C);
const TPropInfo* FindProperty(TClass C, std::string_view Name);
// A published handler of root class C, or null.
const TMethodInfo* FindMethod(TClass C, std::string_view Name);

// ---------------------------------------------------------------- filer

using TReaderProc = std::function<void(TReader&)>;
using TWriterProc = std::function<void(TWriter&)>;

// What DefineProperties sees: the reader (which calls ReadData for the name it
// is looking for) or the writer (which writes Name and calls WriteData when
// HasData is true).
class TFiler {
public:
  virtual ~TFiler() = default;
  virtual void DefineProperty(const std::string& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                              bool HasData) = 0;
};

// ---------------------------------------------------------------- persistent

class TPersistent : public TObject {
public:
  static const TPersistentClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }

  // Properties kept in form data that are not published ones.
  virtual void DefineProperties(TFiler& Filer);
};

// ---------------------------------------------------------------- component

enum TOperation { opInsert, opRemove };

class EComponentError : public Exception {
  using Exception::Exception;
};

class TComponent : public TPersistent {
public:
  static const TComponentClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }

  explicit TComponent(TComponent* AOwner = nullptr);
  // Tells those that asked for a free notification, frees the owned
  // components (the last one first), then leaves the owner.
  ~TComponent() override;

  const std::string& Name() const { return FName; }
  // An identifier (letters, digits, '_', not starting with a digit) or empty,
  // unique ignoring letter case among the owner, the owner's components and
  // this component's own; else EComponentError.
  void SetName(const std::string& NewName);

  TComponent* Owner() const { return FOwner; }
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int Index) const { return FComponents.at(Index); }
  TComponent* FindComponent(std::string_view AName) const;

  // Takes C over from its old owner; every owned component hears opInsert.
  void InsertComponent(TComponent* C);
  // Gives C up without freeing it; every owned component hears opRemove.
  void RemoveComponent(TComponent* C);
  // Frees every owned component, the last one first.
  void DestroyComponents();

  // C hears (through Notification, opRemove) when this component is freed,
  // and this one when C is.
  void FreeNotification(TComponent* C);
  void RemoveFreeNotification(TComponent* C);

  // Base handling: on opRemove, drops any free-notification link to C; then
  // hands the call on to every owned component.
  virtual void Notification(TComponent* C, TOperation Operation);

  // The reader calls this with the component whose block encloses this one's
  // (the root for a top-level block). GetParentComponent answers it back to the
  // writer, which nests a component's block inside its parent's; a component
  // without a parent is written at the top level.
  virtual void SetParentComponent(TComponent* Parent);
  virtual TComponent* GetParentComponent() const;

  // Called once form data has been read and every reference resolved.
  virtual void Loaded();
  bool Loading() const { return FLoading; }

  // The handler name bound to an event property (empty when none); kept for
  // the writer. EventProperty maintains it.
  std::string EventHandlerName(std::string_view Event) const;
  void SetEventHandlerName(std::string_view Event, const std::string& Handler);

private:
  friend class TFormBuilder;
  void ValidateName(const std::string& NewName, const TComponent* Owner) const;
  bool ClashesWith(const std::string& NewName, const TComponent* Except) const;

  std::string FName;
  TComponent* FOwner = nullptr;
  std::vector<TComponent*> FComponents;
  std::vector<TComponent*> FFreeNotifies;
  std::vector<std::pair<std::string, std::string>> FEventNames;
  bool FLoading = false;
};

// ---------------------------------------------------------------- property builders
//
// Getters and setters are anything std::invoke can call with the object
// (a member function, a data member for a getter, or a lambda taking C&).

namespace PropDetail {
template <class C>
C& As(TPersistent& P) {
  return static_cast<C&>(P);
}
}  // namespace PropDetail

namespace PropDetail {
// A property whose value travels in one field of TPropValue as it is; a
// null setter leaves the property read-only.
template <class C, auto Field, class G, class S>
TPropInfo FieldProperty(TPropKind Kind, std::string Name, G Get, S Set) {
  TPropInfo P;
  P.Name = std::move(Name);
  P.Kind = Kind;
  P.Get = [Get](TPersistent& O) {
    TPropValue V;
    V.*Field = std::invoke(Get, As<C>(O));
    return V;
  };
  if constexpr (!std::is_same_v<S, std::nullptr_t>)
    P.Set = [Set](TPersistent& O, const TPropValue& V) { std::invoke(Set, As<C>(O), V.*Field); };
  return P;
}
}  // namespace PropDetail

template <class C, class G, class S>
TPropInfo TextProperty(std::string Name, G Get, S Set) {
  return PropDetail::FieldProperty<C, &TPropValue::Text>(TPropKind::Text, std::move(Name), Get, Set);
}

// An integer property of type T; a value outside T's range is refused with
// EComponentError.
template <class C, class G, class S>
TPropInfo IntegerProperty(std::string Name, G Get, S Set, std::optional<int64_t> Default = {}) {
  using T = std::decay_t<std::invoke_result_t<G, C&>>;
  TPropInfo P;
  P.Name = std::move(Name);
  P.Kind = TPropKind::Integer;
  P.Default = Default;
  P.Get = [Get](TPersistent& O) {
    TPropValue V;
    V.Integer = static_cast<int64_t>(std::invoke(Get, PropDetail::As<C>(O)));
    return V;
  };
  P.Set = [Set](TPersistent& O, const TPropValue& V) {
    if (!std::in_range<T>(V.Integer)) throw EComponentError("value out of range");
    std::invoke(Set, PropDetail::As<C>(O), static_cast<T>(V.Integer));
  };
  return P;
}

template <class C, class G, class S>
TPropInfo BooleanProperty(std::string Name, G Get, S Set, std::optional<bool> Default = {}) {
  TPropInfo P;
  P.Name = std::move(Name);
  P.Kind = TPropKind::Boolean;
  if (Default) P.Default = *Default ? 1 : 0;
  P.Get = [Get](TPersistent& O) {
    TPropValue V;
    V.Integer = std::invoke(Get, PropDetail::As<C>(O)) ? 1 : 0;
    return V;
  };
  P.Set = [Set](TPersistent& O, const TPropValue& V) { std::invoke(Set, PropDetail::As<C>(O), V.Integer != 0); };
  return P;
}

namespace PropDetail {
// Enumerations and sets both travel as an integer of the property's own type.
template <class C, class G, class S>
TPropInfo OrdinalProperty(TPropKind Kind, std::string Name, std::vector<std::string> Names, G Get, S Set,
                          std::optional<int64_t> Default) {
  using V = std::decay_t<std::invoke_result_t<G, C&>>;
  TPropInfo P;
  P.Name = std::move(Name);
  P.Kind = Kind;
  P.Names = std::move(Names);
  P.Default = Default;
  P.Get = [Get](TPersistent& O) {
    TPropValue R;
    R.Integer = static_cast<int64_t>(std::invoke(Get, As<C>(O)));
    return R;
  };
  P.Set = [Set](TPersistent& O, const TPropValue& R) { std::invoke(Set, As<C>(O), static_cast<V>(R.Integer)); };
  return P;
}
}  // namespace PropDetail

// An enumeration of type E whose ordinals 0..n-1 are named by Names.
template <class C, class G, class S>
TPropInfo EnumProperty(std::string Name, std::vector<std::string> Names, G Get, S Set,
                       std::optional<int64_t> Default = {}) {
  return PropDetail::OrdinalProperty<C>(TPropKind::Enumeration, std::move(Name), std::move(Names), Get, Set, Default);
}

// A set held as a bit mask (bit n for Names[n]) of an unsigned type.
template <class C, class G, class S>
TPropInfo SetProperty(std::string Name, std::vector<std::string> Names, G Get, S Set,
                      std::optional<int64_t> Default = {}) {
  return PropDetail::OrdinalProperty<C>(TPropKind::Set, std::move(Name), std::move(Names), Get, Set, Default);
}

template <class C, class G, class S>
TPropInfo StringsProperty(std::string Name, G Get, S Set) {
  return PropDetail::FieldProperty<C, &TPropValue::Items>(TPropKind::Strings, std::move(Name), Get, Set);
}

// A reference to a component of class R (or derived), or null.
template <class C, class R, class G, class S>
TPropInfo ComponentProperty(std::string Name, G Get, S Set) {
  TPropInfo P;
  P.Name = std::move(Name);
  P.Kind = TPropKind::Component;
  P.RefClass = &R::ClassInfo;
  P.Get = [Get](TPersistent& O) {
    TPropValue V;
    V.Component = std::invoke(Get, PropDetail::As<C>(O));
    return V;
  };
  P.Set = [Set](TPersistent& O, const TPropValue& V) {
    std::invoke(Set, PropDetail::As<C>(O), static_cast<R*>(V.Component));
  };
  return P;
}

// An event field of type Ev (TEvent or a struct of the same shape) in a
// component class C. The handler name is kept in the component for the writer.
template <class C, class Ev>
TPropInfo EventProperty(std::string Name, Ev C::*Field) {
  TPropInfo P;
  P.Name = Name;
  P.Kind = TPropKind::Event;
  P.Get = [Field, Name](TPersistent& O) {
    C& Self = PropDetail::As<C>(O);
    TPropValue V;
    if (Self.*Field) V.Text = Self.EventHandlerName(Name);
    return V;
  };
  P.Set = [Field, Name](TPersistent& O, const TPropValue& V) {
    C& Self = PropDetail::As<C>(O);
    if (!V.Code.has_value()) {
      Self.*Field = Ev{};
    } else {
      const Ev* E = std::any_cast<Ev>(&V.Code);
      if (!E) throw EComponentError("handler " + V.Text + " does not fit event " + Name);
      Self.*Field = *E;
    }
    Self.SetEventHandlerName(Name, V.Code.has_value() ? V.Text : std::string());
  };
  return P;
}

// A nested persistent (e.g. a font) whose properties are kept as Name.Sub.
template <class C, class G>
TPropInfo ObjectProperty(std::string Name, G Get) {
  return PropDetail::FieldProperty<C, &TPropValue::Object>(TPropKind::Object, std::move(Name), Get, nullptr);
}

// The same property, never written to form data (it may still be read).
inline TPropInfo NotStored(TPropInfo P) {
  P.Stored = [](TPersistent&) { return false; };
  return P;
}

// A published handler of root class C: a member function whose parameters
// are those of the event type Ev (a TEvent<...> or a struct with Code and Data).
template <class Ev, class C, class... A>
TMethodInfo MethodEntry(std::string Name, void (C::*Handler)(A...)) {
  TMethodInfo M;
  M.Name = std::move(Name);
  M.Bind = [Handler](TComponent& Root) -> std::any {
    C* Self = &static_cast<C&>(Root);
    Ev E;
    E.Code = [Self, Handler](A... Args) { (Self->*Handler)(Args...); };
    E.Data = TObjRef<TObject>(Self);
    return E;
  };
  return M;
}
