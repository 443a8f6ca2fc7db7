// Pictures of a form with its menus dropped down. Open menus are windows of
// their own, which a grab of the form does not hold, so each is grabbed
// alone and drawn over the form where the user would see it.
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>

#include "platform/gui/Forms.h"
#include "platform/gui/GuiInternal.h"
#include "platform/gui/Menus.h"
#include "platform/gui/TestHook.h"

using namespace GuiInternal;

namespace TestHook {

namespace {

struct TPlaced {
  QMenu* Menu;
  QPoint At;  // in the form's window
};

QMenu* ReadyMenu(QAction* Action) {
  QMenu* M = Action->menu();
  if (!M) throw Exception("SaveScreenshot: the item has no sub-menu");
  M->ensurePolished();
  M->adjustSize();
  return M;
}

bool Save(TForm& Form, const std::string& File, const std::vector<TPlaced>& Menus) {
  Application->ProcessMessages();
  const QPixmap Window = Form.Window()->grab();
  QRect Area(QPoint(0, 0), Window.size());
  std::vector<QPixmap> Shots;
  for (const TPlaced& P : Menus) {
    Shots.push_back(P.Menu->grab());
    Area |= QRect(P.At, Shots.back().size());
  }
  QImage Canvas(Area.size(), QImage::Format_ARGB32);
  Canvas.fill(Qt::transparent);
  QPainter Paint(&Canvas);
  Paint.drawPixmap(-Area.topLeft(), Window);
  for (size_t I = 0; I < Menus.size(); ++I) Paint.drawPixmap(Menus[I].At - Area.topLeft(), Shots[I]);
  Paint.end();
  for (const TPlaced& P : Menus) P.Menu->hide();
  if (QMenuBar* Bar = Form.MenuBar()) Bar->setActiveAction(nullptr);
  return Canvas.save(ToQ(File), "PNG");
}

}  // namespace

bool SaveScreenshot(TForm& Form, const std::string& File, const std::vector<TMenuItem*>& Path) {
  Form.Show();
  Application->ProcessMessages();
  std::vector<TPlaced> Menus;
  if (!Path.empty()) {
    QMenuBar* Bar = Form.MenuBar();
    if (!Bar) throw Exception("SaveScreenshot: the form has no menu bar");
    QAction* Top = Path.front()->Action();
    Bar->setActiveAction(Top);  // highlighted in the bar, as when clicked
    Menus.push_back({ReadyMenu(Top), Bar->mapTo(Form.Window(), Bar->actionGeometry(Top).bottomLeft())});
    for (size_t I = 1; I < Path.size(); ++I) {
      const TPlaced& Outer = Menus.back();
      QAction* Item = Path[I]->Action();
      Outer.Menu->setActiveAction(Item);
      Menus.push_back({ReadyMenu(Item), Outer.At + Outer.Menu->actionGeometry(Item).topRight()});
    }
  }
  return Save(Form, File, Menus);
}

bool SaveScreenshot(TForm& Form, const std::string& File, TPopupMenu& Menu, int X, int Y) {
  Form.Show();
  Application->ProcessMessages();
  const QPoint At = Form.ClientWidget()->mapTo(Form.Window(), QPoint(X, Y));
  QMenu* M = Menu.Handle();
  M->popup(Form.Window()->mapToGlobal(At));
  M->ensurePolished();
  M->adjustSize();
  return Save(Form, File, {{M, At}});
}

}  // namespace TestHook
