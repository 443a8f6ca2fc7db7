// Visual controls: the base classes, the font and the standard controls
// (label, push button, edit box, memo, panel, bevel, progress bar, status
// bar). Each control is a component with published properties, so form data
// creates and sets it; a block nested in another control's block becomes
// that control's child. Behind each control stands one Qt widget.
//
// Texts are UTF-8 bytes at this interface. Geometry is in pixels relative to
// the parent's client area.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Component.h"

class QWidget;
class QFont;
class TWinControl;
class TForm;
class TPopupMenu;

// ---------------------------------------------------------------- basic types

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
using TAnchors = uint8_t;
constexpr TAnchors akLeft = 1, akTop = 2, akRight = 4, akBottom = 8;
enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

// The sixteen standard colours, by name in form data.
enum class TColor {
  clBlack,
  clMaroon,
  clGreen,
  clOlive,
  clNavy,
  clPurple,
  clTeal,
  clGray,
  clSilver,
  clRed,
  clLime,
  clYellow,
  clBlue,
  clFuchsia,
  clAqua,
  clWhite
};
const std::vector<std::string>& ColorNames();
uint32_t ColorToRgb(TColor C);  // 0xRRGGBB

// Font of a form; its controls take it over.
using TFontStyles = uint8_t;
constexpr TFontStyles fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8;

class TFont : public TPersistent {
public:
  static const TPersistentClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }

  explicit TFont(std::function<void()> OnChange) : Changed(std::move(OnChange)) {}

  const std::string& Name() const { return FName; }
  void SetName(const std::string& V);
  // Size in points; Height in pixels, negative for the character height.
  int Size() const { return FSize; }
  void SetSize(int V);
  int Height() const;
  void SetHeight(int V);
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles V);

  QFont ToQFont() const;

private:
  std::function<void()> Changed;
  std::string FName = "MS Sans Serif";
  int FSize = 8;
  TFontStyles FStyle = 0;
};

// ---------------------------------------------------------------- control base

class TControl : public TComponent {
public:
  static const TComponentClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  ~TControl() override;

  // The Qt widget behind the control.
  QWidget* Handle() const { return FWidget; }

  TWinControl* Parent() const { return FParent; }
  void SetParent(TWinControl* P);
  void SetParentComponent(TComponent* P) override;
  TComponent* GetParentComponent() const override;
  // The form the control stands on, or null.
  TForm* ParentForm() const;

  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetLeft(int V) { SetBounds(V, FTop, FWidth, FHeight); }
  void SetTop(int V) { SetBounds(FLeft, V, FWidth, FHeight); }
  void SetWidth(int V) { SetBounds(FLeft, FTop, V, FHeight); }
  void SetHeight(int V) { SetBounds(FLeft, FTop, FWidth, V); }
  virtual void SetBounds(int L, int T, int W, int H);

  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign A);
  TAnchors Anchors() const { return FAnchors; }
  void SetAnchors(TAnchors A);

  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& V);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool V);
  bool Visible() const { return FVisible; }
  void SetVisible(bool V);
  const std::string& Hint() const { return FHint; }
  void SetHint(const std::string& V);
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool V);

  TNotifyEvent OnClick;
  // What a click does: runs OnClick. Raises what the handler raises.
  virtual void Click();

protected:
  TControl(TComponent* AOwner, QWidget* Widget);
  virtual void CaptionChanged() {}
  virtual void ApplyVisibility();
  // Puts the widget where the bounds say.
  virtual void PlaceWidget();
  // Takes bounds over that the window system has already applied.
  void UpdateBounds(int L, int T, int W, int H);

private:
  friend class TWinControl;
  void ApplyHint();

  QWidget* FWidget;
  TWinControl* FParent = nullptr;
  int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  // The bounds last set and the parent's size then: anchors keep distances from them.
  int FBaseLeft = 0, FBaseTop = 0, FBaseWidth = 0, FBaseHeight = 0, FBaseParentW = 0, FBaseParentH = 0;
  TAlign FAlign = TAlign::alNone;
  TAnchors FAnchors = akLeft | akTop;
  std::string FCaption, FHint;
  bool FEnabled = true, FVisible = true, FShowHint = false;
};

// A control that holds other controls and takes part in the tab order.
class TWinControl : public TControl {
public:
  static const TComponentClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  ~TWinControl() override;

  int ControlCount() const { return static_cast<int>(FControls.size()); }
  TControl* Controls(int I) const { return FControls.at(I); }
  int TabOrder() const { return FTabOrder; }
  void SetTabOrder(int V);

  // The widget the children stand in.
  virtual QWidget* ClientWidget() const { return Handle(); }
  int ClientWidth() const;
  int ClientHeight() const;
  // Lays the aligned and anchored children out again.
  void Realign();
  // Puts the children's widgets into tab order, here and below.
  void ApplyTabOrder();
  void SetFocus();
  bool Focused() const;

protected:
  TWinControl(TComponent* AOwner, QWidget* Widget) : TControl(AOwner, Widget) {}
  void PlaceWidget() override;
  // Room taken by the control's own border on each side.
  virtual int BorderInset() const { return 0; }

private:
  friend class TControl;
  std::vector<TControl*> FControls;
  int FTabOrder = -1;
};

// ---------------------------------------------------------------- standard controls

class TLabel : public TControl {
public:
  static const TComponentClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  explicit TLabel(TComponent* AOwner);

  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment A);
  // The label takes the size of its caption whenever caption or font change.
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool V);

protected:
  void CaptionChanged() override;

private:
  friend class TQtLabel;
  void AdjustSize();
  TAlignment FAlignment = TAlignment::taLeftJustify;
  bool FAutoSize = true;
};

// A push button. A ModalResult other than 0 closes its modal form with that
// result when the button is clicked. No button reacts to Enter or Escape.
class TButton : public TWinControl {
public:
  static const TComponentClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  explicit TButton(TComponent* AOwner);

  int ModalResult() const { return FModalResult; }
  void SetModalResult(int V) { FModalResult = V; }
  void Click() override;

protected:
  void CaptionChanged() override;

private:
  int FModalResult = 0;
};

// A one-line edit box. A PasswordChar other than empty masks what it shows.
// Setting Text runs OnChange, as typing does. When the box gets the focus
// (Tab, the program, the first click into a masked box) it selects its whole
// text, so what the user types replaces it.
class TEdit : public TWinControl {
public:
  static const TComponentClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  explicit TEdit(TComponent* AOwner);

  std::string Text() const;
  void SetText(const std::string& V);
  const std::string& PasswordChar() const { return FPasswordChar; }
  void SetPasswordChar(const std::string& V);
  void SelectAll();

  TNotifyEvent OnChange;
  virtual void Change();

private:
  std::string FPasswordChar;
  // The bytes last set and their UTF-8 form as shown: while the box still
  // shows that, Text answers the bytes, so texts that are not UTF-8 survive.
  std::string FRawText, FShownText;
};

enum class TPanelBevel { bvNone, bvLowered, bvRaised, bvSpace };

class TPanel : public TWinControl {
public:
  static const TComponentClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  explicit TPanel(TComponent* AOwner);

  TPanelBevel BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TPanelBevel B);
  TPanelBevel BevelInner() const { return FBevelInner; }
  void SetBevelInner(TPanelBevel B);

protected:
  int BorderInset() const override;
  void CaptionChanged() override;

private:
  void ApplyFrame();
  TPanelBevel FBevelOuter = TPanelBevel::bvRaised, FBevelInner = TPanelBevel::bvNone;
};

enum class TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum class TBevelStyle { bsLowered, bsRaised };

// A line or frame drawn in the parent.
class TBevel : public TControl {
public:
  static const TComponentClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  explicit TBevel(TComponent* AOwner);

  TBevelShape Shape() const { return FShape; }
  void SetShape(TBevelShape S);
  TBevelStyle Style() const { return FStyle; }
  void SetStyle(TBevelStyle S);

private:
  TBevelShape FShape = TBevelShape::bsBox;
  TBevelStyle FStyle = TBevelStyle::bsLowered;
};

// Min, Max and Position are 64-bit, so byte counts of large files fit; the
// bar shows Position within [Min, Max] and is empty when Max <= Min.
class TProgressBar : public TWinControl {
public:
  static const TComponentClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  explicit TProgressBar(TComponent* AOwner);

  int64_t Min() const { return FMin; }
  void SetMin(int64_t V);
  int64_t Max() const { return FMax; }
  void SetMax(int64_t V);
  int64_t Position() const { return FPosition; }
  // Kept within [Min, Max].
  void SetPosition(int64_t V);
  // A text shown inside the bar (none when empty).
  const std::string& Text() const { return FText; }
  void SetText(const std::string& V);

private:
  void Show();
  int64_t FMin = 0, FMax = 100, FPosition = 0;
  std::string FText;
};

// One panel of a status bar, written in form data as a block nested in the
// status bar's block. The last panel takes the rest of the bar's width.
class TStatusPanel : public TComponent {
public:
  static const TComponentClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  explicit TStatusPanel(TComponent* AOwner) : TComponent(AOwner) {}
  ~TStatusPanel() override;

  const std::string& Text() const { return FText; }
  void SetText(const std::string& V);
  int Width() const { return FWidth; }
  void SetWidth(int V);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment A);

  void SetParentComponent(TComponent* P) override;
  TComponent* GetParentComponent() const override;

private:
  friend class TStatusBar;
  void Changed();
  class TStatusBar* FBar = nullptr;
  std::string FText;
  int FWidth = 50;
  TAlignment FAlignment = TAlignment::taLeftJustify;
};

class TStatusBar : public TWinControl {
public:
  static const TComponentClassInfo ClassInfo;
  TClass ClassType() const override { return &ClassInfo; }
  explicit TStatusBar(TComponent* AOwner);
  ~TStatusBar() override;

  int PanelCount() const { return static_cast<int>(FPanels.size()); }
  TStatusPanel* Panels(int I) const { return FPanels.at(I); }
  // Adds a panel owned by the status bar's owner.
  TStatusPanel* AddPanel();
  // The text shown in panel I (as the user sees it).
  std::string ShownText(int I) const;

private:
  friend class TStatusPanel;
  void Attach(TStatusPanel* P);
  void Detach(TStatusPanel* P);
  void Rebuild();
  std::vector<TStatusPanel*> FPanels;
};
