#include "tests/support/ModalGuard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTextEdit>
#include <QWidget>

#include <string>

#include "platform/gui/TestHook.h"

namespace TestSupport {

namespace {

int Awaited = 0;

// What the window says: its message and labels, in the order they were made.
std::string TextsOf(const QWidget& W) {
  QStringList Texts;
  for (const QObject* O : W.findChildren<QObject*>()) {
    if (auto* Edit = qobject_cast<const QTextEdit*>(O))
      Texts << Edit->toPlainText();
    else if (auto* Label = qobject_cast<const QLabel*>(O); Label && !Label->text().isEmpty())
      Texts << Label->text();
  }
  return Texts.join(" | ").toStdString();
}

// A test starts with nothing awaited, whatever the last one left.
class TFreshStart : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { Awaited = 0; }
};

class TModalGuard : public QObject {
protected:
  bool eventFilter(QObject* Target, QEvent* Event) override {
    if (Event->type() != QEvent::Show || !Target->isWidgetType()) return false;
    auto* W = static_cast<QWidget*>(Target);
    if (!W->isWindow() || !W->isModal() || TestHook::TScript::Current() || Awaited > 0) return false;
    ADD_FAILURE() << "an unscripted modal window opened, titled \"" << W->windowTitle().toStdString() << "\", saying \""
                  << TextsOf(*W) << '"';
    // Closed once its modal loop runs: closing it while it is being shown
    // would leave the loop waiting.
    QMetaObject::invokeMethod(
        W, [W] { W->close(); }, Qt::QueuedConnection);
    return false;
  }
};

}  // namespace

void GuardModalWindows() {
  static TModalGuard* Guard = nullptr;
  if (Guard) return;
  Guard = new TModalGuard;  // lives as long as the application object
  QCoreApplication::instance()->installEventFilter(Guard);
  ::testing::UnitTest::GetInstance()->listeners().Append(new TFreshStart);
}

void AwaitModal() { ++Awaited; }
void ModalArrived() {
  if (Awaited > 0) --Awaited;
}

}  // namespace TestSupport
