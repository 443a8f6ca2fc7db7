/*
 * Builds menus on Qt. Each TMenuItem wraps a QAction, and an item that gets children hangs a QMenu
 * on its action to hold their actions. A TMenu owns an ownerless root item whose FRootOf points
 * back at the menu, and Menu() climbs parents to reach it. Add and Remove keep FParent, FItems and
 * the QMenu in step, and changes to a root's direct items call the menu's OnTopLevelChange.
 */
#include "platform/gui/Menus.h"

#include <QAction>
#include <QMenu>

#include "platform/gui/GuiInternal.h"

using namespace GuiInternal;

// ---------------------------------------------------------------- item

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {
  EnsureQt();
  FAction = new QAction();
  QObject::connect(FAction, &QAction::triggered, [this] {
    FAction->setChecked(FChecked);  // Qt toggles a checkable action; we do not
    Guarded(this, [this] { Click(); });
  });
}

TMenuItem::~TMenuItem() {
  // Leaves the parent first so its list and QMenu stop holding this action; children are only
  // detached, not deleted.
  if (FParent) FParent->Remove(this);
  while (!FItems.empty()) Remove(FItems.back());
  delete FAction;
  delete FSubMenu;
}

void TMenuItem::SetCaption(const std::string& V) {
  FCaption = V;
  FAction->setSeparator(IsSeparator());
  // A separator's text would be drawn beside its line, as a section title.
  FAction->setText(IsSeparator() ? QString() : ToQ(V));
  Changed();
}

void TMenuItem::SetEnabled(bool V) {
  FEnabled = V;
  FAction->setEnabled(V);
}

void TMenuItem::SetChecked(bool V) {
  FChecked = V;
  // Unchecking also makes the action non-checkable, so it is drawn as a plain item.
  FAction->setCheckable(V);
  FAction->setChecked(V);
}

void TMenuItem::SetVisible(bool V) {
  FVisible = V;
  FAction->setVisible(V);
}

TMenu* TMenuItem::Menu() const {
  const TMenuItem* I = this;
  while (I->FParent) I = I->FParent;
  return I->FRootOf;
}

QMenu* TMenuItem::SubMenu() const {
  // Made on first need, so an item without children carries no sub-menu; mutable lets const
  // callers such as Handle create it.
  if (!FSubMenu) {
    FSubMenu = new QMenu();
    FAction->setMenu(FSubMenu);
  }
  return FSubMenu;
}

void TMenuItem::Add(TMenuItem* Item) {
  if (Item->FParent) Item->FParent->Remove(Item);
  // Walks up from this through its ancestors, so adding an item to itself or under one of its own
  // descendants raises; e.g. if A holds B, B->Add(A) meets A there.
  for (const TMenuItem* P = this; P; P = P->FParent)
    if (P == Item) throw EComponentError("A menu item cannot hold itself");
  Item->FParent = this;
  FItems.push_back(Item);
  SubMenu()->addAction(Item->FAction);
  Changed();
}

void TMenuItem::Remove(TMenuItem* Item) {
  auto It = std::find(FItems.begin(), FItems.end(), Item);
  // Removing an item that is not held does nothing.
  if (It == FItems.end()) return;
  FItems.erase(It);
  Item->FParent = nullptr;
  if (FSubMenu) FSubMenu->removeAction(Item->FAction);
  Changed();
}

void TMenuItem::Changed() {
  // The menu bar shows the root's items; it must follow when they change.
  const TMenuItem* Root = FParent ? FParent : this;
  if (Root->FRootOf && Root->FRootOf->OnTopLevelChange) Root->FRootOf->OnTopLevelChange();
}

void TMenuItem::Click() { OnClick(this); }

void TMenuItem::SetParentComponent(TComponent* P) {
  if (auto* I = dynamic_cast<TMenuItem*>(P))
    I->Add(this);
  else if (auto* M = dynamic_cast<TMenu*>(P))
    M->Items()->Add(this);
}

TComponent* TMenuItem::GetParentComponent() const {
  if (!FParent) return nullptr;
  // A top-level item names its menu, not the hidden root, as its parent, matching what
  // SetParentComponent accepts.
  if (FParent->FRootOf) return FParent->FRootOf;
  return FParent;
}

static const TPropList& MenuItemProps() {
  static const TPropList P = {
      TextProperty<TMenuItem>("Caption", &TMenuItem::Caption, &TMenuItem::SetCaption),
      BooleanProperty<TMenuItem>("Enabled", &TMenuItem::Enabled, &TMenuItem::SetEnabled, true),
      BooleanProperty<TMenuItem>("Checked", &TMenuItem::Checked, &TMenuItem::SetChecked, false),
      BooleanProperty<TMenuItem>("Visible", &TMenuItem::Visible, &TMenuItem::SetVisible, true),
      EventProperty<TMenuItem>("OnClick", &TMenuItem::OnClick),
  };
  return P;
}
const TComponentClassInfo TMenuItem::ClassInfo{{{"TMenuItem", &TComponent::ClassInfo}, &MenuItemProps},
                                               &CreateComponent<TMenuItem>};

// ---------------------------------------------------------------- menus

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), FItems(std::make_unique<TMenuItem>(nullptr)) {
  // The root has no owner; the unique_ptr alone deletes it.
  FItems->FRootOf = this;
}

TMenu::~TMenu() {
  // The items belong to the form; they only leave this tree.
  while (FItems->Count() > 0) FItems->Remove(FItems->Items(FItems->Count() - 1));
  OnTopLevelChange = nullptr;
}

TMenuItem* TMenu::FindItem(std::string_view Name) const {
  // Depth-first with an explicit stack; only children are compared, so the root itself never
  // matches, and the first match found is returned.
  std::vector<const TMenuItem*> Todo{FItems.get()};
  while (!Todo.empty()) {
    const TMenuItem* I = Todo.back();
    Todo.pop_back();
    for (TMenuItem* C : I->FItems) {
      if (SameName(C->Name(), Name)) return C;
      Todo.push_back(C);
    }
  }
  return nullptr;
}

static const TPropList& NoProps() {
  static const TPropList P;
  return P;
}
const TComponentClassInfo TMenu::ClassInfo{{{"TMenu", &TComponent::ClassInfo}, &NoProps}, nullptr};
const TComponentClassInfo TMainMenu::ClassInfo{{{"TMainMenu", &TMenu::ClassInfo}, &NoProps},
                                               &CreateComponent<TMainMenu>};
const TComponentClassInfo TPopupMenu::ClassInfo{{{"TPopupMenu", &TMenu::ClassInfo}, &NoProps},
                                                &CreateComponent<TPopupMenu>};

// The root's sub-menu holds the top-level items; it is created here if no item was added yet.
QMenu* TPopupMenu::Handle() const { return Items()->SubMenu(); }

void TPopupMenu::Popup(int X, int Y) { Handle()->popup(QPoint(X, Y)); }
