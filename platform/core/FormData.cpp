/*
 * Turns form-data text into a live component tree and writes such a tree back out. ReadFormData
 * parses the whole text first, then TFormBuilder names Root, applies properties, and creates each
 * nested block's component with Root as owner and the enclosing block as parent. Component
 * references are queued as fixups and resolved only after every block exists, and Loaded runs once
 * loading flags are cleared. Any exception frees the components this call created. TFormPrinter
 * walks Root's owned components, omits default values, and passes DefineProperties a TWriter that
 * must emit exactly one value per defined property.
 */
#include "platform/core/FormData.h"

#include <algorithm>
#include <set>

#include "platform/core/FormDataParser.h"

namespace {
// Dotted property path for messages, e.g. {"Font","Name"} becomes "Font.Name"; an empty path gives
// "".
std::string JoinPath(const std::vector<std::string>& Path) {
  std::string S;
  for (const std::string& P : Path) S += (S.empty() ? "" : ".") + P;
  return S;
}
}  // namespace

// ---------------------------------------------------------------- errors

EFormDataError::EFormDataError(int ALine, const std::string& Problem)
    : Exception("line " + std::to_string(ALine) + ": " + Problem), Line(ALine) {}

// ---------------------------------------------------------------- reader

void TReader::DefineProperty(const std::string& Name, const TReaderProc& ReadData, const TWriterProc&, bool) {
  // DefineProperties announces every name it can handle; only the first one matching FName runs
  // its reader, and the rest are ignored.
  if (FFound || !SameName(Name, FName)) return;
  FFound = true;
  if (ReadData) ReadData(*this);
}

const TFormValue& TReader::Take() {
  // A reader may take the value once; a second Read call raises instead of returning the same
  // value again.
  if (FTaken) throw EFormDataError(FValue.Line, FName + " holds one value");
  FTaken = true;
  return FValue;
}

std::string TReader::ReadString() {
  const TFormValue& V = Take();
  if (V.Kind != TFormValue::String) throw EFormDataError(V.Line, FName + " needs a text");
  return V.Text;
}

int64_t TReader::ReadInteger() {
  const TFormValue& V = Take();
  if (V.Kind != TFormValue::Integer) throw EFormDataError(V.Line, FName + " needs a number");
  return V.Int;
}

bool TReader::ReadBoolean() {
  const TFormValue& V = Take();
  if (V.Kind == TFormValue::Ident && SameName(V.Text, "True")) return true;
  if (V.Kind == TFormValue::Ident && SameName(V.Text, "False")) return false;
  throw EFormDataError(V.Line, FName + " needs True or False");
}

std::string TReader::ReadIdent() {
  const TFormValue& V = Take();
  if (V.Kind != TFormValue::Ident) throw EFormDataError(V.Line, FName + " needs an identifier");
  return V.Text;
}

// Builds components from a parsed TFormNode tree into Root, recording what it creates so a failure
// can undo it.
class TFormBuilder {
public:
  explicit TFormBuilder(TComponent& ARoot) : Root(ARoot) {}

  void Build(const TFormNode& Top) {
    if (!SameName(Top.ClassName, Root.ClassName()))
      throw EFormDataError(Top.Line, "form data of " + Top.ClassName + " given to " + std::string(Root.ClassName()));
    // Root stays in the loading state through all setters and reference resolution, and leaves it
    // before any Loaded call.
    Root.FLoading = true;
    try {
      Guarded(Top.Line, [&] { Root.SetName(Top.Name); });
      ApplyProperties(Root, Top);
      for (const TFormNode& Child : Top.Children) CreateChild(Child, Root);
      // Deferred until all children exist, so a property may name a component declared further
      // down the text.
      ResolveReferences();
      Root.FLoading = false;
      // Every loading flag is cleared before any Loaded runs, so each Loaded sees the others
      // already out of the loading state; components no longer live are skipped.
      for (const TObjRef<TComponent>& C : Created)
        if (IsLiveObject(C, &TComponent::ClassInfo)) C.Raw()->FLoading = false;
      Root.Loaded();
      for (const TObjRef<TComponent>& C : Created)
        if (IsLiveObject(C, &TComponent::ClassInfo)) C.Raw()->Loaded();
    } catch (...) {
      Root.FLoading = false;
      // Frees in reverse creation order, skipping any that are no longer live, so none is deleted
      // twice. The exception is then rethrown unchanged.
      for (auto It = Created.rbegin(); It != Created.rend(); ++It)
        if (IsLiveObject(*It, &TComponent::ClassInfo)) delete It->Raw();
      throw;
    }
  }

private:
  // A component-valued property whose name is resolved after all blocks are built.
  struct TFixup {
    TObjRef<TComponent> Owner;  // the component whose (possibly nested) property it is
    // The object holding Prop, which is Owner itself or a nested object reached through a dotted
    // path.
    TPersistent* Target;
    const TPropInfo* Prop;
    std::string Name;
    int Line;
  };

  // Runs F; a platform exception it raises becomes a form-data error of Line.
  template <class F>
  static void Guarded(int Line, F&& Fn, const std::string& What = {}) {
    // A form-data error is rethrown as is, so it is not prefixed twice; any other platform
    // exception gets Line and the optional What prefix.
    try {
      Fn();
    } catch (const EFormDataError&) {
      throw;
    } catch (const Exception& E) {
      throw EFormDataError(Line, What.empty() ? E.Message : What + ": " + E.Message);
    }
  }

  void CreateChild(const TFormNode& N, TComponent& Enclosing) {
    const TComponentClassInfo* Class = FindComponentClass(N.ClassName);
    // The class must be registered and able to create instances.
    if (!Class || !Class->Create) throw EFormDataError(N.Line, "unknown class " + N.ClassName);
    TComponent* C = nullptr;
    // Every component is owned by Root, however deep its block; the enclosing block only becomes
    // its parent.
    Guarded(N.Line, [&] { C = Class->Create(&Root); });
    // Recorded before any further step can throw, so rollback frees it.
    Created.emplace_back(C);
    C->FLoading = true;
    Guarded(N.Line, [&] { C->SetName(N.Name); });
    Guarded(N.Line, [&] { C->SetParentComponent(&Enclosing); });
    ApplyProperties(*C, N);
    // Recursion depth is bounded by the parser's nesting limit.
    for (const TFormNode& Child : N.Children) CreateChild(Child, *C);
  }

  void ApplyProperties(TComponent& C, const TFormNode& N) {
    for (const TFormProp& P : N.Props) ApplyProperty(C, P);
  }

  void ApplyProperty(TComponent& Owner, const TFormProp& Prop) {
    const std::string Full = JoinPath(Prop.Path);
    TPersistent* Target = &Owner;
    // Walks every segment but the last; each must be an object-kind property with a non-null
    // object. For "Font.Name", Target becomes the Font object and Name is set on it.
    for (size_t I = 0; I + 1 < Prop.Path.size(); ++I) {
      const TPropInfo* P = FindProperty(Target->ClassType(), Prop.Path[I]);
      if (!P || P->Kind != TPropKind::Object)
        throw EFormDataError(Prop.Line, "unknown property " + Full + " of " + std::string(Owner.ClassName()));
      TPersistent* Sub = nullptr;
      Guarded(
          Prop.Line, [&] { Sub = P->Get(*Target).Object; }, Full);
      if (!Sub) throw EFormDataError(Prop.Line, Full + " has no object to set");
      Target = Sub;
    }
    const std::string& Last = Prop.Path.back();
    // A published property is preferred; only an unknown name falls through to the object's
    // defined properties.
    if (const TPropInfo* P = FindProperty(Target->ClassType(), Last)) {
      SetValue(Owner, *Target, *P, Prop.Value, Full);
      return;
    }
    TReader R(Last, Prop.Value);
    Guarded(
        Prop.Line, [&] { Target->DefineProperties(R); }, Full);
    // Unmatched means no defined property has that name; matched but untaken means the reader
    // never consumed the value.
    if (!R.FFound)
      throw EFormDataError(Prop.Line, "unknown property " + Full + " of " + std::string(Owner.ClassName()));
    if (!R.FTaken) throw EFormDataError(Prop.Line, Full + " was not read");
  }

  void SetValue(TComponent& Owner, TPersistent& Target, const TPropInfo& P, const TFormValue& V,
                const std::string& Full) {
    // An object property is filled through its sub-paths, never assigned.
    if (P.Kind == TPropKind::Object) throw EFormDataError(V.Line, Full + " takes no value of its own");
    if (!P.Set) throw EFormDataError(V.Line, Full + " is read-only");
    auto Bad = [&](const std::string& Need) { return EFormDataError(V.Line, Full + " needs " + Need); };
    TPropValue Out;
    switch (P.Kind) {
      case TPropKind::Text:
        if (V.Kind != TFormValue::String) throw Bad("a text");
        Out.Text = V.Text;
        break;
      case TPropKind::Integer:
        if (V.Kind != TFormValue::Integer) throw Bad("a number");
        Out.Integer = V.Int;
        break;
      case TPropKind::Boolean:
        if (V.Kind == TFormValue::Ident && SameName(V.Text, "True"))
          Out.Integer = 1;
        else if (V.Kind == TFormValue::Ident && SameName(V.Text, "False"))
          Out.Integer = 0;
        else
          throw Bad("True or False");
        break;
      case TPropKind::Enumeration:
        if (V.Kind != TFormValue::Ident) throw Bad("a name");
        Out.Integer = MemberIndex(P, V.Text, V.Line, Full);
        break;
      case TPropKind::Set:
        if (V.Kind != TFormValue::Set) throw Bad("a set");
        // With Names {a, b, c, d}, [b, d] gives bits 1 and 3, i.e. 10; MemberIndex never returns
        // more than 63, so the shift fits.
        for (const std::string& M : V.Items) Out.Integer |= int64_t(1) << MemberIndex(P, M, V.Line, Full);
        break;
      case TPropKind::Strings:
        if (V.Kind != TFormValue::List) throw Bad("a list of texts");
        Out.Items = V.Items;
        break;
      case TPropKind::Component:
        if (V.Kind != TFormValue::Ident) throw Bad("a component name");
        // A non-nil name is queued as a fixup and not set now; nil sets the default-constructed
        // value.
        if (!SameName(V.Text, "nil")) {
          Fixups.push_back({TObjRef<TComponent>(&Owner), &Target, &P, V.Text, V.Line});
          return;
        }
        break;
      case TPropKind::Event:
        if (V.Kind != TFormValue::Ident) throw Bad("a handler name");
        if (!SameName(V.Text, "nil")) {
          // Handlers are looked up among Root's methods and bound to Root, whichever component
          // owns the event.
          const TMethodInfo* M = FindMethod(Root.ClassType(), V.Text);
          if (!M) throw EFormDataError(V.Line, "unknown handler " + V.Text + " for " + Full);
          Out.Text = M->Name;
          Out.Code = M->Bind(Root);
        }
        break;
      // Object kind was already rejected above; this case only completes the switch.
      case TPropKind::Object: return;
    }
    Guarded(
        V.Line, [&] { P.Set(Target, Out); }, "bad value for " + Full);
  }

  static int MemberIndex(const TPropInfo& P, const std::string& Name, int Line, const std::string& Full) {
    // Only the first 64 names are reachable, matching the 64 bits of a set value.
    for (size_t I = 0; I < P.Names.size() && I < 64; ++I)
      if (SameName(P.Names[I], Name)) return static_cast<int>(I);
    throw EFormDataError(Line, Name + " is not a value of " + Full);
  }

  void ResolveReferences() {
    for (const TFixup& F : Fixups) {
      TComponent* C = Root.FindComponent(F.Name);
      // Root is not among its own components, so its name is matched separately.
      if (!C && SameName(F.Name, Root.Name())) C = &Root;
      if (!C) throw EFormDataError(F.Line, "unknown component " + F.Name);
      if (F.Prop->RefClass && !C->InheritsFrom(F.Prop->RefClass))
        throw EFormDataError(F.Line, F.Name + " is not a " + std::string(F.Prop->RefClass->ClassName));
      // The name and class are checked even when the owner has since been freed; only the
      // assignment is skipped.
      if (!IsLiveObject(F.Owner, &TComponent::ClassInfo)) continue;
      TPropValue V;
      V.Component = C;
      Guarded(
          F.Line, [&] { F.Prop->Set(*F.Target, V); }, "bad value for " + F.Prop->Name);
    }
  }

  TComponent& Root;
  std::vector<TObjRef<TComponent>> Created;
  std::vector<TFixup> Fixups;
};

// Parsing the whole text first means a syntax error raises before any component is created or
// changed.
void ReadFormData(TComponent& Root, std::string_view Text) {
  TFormNode Top = ParseFormData(Text);
  TFormBuilder(Root).Build(Top);
}

// ---------------------------------------------------------------- writer

std::string QuoteFormText(std::string_view S) {
  // "a\r\nb" becomes 'a'#13#10'b' and "it's" becomes 'it''s'; bytes from 128 up are copied
  // unchanged. An empty input gives ''.
  std::string Out;
  bool Open = false;
  for (char Ch : S) {
    unsigned char C = static_cast<unsigned char>(Ch);
    if (C < 32 || C == 127) {
      if (Open) Out += '\'';
      Open = false;
      Out += '#' + std::to_string(C);
      continue;
    }
    if (!Open) Out += '\'';
    Open = true;
    Out += Ch;
    if (Ch == '\'') Out += '\'';
  }
  if (Open) Out += '\'';
  if (Out.empty()) Out = "''";
  return Out;
}

void TWriter::DefineProperty(const std::string& Name, const TReaderProc&, const TWriterProc& WriteData, bool HasData) {
  // Nothing is written when the object reports no data or gives no writer routine.
  if (!HasData || !WriteData) return;
  FOut += FLead + Name + " = ";
  FValues = 0;
  WriteData(*this);
  // Put counts every write but keeps only the first, so zero or several values are caught here
  // after the line was started.
  if (FValues != 1) throw EComponentError("defined property " + Name + " must write exactly one value");
  FOut += '\n';
}

void TWriter::Put(const std::string& Value) {
  ++FValues;
  if (FValues == 1) FOut += Value;
}

void TWriter::WriteString(const std::string& S) { Put(QuoteFormText(S)); }
void TWriter::WriteInteger(int64_t V) { Put(std::to_string(V)); }
void TWriter::WriteBoolean(bool V) { Put(V ? "True" : "False"); }
void TWriter::WriteIdent(const std::string& Ident) { Put(Ident); }

class TFormPrinter {
public:
  explicit TFormPrinter(TComponent& ARoot) : Root(ARoot) {}

  std::string Print() {
    WriteObject(Root, "");
    return Out;
  }

private:
  void WriteObject(TComponent& C, const std::string& Indent) {
    // Each component is written at most once even if the parent links would reach it twice.
    Visited.insert(&C);
    Out += Indent + "object " + (C.Name().empty() ? "" : C.Name() + ": ") + std::string(C.ClassName()) + "\n";
    const std::string Inner = Indent + "  ";
    WriteProperties(C, Inner, "");
    // Scans all of Root's owned components for those whose parent is C. At Root level it also
    // takes parentless ones, those parented to Root, and those whose parent Root does not own. A
    // button parented to an owned panel is therefore written inside the panel's block.
    for (int I = 0; I < Root.ComponentCount(); ++I) {
      TComponent* K = Root.Components(I);
      TComponent* Parent = K->GetParentComponent();
      bool Here = &C == &Root ? (!Parent || Parent == &Root || !IsOwnedByRoot(Parent)) : Parent == &C;
      if (Here && !Visited.count(K)) WriteObject(*K, Inner);
    }
    Out += Indent + "end\n";
  }

  bool IsOwnedByRoot(const TComponent* K) const { return K && K->Owner() == &Root; }

  void WriteProperties(TPersistent& Obj, const std::string& Indent, const std::string& Prefix) {
    for (const TPropInfo* P : ClassProperties(Obj.ClassType())) {
      // Ask Stored first: some getters have effects that must not happen on write.
      if (P->Stored && !P->Stored(Obj)) continue;
      // A read-only scalar is skipped because reading it back would fail as read-only.
      if (P->Kind != TPropKind::Object && !P->Set) continue;
      TPropValue V = P->Get(Obj);
      const std::string Name = Prefix + P->Name;
      if (P->Kind == TPropKind::Object) {
        // The nested object's properties get a path prefix, e.g. "Font." gives "Font.Name = ...".
        if (V.Object) WriteProperties(*V.Object, Indent, Name + ".");
        continue;
      }
      std::string Text;
      if (!Render(*P, V, Text)) continue;
      Out += Indent + Name + " = " + Text + "\n";
    }
    // The lead carries the prefix, so defined properties of a nested object are written with their
    // dotted path.
    TWriter W(Out, Indent + Prefix);
    Obj.DefineProperties(W);
  }

  // The value's text; false when it is the default and is left out.
  bool Render(const TPropInfo& P, const TPropValue& V, std::string& Text) const {
    switch (P.Kind) {
      case TPropKind::Text:
        if (V.Text.empty()) return false;
        Text = QuoteFormText(V.Text);
        return true;
      case TPropKind::Integer:
        // Without a declared default, every integer, boolean or enumeration value is written.
        if (P.Default && *P.Default == V.Integer) return false;
        Text = std::to_string(V.Integer);
        return true;
      case TPropKind::Boolean:
        if (P.Default && *P.Default == V.Integer) return false;
        Text = V.Integer ? "True" : "False";
        return true;
      case TPropKind::Enumeration:
        if (P.Default && *P.Default == V.Integer) return false;
        if (V.Integer < 0 || V.Integer >= static_cast<int64_t>(P.Names.size()))
          throw EComponentError(P.Name + " holds a value without a name");
        Text = P.Names[V.Integer];
        return true;
      case TPropKind::Set: {
        // A set with no declared default is omitted only when empty.
        if (V.Integer == P.Default.value_or(0)) return false;
        Text = "[";
        // Value 10 with Names {a, b, c, d} gives [b, d].
        for (size_t I = 0; I < 64; ++I) {
          if (!((uint64_t(V.Integer) >> I) & 1)) continue;
          if (I >= P.Names.size()) throw EComponentError(P.Name + " holds a member without a name");
          Text += (Text.size() > 1 ? ", " : "") + P.Names[I];
        }
        Text += "]";
        return true;
      }
      case TPropKind::Strings:
        if (V.Items.empty()) return false;
        Text = "(";
        for (size_t I = 0; I < V.Items.size(); ++I) {
          if (I) Text += ' ';
          Text += QuoteFormText(V.Items[I]);
        }
        Text += ")";
        return true;
      case TPropKind::Component:
        if (!V.Component || V.Component->Name().empty()) return false;
        // Only Root or components Root owns are written, as the reader resolves names only among
        // those.
        if (V.Component != &Root && V.Component->Owner() != &Root) return false;
        Text = V.Component->Name();
        return true;
      case TPropKind::Event:
        if (V.Text.empty()) return false;
        Text = V.Text;
        return true;
      case TPropKind::Object: return false;
    }
    return false;
  }

  TComponent& Root;
  std::string Out;
  std::set<const TComponent*> Visited;
};

std::string WriteFormData(TComponent& Root) { return TFormPrinter(Root).Print(); }
