// A small component model for reading and writing form data, shared by the
// form-data tests and the form-data fuzz target (so it needs no test
// framework): a root that publishes a caption and two handlers, and an item
// class with a property of every kind, a nested font, a reference to
// another item and a value kept through DefineProperties.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/FormData.h"
#include "cipherlib/Protection.h"

namespace SampleForm {

// Holds, in order, the "loaded" and "free" lines that TItem writes with the item's name. It is one
// inline global, so it keeps its entries from test to test until something clears it.
inline std::vector<std::string> Log;  // what the items saw, in order

// A nested persistent, kept as Font.Name and Font.Size.
class TTestFont : public TPersistent {
public:
  // Defined below with FontProps as its property list and TPersistent as its parent class info.
  static const TPersistentClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  std::string Name = "Sans";
  int32_t Size = 8;
};

// The names given to EnumProperty in ItemProps follow this order. Keep the two in step, or a
// stored name will load as the wrong value.
enum TAlign : uint8_t { alNone, alTop, alBottom, alClient };

class TItem : public TComponent {
public:
  static const TComponentClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  explicit TItem(TComponent* AOwner) : TComponent(AOwner) {}
  ~TItem() override { Log.push_back("free " + Name()); }

  std::string Caption;
  int32_t Width = 0;
  bool Enabled = true;
  TAlign Align = alNone;
  // A set kept as a bit mask, read and written through the four names that SetProperty gets in
  // ItemProps.
  uint8_t Anchors = 0;
  std::vector<std::string> Lines;
  TItem* Buddy = nullptr;
  TNotifyEvent OnClick;
  TTestFont Font;
  TComponent* Parent = nullptr;
  std::string Secret;  // kept through DefineProperties as "Hidden"
  // Set when "Hidden" is read, and handed to DefineProperty as the flag that goes with the writer.
  bool HasSecret = false;

  // Signs this item up for Buddy's free notification. When Buddy is destroyed, Notification then
  // clears the pointer, so Buddy never dangles.
  void SetBuddy(TItem* B) {
    Buddy = B;
    if (B) B->FreeNotification(this);
  }
  // Calls the base first, then drops Buddy or Parent when that component is being removed. It
  // pairs with the FreeNotification calls in SetBuddy and SetParentComponent.
  void Notification(TComponent* C, TOperation Op) override {
    TComponent::Notification(C, Op);
    if (Op == opRemove && C == Buddy) Buddy = nullptr;
    if (Op == opRemove && C == Parent) Parent = nullptr;
  }
  // Same pattern as SetBuddy: keep the parent and ask to be told when it goes away.
  void SetParentComponent(TComponent* P) override {
    Parent = P;
    if (P) P->FreeNotification(this);
  }
  TComponent* GetParentComponent() const override { return Parent; }
  void Loaded() override { Log.push_back("loaded " + Name()); }
  // Adds a "Hidden" entry after the base class's own entries. The reader stores the string and
  // sets HasSecret; the writer sends Secret back out.
  void DefineProperties(TFiler& Filer) override {
    TComponent::DefineProperties(Filer);
    Filer.DefineProperty(
        "Hidden",
        [this](TReader& R) {
          Secret = R.ReadString();
          HasSecret = true;
        },
        [this](TWriter& W) { W.WriteString(Secret); }, HasSecret);
  }
};

class TRoot : public TComponent {
public:
  static const TComponentClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  explicit TRoot(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
  std::string Caption;
  // Records the sender, so a test can check which component fired an OnClick bound to this method
  // by name.
  void ButtonClick(TObject* Sender) { Clicks.push_back(Sender); }
  void Progress(TObject*, int64_t, int64_t) {}
  std::vector<TObject*> Clicks;
};

// Built once, on first use, as a function-local static. Size's default of 8 matches the field's
// initial value.
inline const TPropList& FontProps() {
  static const TPropList P = {
      TextProperty<TTestFont>("Name", &TTestFont::Name, [](TTestFont& F, const std::string& S) { F.Name = S; }),
      IntegerProperty<TTestFont>(
          "Size", &TTestFont::Size, [](TTestFont& F, int32_t V) { F.Size = V; }, 8),
  };
  return P;
}
inline const TPersistentClassInfo TTestFont::ClassInfo{{"TTestFont", &TPersistent::ClassInfo}, &FontProps};

// Each default given here (Enabled true, Align alNone) matches the field's initial value. Summary
// is computed and not stored: with Caption "Ok" it reads "Ok!", and its setter ignores what it
// gets.
inline const TPropList& ItemProps() {
  static const TPropList P = {
      TextProperty<TItem>("Caption", &TItem::Caption, [](TItem& I, const std::string& S) { I.Caption = S; }),
      IntegerProperty<TItem>("Width", &TItem::Width, [](TItem& I, int32_t V) { I.Width = V; }),
      BooleanProperty<TItem>(
          "Enabled", &TItem::Enabled, [](TItem& I, bool V) { I.Enabled = V; }, true),
      EnumProperty<TItem>(
          "Align", {"alNone", "alTop", "alBottom", "alClient"}, &TItem::Align, [](TItem& I, TAlign A) { I.Align = A; },
          alNone),
      SetProperty<TItem>("Anchors", {"akLeft", "akTop", "akRight", "akBottom"}, &TItem::Anchors,
                         [](TItem& I, uint8_t M) { I.Anchors = M; }),
      StringsProperty<TItem>("Lines", &TItem::Lines, [](TItem& I, const std::vector<std::string>& L) { I.Lines = L; }),
      ComponentProperty<TItem, TItem>("Buddy", &TItem::Buddy, &TItem::SetBuddy),
      EventProperty<TItem>("OnClick", &TItem::OnClick),
      ObjectProperty<TItem>("Font", [](TItem& I) { return &I.Font; }),
      NotStored(TextProperty<TItem>(
          "Summary", [](TItem& I) { return I.Caption + "!"; }, [](TItem&, const std::string&) {})),
  };
  return P;
}
// CreateComponent<TItem> lets form data build a TItem from its class name. TRoot's class info
// passes nullptr instead, so the caller must create a root itself.
inline const TComponentClassInfo TItem::ClassInfo{{{"TItem", &TComponent::ClassInfo}, &ItemProps},
                                                  &CreateComponent<TItem>};

inline const TPropList& RootProps() {
  static const TPropList P = {
      TextProperty<TRoot>("Caption", &TRoot::Caption, [](TRoot& R, const std::string& S) { R.Caption = S; }),
  };
  return P;
}
// Progress has the managers' event type, so form data can bind their OnProgress.
inline const TMethodList& RootMethods() {
  static const TMethodList M = {
      MethodEntry<TNotifyEvent>("ButtonClick", &TRoot::ButtonClick),
      MethodEntry<TProgressEvent>("Progress", &TRoot::Progress),
  };
  return M;
}
inline const TComponentClassInfo TRoot::ClassInfo{
    {{"TRoot", &TComponent::ClassInfo}, &RootProps}, nullptr, &RootMethods};

// Registers TItem during static initialisation, so form data naming "TItem" resolves before any
// test runs. TRoot is not registered here.
inline const bool Registered = RegisterComponentClass(&TItem::ClassInfo);

}  // namespace SampleForm
