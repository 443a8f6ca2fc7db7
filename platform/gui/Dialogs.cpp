#include "platform/gui/Dialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "platform/gui/Forms.h"
#include "platform/gui/GuiInternal.h"
#include "platform/gui/TestHook.h"

using namespace GuiInternal;

namespace {

QString CaptionOr(const std::string& Caption) { return ToQ(Caption.empty() ? Application->Title() : Caption); }

// The window a dialog opens over: the modal dialog on top, else our window
// that has the focus, else the form whose handler asks. Another program may
// have the focus, or the dialog that asked before has just closed.
QWidget* AskingWindow() {
  if (QWidget* W = QApplication::activeModalWidget()) return W;
  if (QWidget* W = QApplication::activeWindow(); W && W->isVisible()) return W;
  return HandlerWindow();
}

// "Text files|*.txt|All|*.*" -> "Text files (*.txt);;All (*)"; "*.*" alone -> every file.
QString QtFilter(const std::string& Filter) {
  if (Filter.empty()) return {};
  QStringList Parts = ToQ(Filter).split('|');
  if (Parts.size() == 1) Parts = QStringList{Parts[0], Parts[0]};
  QStringList Out;
  for (qsizetype I = 0; I + 1 < Parts.size(); I += 2) {
    QStringList Patterns = Parts[I + 1].split(';', Qt::SkipEmptyParts);
    for (QString& P : Patterns)
      if (P.trimmed() == "*.*") P = "*";
    Out << Parts[I] + " (" + Patterns.join(' ') + ")";
  }
  return Out.join(";;");
}

// A message as its box shows it: within a bounded width, wrapped at blanks
// where it can and anywhere inside a name or path too long for a line, so a
// long file name shows whole. The text itself is not touched: selecting and
// copying it gives the message. It scrolls only when taller than most of
// the screen.
QTextEdit* MessageText(const QString& Text, const QRect& Screen) {
  auto* View = new QTextEdit;
  View->setObjectName("message");
  View->setReadOnly(true);
  View->setTextInteractionFlags(Qt::TextSelectableByMouse);
  View->setFocusPolicy(Qt::ClickFocus);
  View->setFrameShape(QFrame::NoFrame);
  View->viewport()->setAutoFillBackground(false);
  View->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  View->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  View->setPlainText(QString(Text).replace("\r\n", "\n"));
  QTextDocument* Doc = View->document();
  Doc->setDocumentMargin(0);
  Doc->setTextWidth(-1);
  const int Width = std::min(int(std::ceil(Doc->idealWidth())), std::min(500, Screen.width() / 2));
  View->setLineWrapMode(QTextEdit::FixedPixelWidth);
  View->setLineWrapColumnOrWidth(Width);
  Doc->setTextWidth(Width);
  const int Height = int(std::ceil(Doc->size().height())), Room = Screen.height() * 2 / 3;
  if (Height <= Room) {
    View->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    View->setFixedSize(Width, Height);
  } else {
    View->setFixedSize(Width + View->verticalScrollBar()->sizeHint().width(), Room);
  }
  return View;
}

// A message or question box over the window that asks: the icon, the text
// and the buttons. Enter takes Default, which has the focus; Escape and the
// close box reject. True when accepted (OK, Yes).
bool RunMessageBox(TMsgIcon Icon, const std::string& Caption, const std::string& Text,
                   QDialogButtonBox::StandardButtons Buttons, QDialogButtonBox::StandardButton Default) {
  static const QStyle::StandardPixmap Pictures[] = {QStyle::SP_CustomBase, QStyle::SP_MessageBoxInformation,
                                                    QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxCritical,
                                                    QStyle::SP_MessageBoxQuestion};
  QDialog Box(AskingWindow());
  Box.setWindowTitle(CaptionOr(Caption));
  auto* Grid = new QGridLayout(&Box);
  Grid->setSizeConstraint(QLayout::SetFixedSize);
  Grid->setHorizontalSpacing(12);
  if (Icon != TMsgIcon::None) {
    auto* Picture = new QLabel;
    const int Size = Box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &Box);
    Picture->setPixmap(Box.style()->standardIcon(Pictures[int(Icon)], nullptr, &Box).pixmap(Size, Size));
    Grid->addWidget(Picture, 0, 0, Qt::AlignTop);
  }
  QScreen* Screen = Box.parentWidget() ? Box.parentWidget()->screen() : QGuiApplication::primaryScreen();
  Grid->addWidget(MessageText(ToQ(Text), Screen->availableGeometry()), 0, 1);
  auto* Row = new QDialogButtonBox(Buttons);
  QObject::connect(Row, &QDialogButtonBox::accepted, &Box, &QDialog::accept);
  QObject::connect(Row, &QDialogButtonBox::rejected, &Box, &QDialog::reject);
  Grid->addWidget(Row, 1, 0, 1, 2);
  QPushButton* Preset = Row->button(Default);
  Preset->setDefault(true);
  Preset->setFocus();
  return Box.exec() == QDialog::Accepted;
}

}  // namespace

void ShowMessageBox(const std::string& Text, TMsgIcon Icon, const std::string& Caption) {
  EnsureQt();
  if (TestHook::TScript* S = TestHook::TScript::Current()) {
    S->Record(TestHook::TKind::Message, FromQ(CaptionOr(Caption)), Text, Icon);
    return;
  }
  RunMessageBox(Icon, Caption, Text, QDialogButtonBox::Ok, QDialogButtonBox::Ok);
}

bool AskYesNo(const std::string& Text, const std::string& Caption, bool DefaultYes) {
  EnsureQt();
  if (TestHook::TScript* S = TestHook::TScript::Current()) return S->AnswerQuestion(Text, FromQ(CaptionOr(Caption)));
  return RunMessageBox(TMsgIcon::Question, Caption, Text, QDialogButtonBox::Yes | QDialogButtonBox::No,
                       DefaultYes ? QDialogButtonBox::Yes : QDialogButtonBox::No);
}

std::optional<std::string> PromptForFileName(const std::string& Title, const std::string& Filter,
                                             const std::string& InitialFolder) {
  EnsureQt();
  if (TestHook::TScript* S = TestHook::TScript::Current())
    return S->AnswerChooser(TestHook::TKind::OpenFile, Title, Filter);
  QFileDialog D(AskingWindow(), ToQ(Title), ToQ(InitialFolder), QtFilter(Filter));
  D.setFileMode(QFileDialog::ExistingFile);
  D.setAcceptMode(QFileDialog::AcceptOpen);
  D.setOption(QFileDialog::DontUseNativeDialog);
  // Hidden files are listed: a folder run codes them, so one of them must
  // be choosable alone as well.
  D.setFilter(D.filter() | QDir::Hidden);
  if (D.exec() != QDialog::Accepted || D.selectedFiles().isEmpty()) return std::nullopt;
  return FromQ(D.selectedFiles().first());
}

namespace {

// The folder chosen last since the program started; nothing is stored.
std::string& LastFolder() {
  static std::string Folder;
  return Folder;
}

std::string StartFolder() {
  const std::string& Last = LastFolder();
  return !Last.empty() && QFileInfo(ToQ(Last)).isDir() ? Last : FromQ(QDir::homePath());
}

// Qt's directory dialog, taking the folder that its path field names when
// Enter or Choose is pressed. The dialog itself prefers the folder list's
// selection, which can lag behind the field: a name typed while the
// completion list is open selects its match without dropping the match of
// the shorter name before it (typing P2 after P leaves P selected, and P
// would be taken). Without a selection the dialog reads the field, relative
// to the folder it shows; a folder clicked in the list has put its name there.
class TFolderChooser : public QFileDialog {
public:
  using QFileDialog::QFileDialog;
  void accept() override {
    for (const char* View : {"listView", "treeView"})
      if (auto* V = findChild<QAbstractItemView*>(View)) V->clearSelection();
    QFileDialog::accept();
  }
};

// Qt's own directory dialog (path field, places, keyboard navigation) with
// the instruction above it; embedded in a frame, which only Qt's own dialog
// allows, so the instruction can stand there.
std::optional<std::string> RunFolderDialog(const std::string& Title, const std::string& Instruction,
                                           const std::string& Start) {
  QDialog Frame(AskingWindow());
  Frame.setWindowTitle(ToQ(Title));
  auto* Layout = new QVBoxLayout(&Frame);
  auto* Label = new QLabel(ToQ(Instruction));
  Label->setWordWrap(true);
  Layout->addWidget(Label);
  auto* Chooser = new TFolderChooser(&Frame, ToQ(Title), ToQ(Start));
  Chooser->setWindowFlags(Qt::Widget);
  Chooser->setOption(QFileDialog::DontUseNativeDialog);
  Chooser->setFileMode(QFileDialog::Directory);
  Chooser->setOption(QFileDialog::ShowDirsOnly);
  Layout->addWidget(Chooser);
  // The folder the dialog checked and took, as it took it.
  QString Chosen;
  QObject::connect(Chooser, &QFileDialog::fileSelected, [&Chosen](const QString& Folder) { Chosen = Folder; });
  QObject::connect(Chooser, &QFileDialog::accepted, &Frame, &QDialog::accept);
  QObject::connect(Chooser, &QFileDialog::rejected, &Frame, &QDialog::reject);
  if (Frame.exec() != QDialog::Accepted || Chosen.isEmpty()) return std::nullopt;
  return FromQ(Chosen);
}

}  // namespace

std::optional<std::string> BrowseForFolder(const std::string& Title, const std::string& Instruction) {
  EnsureQt();
  std::optional<std::string> Chosen;
  if (TestHook::TScript* S = TestHook::TScript::Current())
    Chosen = S->AnswerChooser(TestHook::TKind::Folder, Title, Instruction, StartFolder());
  else
    Chosen = RunFolderDialog(Title, Instruction, StartFolder());
  if (Chosen) LastFolder() = *Chosen;
  return Chosen;
}

// The program's name and icon over its notice, the box as large as its
// texts: the notice stays on one line.
void ShowAboutBox(const std::string& Title, const std::string& Notice) {
  EnsureQt();
  if (TestHook::TScript* S = TestHook::TScript::Current()) {
    S->Record(TestHook::TKind::About, Title, Notice, TMsgIcon::None);
    return;
  }
  QDialog Box(AskingWindow());
  Box.setWindowTitle("About " + ToQ(Title));
  auto* Grid = new QGridLayout(&Box);
  Grid->setSizeConstraint(QLayout::SetFixedSize);
  auto* Icon = new QLabel;
  Icon->setPixmap(QApplication::windowIcon().pixmap(48, 48));
  Grid->addWidget(Icon, 0, 0, 2, 1, Qt::AlignTop);
  auto* Name = new QLabel("<b>" + ToQ(Title).toHtmlEscaped() + "</b>");
  Grid->addWidget(Name, 0, 1);
  auto* Text = new QLabel(ToQ(Notice));
  Text->setTextFormat(Qt::PlainText);
  Text->setObjectName("notice");
  Grid->addWidget(Text, 1, 1);
  auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
  QObject::connect(Buttons, &QDialogButtonBox::accepted, &Box, &QDialog::accept);
  Grid->addWidget(Buttons, 2, 0, 1, 2);
  Box.exec();
}

// ---------------------------------------------------------------- test hook

namespace TestHook {

namespace {
TScript* Running = nullptr;

const char* KindName(TKind K) {
  static const char* N[] = {"modal form", "message box", "question", "open-file dialog", "folder chooser", "about box"};
  return N[int(K)];
}
}  // namespace

TScript::TScript() : FPrevious(Running) { Running = this; }
TScript::~TScript() { Running = FPrevious; }
TScript* TScript::Current() { return Running; }

TScript& TScript::Modal(int Result, std::function<void(TForm&)> Fill) {
  FAnswers.push_back({TKind::Modal, Result, false, {}, std::move(Fill)});
  return *this;
}
TScript& TScript::Question(bool Yes) {
  FAnswers.push_back({TKind::Question, 0, Yes, {}, {}});
  return *this;
}
TScript& TScript::OpenFile(const std::string& Path) {
  FAnswers.push_back({TKind::OpenFile, 0, false, Path, {}});
  return *this;
}
TScript& TScript::Folder(const std::string& Path) {
  FAnswers.push_back({TKind::Folder, 0, false, Path, {}});
  return *this;
}

std::vector<TShown> TScript::Messages() const {
  std::vector<TShown> Out;
  for (const TShown& S : FShown)
    if (S.Kind == TKind::Message) Out.push_back(S);
  return Out;
}

void TScript::Record(TKind Kind, const std::string& Caption, const std::string& Text, TMsgIcon Icon) {
  FShown.push_back({Kind, Caption, Text, Icon, {}});
}

bool TScript::Take(TKind Kind, const std::string& What, TAnswer& Out) {
  if (FAnswers.empty() || FAnswers.front().Kind != Kind) {
    std::string Expected =
        FAnswers.empty() ? "no answer" : std::string("an answer for a ") + KindName(FAnswers.front().Kind);
    FProblems.push_back(std::string("a ") + KindName(Kind) + " '" + What + "' came, but the script held " + Expected);
    return false;
  }
  Out = std::move(FAnswers.front());
  FAnswers.pop_front();
  return true;
}

bool TScript::HasModalAnswer() const { return !FAnswers.empty() && FAnswers.front().Kind == TKind::Modal; }

int TScript::AnswerModal(TForm& Form) {
  Record(TKind::Modal, Form.Caption(), Form.Name(), TMsgIcon::None);
  TAnswer A;
  if (!Take(TKind::Modal, Form.Caption(), A)) return mrCancel;
  if (A.Fill) A.Fill(Form);
  return Form.ModalResult() != mrNone ? Form.ModalResult() : A.Result;
}

bool TScript::AnswerQuestion(const std::string& Text, const std::string& Caption) {
  Record(TKind::Question, Caption, Text, TMsgIcon::Question);
  TAnswer A;
  return Take(TKind::Question, Text, A) && A.Yes;
}

std::optional<std::string> TScript::AnswerChooser(TKind Kind, const std::string& Caption, const std::string& Text,
                                                  const std::string& StartFolder) {
  Record(Kind, Caption, Text, TMsgIcon::None);
  FShown.back().Folder = StartFolder;
  TAnswer A;
  if (!Take(Kind, Caption, A) || A.Path.empty()) return std::nullopt;
  return A.Path;
}

// A click with the mouse gives the button the focus first.
void UserClick(TButton& Button) {
  auto* B = static_cast<QPushButton*>(Button.Handle());
  if (B->focusPolicy() & Qt::ClickFocus) B->setFocus(Qt::MouseFocusReason);
  B->click();
}

void UserChoose(TMenuItem& Item) { Item.Action()->trigger(); }

void UserType(TControl& Box, const std::string& Text) {
  QLineEdit* E = qobject_cast<QLineEdit*>(Box.Handle());
  if (!E) E = Box.Handle()->findChild<QLineEdit*>();
  if (!E) throw Exception("UserType: " + Box.Name() + " has no text box");
  E->setFocus();
  E->selectAll();
  QKeyEvent Del(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
  if (E->hasSelectedText()) QApplication::sendEvent(E, &Del);
  for (QChar C : ToQ(Text)) {
    QKeyEvent Key(QEvent::KeyPress, 0, Qt::NoModifier, QString(C));
    QApplication::sendEvent(E, &Key);
  }
}

void UserKeys(TForm& Form, const std::string& Keys) {
  for (QChar C : ToQ(Keys)) {
    QWidget* Target = QApplication::focusWidget();
    if (!Target || Target->window() != Form.Handle()) Target = Form.Handle()->focusWidget();
    if (!Target) throw Exception("UserKeys: nothing in " + Form.Name() + " has the focus");
    const int Code = C == '\t' ? Qt::Key_Tab : C == ' ' ? Qt::Key_Space : 0;
    const QString Text = C == '\t' ? QString() : QString(C);
    QKeyEvent Press(QEvent::KeyPress, Code, Qt::NoModifier, Text);
    QKeyEvent Release(QEvent::KeyRelease, Code, Qt::NoModifier, Text);
    QApplication::sendEvent(Target, &Press);
    QApplication::sendEvent(Target, &Release);
  }
}

void UserClose(TForm& Form) { Form.Handle()->close(); }

}  // namespace TestHook
