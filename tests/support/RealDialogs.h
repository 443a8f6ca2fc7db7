// Real dialogs answered as a user answers them. Without a test-hook script
// the window layer shows its dialogs modally, so a test reaches the next one
// from a timer once it is open, and types into it key by key.
#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

#include "tests/support/ModalGuard.h"

namespace TestSupport {

// Runs Look on the next modal window that opens, as soon as it is there;
// the window is awaited, so it fails no test for having no script.
inline void InNextModal(std::function<void(QWidget&)> Look) {
  AwaitModal();
  auto* Timer = new QTimer;
  Timer->setInterval(10);
  QObject::connect(Timer, &QTimer::timeout, [Timer, Look] {
    QWidget* W = QApplication::activeModalWidget();
    if (!W) return;
    Timer->stop();
    Timer->deleteLater();
    ModalArrived();
    Look(*W);
  });
  Timer->start();
}

// Where the user's keys go: an open popup (a completion list), else the
// widget with the focus.
inline QWidget* KeyTarget() {
  QWidget* Popup = QApplication::activePopupWidget();
  return Popup ? Popup : QApplication::focusWidget();
}

// Presses a key in the next modal window that opens, as a user would.
inline void PressInNextModal(int Key) {
  InNextModal([Key](QWidget& W) {
    QWidget* Target = W.focusWidget() ? W.focusWidget() : &W;
    QKeyEvent Press(QEvent::KeyPress, Key, Qt::NoModifier);
    QApplication::sendEvent(Target, &Press);
  });
}

// A click with the mouse in W, at At or else at its middle, as a user gives
// it: the press first gives the focus to the widget under the mouse that
// takes it from a click, as the window system's press would.
inline void MouseClick(QWidget& W, std::optional<QPoint> At = {}) {
  for (QWidget* F = &W; F && !F->isWindow(); F = F->parentWidget())
    if (F->focusPolicy() & Qt::ClickFocus) {
      F->setFocus(Qt::MouseFocusReason);
      break;
    }
  const QPointF Local = At ? QPointF(*At) : QPointF(W.width() / 2.0, W.height() / 2.0), Global = W.mapToGlobal(Local);
  QMouseEvent Press(QEvent::MouseButtonPress, Local, Global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent Release(QEvent::MouseButtonRelease, Local, Global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&W, &Press);
  QApplication::sendEvent(&W, &Release);
}

// Pumps the window system's events until Done answers true, for at most
// about Ms milliseconds; answers Done.
inline bool WaitFor(const std::function<bool()>& Done, int Ms = 3000) {
  for (int Waited = 0; !Done() && Waited < Ms; Waited += 10) {
    QApplication::processEvents();
    QThread::msleep(10);
  }
  return Done();
}

// Characters typed one by one, each pressed and released where the keys go
// at that moment, the events of each delivered before the next.
inline void TypeKeys(const QString& Text) {
  for (QChar C : Text) {
    for (QEvent::Type Type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent Key(Type, 0, Qt::NoModifier, QString(C));
      if (QWidget* Target = KeyTarget()) QApplication::sendEvent(Target, &Key);
    }
    QApplication::processEvents();
  }
}

// A key without text (Enter, Escape) pressed where the keys go.
inline void PressKey(int Key) {
  QKeyEvent Press(QEvent::KeyPress, Key, Qt::NoModifier);
  if (QWidget* Target = KeyTarget()) QApplication::sendEvent(Target, &Press);
}

// The parts of the folder chooser that a user works with.
struct TChooser {
  QFileDialog* Dialog = nullptr;
  QLineEdit* Field = nullptr;  // the path field
  QPushButton* Choose = nullptr;
  explicit operator bool() const { return Dialog && Field && Choose; }
};

// The chooser in the modal window W; false when a part is missing.
inline TChooser FindChooser(QWidget& W) {
  TChooser C;
  C.Dialog = qobject_cast<QFileDialog*>(&W);
  if (!C.Dialog) C.Dialog = W.findChild<QFileDialog*>();
  if (!C.Dialog) return C;
  C.Field = C.Dialog->findChild<QLineEdit*>("fileNameEdit");
  if (auto* Buttons = C.Dialog->findChild<QDialogButtonBox*>("buttonBox"))
    C.Choose = Buttons->button(QDialogButtonBox::Open);
  return C;
}

// Types Path into the chooser's path field key by key, over what it held,
// as a user does once the chooser is in front: the folder part, then, once
// the chooser has listed that folder, the name, the completion list open
// before its last key, as it is when the user types on after a name that
// the list offers. Answers whether the list opened.
inline bool TypePath(const TChooser& C, const QString& Path) {
  WaitFor([&] { return C.Dialog->window()->isActiveWindow(); });
  C.Field->setFocus();
  C.Field->selectAll();
  const qsizetype Cut = Path.lastIndexOf('/') + 1;
  TypeKeys(Path.left(Cut));
  if (auto* Model = C.Dialog->findChild<QFileSystemModel*>()) {
    const QModelIndex Folder = Model->index(C.Dialog->directory().absoluteFilePath(Path.left(Cut)));
    WaitFor([&] { return Model->rowCount(Folder) > 0; });
  }
  TypeKeys(Path.mid(Cut).chopped(1));
  const bool Listed = WaitFor([&] { return C.Field->completer() && C.Field->completer()->popup()->isVisible(); });
  TypeKeys(Path.right(1));
  return Listed;
}

}  // namespace TestSupport
