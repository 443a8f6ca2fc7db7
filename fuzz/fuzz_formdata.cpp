// Feeds arbitrary text to the form-data reader under a root that publishes
// handlers, with components of every property kind and the two managers.
// A failed read must leave the root without components; a successful one
// must write form data that reads back and writes out the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FormData.h"
#include "HCMngr.h"

namespace {

void Check(bool Ok) {
  if (!Ok) std::abort();
}

class TFuzzFont : public TPersistent {
public:
  static const TPersistentClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  std::string Name;
  int32_t Size = 8;
};

class TFuzzItem : public TComponent {
public:
  static const TComponentClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  explicit TFuzzItem(TComponent* AOwner) : TComponent(AOwner) {}

  std::string Caption;
  int16_t Width = 0;
  bool Visible = true;
  uint8_t Align = 0;
  uint8_t Anchors = 0;
  std::vector<std::string> Lines;
  TFuzzItem* Buddy = nullptr;
  TNotifyEvent OnClick;
  TFuzzFont Font;
  TComponent* Parent = nullptr;
  std::string Extra;
  bool HasExtra = false;

  void SetBuddy(TFuzzItem* B) {
    Buddy = B;
    if (B) B->FreeNotification(this);
  }
  void Notification(TComponent* C, TOperation Op) override {
    TComponent::Notification(C, Op);
    if (Op == opRemove && C == Buddy) Buddy = nullptr;
    if (Op == opRemove && C == Parent) Parent = nullptr;
  }
  void SetParentComponent(TComponent* P) override {
    Parent = P;
    if (P) P->FreeNotification(this);
  }
  TComponent* GetParentComponent() const override { return Parent; }
  void DefineProperties(TFiler& Filer) override {
    TComponent::DefineProperties(Filer);
    Filer.DefineProperty(
        "Extra",
        [this](TReader& R) {
          Extra = std::to_string(R.ReadInteger());
          HasExtra = true;
        },
        [this](TWriter& W) { W.WriteInteger(std::stoll(Extra)); }, HasExtra);
  }
};

class TFuzzRoot : public TComponent {
public:
  static const TComponentClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  TFuzzRoot() : TComponent(nullptr) {}
  std::string Caption;
  void Click(TObject*) {}
  void Progress(TObject*, int64_t, int64_t) {}
};

const TPropList& FontProps() {
  static const TPropList P = {
      TextProperty<TFuzzFont>("Name", &TFuzzFont::Name, [](TFuzzFont& F, const std::string& S) { F.Name = S; }),
      IntegerProperty<TFuzzFont>(
          "Size", &TFuzzFont::Size, [](TFuzzFont& F, int32_t V) { F.Size = V; }, 8),
  };
  return P;
}
const TPersistentClassInfo TFuzzFont::ClassInfo{{"TFuzzFont", &TPersistent::ClassInfo}, &FontProps};

const TPropList& ItemProps() {
  static const TPropList P = {
      TextProperty<TFuzzItem>("Caption", &TFuzzItem::Caption,
                              [](TFuzzItem& I, const std::string& S) { I.Caption = S; }),
      IntegerProperty<TFuzzItem>("Width", &TFuzzItem::Width, [](TFuzzItem& I, int16_t V) { I.Width = V; }),
      BooleanProperty<TFuzzItem>(
          "Visible", &TFuzzItem::Visible, [](TFuzzItem& I, bool V) { I.Visible = V; }, true),
      EnumProperty<TFuzzItem>(
          "Align", {"alNone", "alTop", "alBottom"}, &TFuzzItem::Align, [](TFuzzItem& I, uint8_t A) { I.Align = A; }, 0),
      SetProperty<TFuzzItem>("Anchors", {"akLeft", "akTop", "akRight", "akBottom"}, &TFuzzItem::Anchors,
                             [](TFuzzItem& I, uint8_t M) { I.Anchors = M; }),
      StringsProperty<TFuzzItem>("Lines", &TFuzzItem::Lines,
                                 [](TFuzzItem& I, const std::vector<std::string>& L) { I.Lines = L; }),
      ComponentProperty<TFuzzItem, TFuzzItem>("Buddy", &TFuzzItem::Buddy, &TFuzzItem::SetBuddy),
      EventProperty<TFuzzItem>("OnClick", &TFuzzItem::OnClick),
      ObjectProperty<TFuzzItem>("Font", [](TFuzzItem& I) { return &I.Font; }),
  };
  return P;
}
const TComponentClassInfo TFuzzItem::ClassInfo{{{"TFuzzItem", &TComponent::ClassInfo}, &ItemProps},
                                               &CreateComponent<TFuzzItem>};

const TPropList& RootProps() {
  static const TPropList P = {
      TextProperty<TFuzzRoot>("Caption", &TFuzzRoot::Caption,
                              [](TFuzzRoot& R, const std::string& S) { R.Caption = S; }),
  };
  return P;
}
const TMethodList& RootMethods() {
  static const TMethodList M = {
      MethodEntry<TNotifyEvent>("Click", &TFuzzRoot::Click),
      MethodEntry<TProgressEvent>("Progress", &TFuzzRoot::Progress),
  };
  return M;
}
const TComponentClassInfo TFuzzRoot::ClassInfo{
    {{"TFuzzRoot", &TComponent::ClassInfo}, &RootProps}, nullptr, &RootMethods};

const bool Registered = RegisterComponentClass(&TFuzzItem::ClassInfo);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 1 << 14) return 0;
  Check(Registered);
  LibraryStart();
  const std::string_view Text(reinterpret_cast<const char*>(Data), Size);
  TFuzzRoot First;
  try {
    ReadFormData(First, Text);
  } catch (const EFormDataError& E) {
    Check(First.ComponentCount() == 0);
    Check(E.Message.rfind("line ", 0) == 0 && E.Line >= 1);
    return 0;
  }
  const std::string Written = WriteFormData(First);
  TFuzzRoot Second;
  ReadFormData(Second, Written);  // an error here is a finding
  Check(Second.ComponentCount() == First.ComponentCount());
  Check(WriteFormData(Second) == Written);
  return 0;
}
