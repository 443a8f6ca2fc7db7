// Inside the window layer only: the Qt side of the controls.
#pragma once

#include <QFrame>
#include <QString>

#include <functional>
#include <string>

class TObject;

namespace GuiInternal {

inline QString ToQ(const std::string& S) { return QString::fromUtf8(S.data(), static_cast<qsizetype>(S.size())); }
inline std::string FromQ(const QString& S) {
  QByteArray B = S.toUtf8();
  return std::string(B.constData(), static_cast<size_t>(B.size()));
}

// Makes the Qt application object on first use, so controls can be made
// before (or without) TApplication::Initialize.
void EnsureQt();

template <class W, class... A>
W* NewWidget(A&&... Args) {
  EnsureQt();
  return new W(std::forward<A>(Args)...);
}

// Runs an event handler that the user's input started. An exception it raises
// goes to the application's exception handling instead of into Qt.
void Guarded(TObject* Sender, const std::function<void()>& Handler);
// True while a guarded handler is running (it may be pumping messages).
bool InHandler();
// The window of the form whose handler runs innermost and still shows, else
// the main form's while it shows; null when there is none.
QWidget* HandlerWindow();
// Runs Action once no handler is running any more: at once, or when the
// outermost running handler has returned.
void WhenIdle(const std::function<void()>& Action);

// A plain frame whose owner hears of resizes and draws on it.
class TBox : public QFrame {
public:
  using QFrame::QFrame;
  std::function<void()> OnResize;
  std::function<void(QPainter&)> OnPaint;

protected:
  void resizeEvent(QResizeEvent* E) override;
  void paintEvent(QPaintEvent* E) override;
};

}  // namespace GuiInternal
