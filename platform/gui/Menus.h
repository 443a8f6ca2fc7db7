// Menus: a main menu shown as a form's menu bar, popup menus, and their
// items. In form data an item's block is nested in its menu's block or in
// its parent item's block. A caption of "-" makes a separator; "&" marks the
// access key ("&&" is a plain "&").
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"

class QAction;
class QMenu;
class TMenu;

class TMenuItem : public TComponent {
public:
  static const TComponentClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  explicit TMenuItem(TComponent* AOwner);
  ~TMenuItem() override;

  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& V);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool V);
  // A check mark; choosing the item does not change it.
  bool Checked() const { return FChecked; }
  void SetChecked(bool V);
  bool Visible() const { return FVisible; }
  void SetVisible(bool V);
  bool IsSeparator() const { return FCaption == "-"; }

  int Count() const { return static_cast<int>(FItems.size()); }
  TMenuItem* Items(int I) const { return FItems.at(I); }
  TMenuItem* Parent() const { return FParent; }
  // The menu whose tree holds this item, or null.
  TMenu* Menu() const;
  void Add(TMenuItem* Item);
  void Remove(TMenuItem* Item);

  TNotifyEvent OnClick;
  // What choosing the item does: runs OnClick. Raises what the handler raises.
  virtual void Click();

  // The Qt action behind the item (its sub-menu hangs on it).
  QAction* Action() const { return FAction; }

  void SetParentComponent(TComponent* P) override;
  TComponent* GetParentComponent() const override;

private:
  friend class TMenu;
  friend class TPopupMenu;
  void Changed();
  QMenu* SubMenu() const;

  QAction* FAction;
  mutable QMenu* FSubMenu = nullptr;
  TMenuItem* FParent = nullptr;
  TMenu* FRootOf = nullptr;  // set on a menu's invisible root item
  std::vector<TMenuItem*> FItems;
  std::string FCaption;
  bool FEnabled = true, FChecked = false, FVisible = true;
};

class TMenu : public TComponent {
public:
  static const TComponentClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  ~TMenu() override;

  // The root item; the top-level items are its items.
  TMenuItem* Items() const { return FItems.get(); }
  // Finds an item anywhere in the tree by its component name.
  TMenuItem* FindItem(std::string_view Name) const;

  // Told whenever the top-level items change (the form rebuilds its menu bar).
  std::function<void()> OnTopLevelChange;

protected:
  explicit TMenu(TComponent* AOwner);

private:
  std::unique_ptr<TMenuItem> FItems;
};

class TMainMenu : public TMenu {
public:
  static const TComponentClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  explicit TMainMenu(TComponent* AOwner) : TMenu(AOwner) {}
};

class TPopupMenu : public TMenu {
public:
  static const TComponentClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  explicit TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {}

  // Shows the menu at a point of the screen and returns at once.
  void Popup(int X, int Y);
  QMenu* Handle() const;
};
