// The main window's construction: layout, commands, menus, toolbar and status bar.
#include "main/Main.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDockWidget>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <utility>

#include "calc/Frame.h"
#include "main/Keypad.h"
#include "options/About.h"
#include "options/Options.h"
#include "platform/Announcer.h"
#include "platform/ScrollBox.h"
#include "platform/StatusLabel.h"
#include "platform/WindowRules.h"
#include "editor/SyntAnalyzer.h"

TForm1* Form1 = nullptr;

namespace {

QIcon Icon(const char* Name) { return QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(Name))); }

// Hints are "short|long": the short one is the button's tool tip, the long one the status tip.
void SetHint(QAction* Action, const QString& Hint) {
  const int Bar = Hint.indexOf(QLatin1Char('|'));
  Action->setToolTip(Bar < 0 ? Hint : Hint.left(Bar));
  Action->setStatusTip(Bar < 0 ? Hint : Hint.mid(Bar + 1));
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
  Form1 = this;
  setObjectName(QStringLiteral("Form1"));
  QFont WindowFont(QStringLiteral("Tahoma"), 8);
  WindowFont.setStyleHint(QFont::SansSerif);
  setFont(WindowFont);
  resize(362, 343);
  move(439, 165);
  // Docks span the full width, between the toolbar and the status bar.
  setCorner(Qt::TopLeftCorner, Qt::TopDockWidgetArea);
  setCorner(Qt::TopRightCorner, Qt::TopDockWidgetArea);
  setCorner(Qt::BottomLeftCorner, Qt::BottomDockWidgetArea);
  setCorner(Qt::BottomRightCorner, Qt::BottomDockWidgetArea);

  ScrollBox1 = new TScrollBox(this);
  ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
  ScrollBox1->setAccessibleName(QStringLiteral("Calcs"));
  ScrollBox1->OnDblClick = [this] { ScrollBox1DblClick(); };
  setCentralWidget(ScrollBox1);

  Announcer = new TAnnouncer(this);
  CreateHighlighter();
  CreateActions();
  Keypad = new TKeypad(this);
  SpTBXToolWindow1 = Keypad->SpTBXToolWindow1;
  CreateMenus();
  CreateToolBar();
  CreateStatusBar();

  m_clipboardHasText =
      QApplication::clipboard()->mimeData() && QApplication::clipboard()->mimeData()->hasText();
  connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
    const QMimeData* Data = QApplication::clipboard()->mimeData();
    m_clipboardHasText = Data && Data->hasText();
    ScheduleRefresh();
  });
  qApp->installEventFilter(this);
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* Now) { FocusChanged(Now); });

  FormCreate();
}

TForm1::~TForm1() {
  qApp->removeEventFilter(this);
  // Children still to be destroyed (the Options dialog) move the focus as they hide; by then
  // this is no window to tell of it.
  disconnect(qApp, nullptr, this, nullptr);
  disconnect(QApplication::clipboard(), nullptr, this, nullptr);
  // The Calcs go first, while the window they call back into is still whole.
  const auto Calcs = findChildren<TFrame1*>();
  for (TFrame1* Frame : Calcs) delete Frame;
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::CreateHighlighter() {
  SyntAnalyzer1 = new TSyntAnalyzer(this);
  SyntStyles1 = new TSyntStyles(this);
  ApplyPaletteColors();
}

void TForm1::CreateActions() {
  auto Make = [this](const QString& Caption, const char* IconName, const QString& Hint = QString()) {
    auto* Action = new QAction(Caption, this);
    if (IconName) Action->setIcon(Icon(IconName));
    if (!Hint.isEmpty()) SetHint(Action, Hint);
    Action->setShortcutContext(Qt::WindowShortcut);
    addAction(Action);  // shortcuts work with the menu bar hidden too
    return Action;
  };
  Action1 = Make(QStringLiteral("&New Calc"), "13");
  Action1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
  Action7 = Make(QStringLiteral("New &Below"), nullptr);
  Action7->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
  Action6 = Make(QStringLiteral("New &Above"), nullptr);
  Action6->setShortcuts({QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Return),
                         QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Enter)});
  Action2 = Make(QStringLiteral("&Delete Calc"), "20");
  Action2->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::CTRL | Qt::Key_F4)});
  Action5 = Make(QStringLiteral("&Undelete Calc"), nullptr);
  Action3 = Make(QStringLiteral("&Move Up"), "MoveUp");
  Action3->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up));
  Action4 = Make(QStringLiteral("M&ove Down"), "MoveDown");
  Action4->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Down));
  for (QAction* A : {Action1, Action7, Action6, Action2, Action5, Action3, Action4})
    connect(A, &QAction::triggered, this, [this, A] { Action1Execute(A); });
  Action5->setEnabled(false);
  Action3->setEnabled(false);
  Action4->setEnabled(false);

  FileExit1 = Make(QStringLiteral("E&xit"), nullptr, QStringLiteral("Exit|Quits the application"));
  FileExit1->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
  connect(FileExit1, &QAction::triggered, this, &QWidget::close);

  ecUndo1 = Make(QStringLiteral("&Undo"), "Undo", QStringLiteral("Undo|Perform undo if available"));
  ecUndo1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
  ecRedo1 = Make(QStringLiteral("&Redo"), "Redo", QStringLiteral("Redo|Perform redo if available"));
  ecRedo1->setShortcut(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Z));
  ecCut1 = Make(QStringLiteral("Cu&t"), "Cut", QStringLiteral("Cut|Cut selection to clipboard"));
  ecCut1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
  ecCopy1 = Make(QStringLiteral("&Copy"), "Copy", QStringLiteral("Copy|Copy selection to clipboard"));
  ecCopy1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
  ecPaste1 =
      Make(QStringLiteral("&Paste"), "Paste", QStringLiteral("Paste|Paste clipboard to current position"));
  ecPaste1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
  ecClear1 = Make(QStringLiteral("&Clear"), "Delete", QStringLiteral("Clear|Clear current selection"));
  ecClear1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
  ecSelectAll1 = Make(QStringLiteral("Select &All"), nullptr);
  const std::pair<QAction*, TEditorCommand> EditCommands[] = {{ecUndo1, TEditorCommand::Undo},
                                                              {ecRedo1, TEditorCommand::Redo},
                                                              {ecCut1, TEditorCommand::Cut},
                                                              {ecCopy1, TEditorCommand::Copy},
                                                              {ecPaste1, TEditorCommand::Paste},
                                                              {ecClear1, TEditorCommand::ClearSelection},
                                                              {ecSelectAll1, TEditorCommand::SelectAll}};
  for (const auto& [Action, Command] : EditCommands) {
    const TEditorCommand C = Command;
    connect(Action, &QAction::triggered, this, [this, C] {
      // A long paste shows the busy cursor by itself, once it has read the clipboard.
      if (TFrame1* Frame = ActiveFrame()) Frame->SyntaxMemo1->ExecCommand(C);
      ScheduleRefresh();
    });
  }

  Action12 = Make(QStringLiteral("&Comment Mode"), "tag--pencil");
  Action12->setCheckable(true);
  Action12->setShortcut(QKeySequence(Qt::Key_F8));
  connect(Action12, &QAction::triggered, this, [this] { Action12Execute(); });
  // F8 and Esc alike: the mode changes how everything typed is taken.
  connect(Action12, &QAction::toggled, this, [this](bool On) {
    Announcer->Say(On ? QStringLiteral("Comment Mode on") : QStringLiteral("Comment Mode off"));
  });
  Action11 = Make(QStringLiteral("&Options..."), "Tools");
  Action11->setShortcut(QKeySequence(Qt::Key_F9));
  connect(Action11, &QAction::triggered, this, [this] { Action11Execute(); });
  AboutAction = Make(QStringLiteral("&About..."), nullptr);
  AboutAction->setShortcut(QKeySequence(Qt::Key_F1));
  connect(AboutAction, &QAction::triggered, this, [this] { SpTBXItem52Click(); });

  ToolbarAction = new QAction(QStringLiteral("&Toolbar"), this);
  ToolbarAction->setCheckable(true);
  ToolbarAction->setChecked(true);
  StatusbarAction = new QAction(QStringLiteral("&Statusbar"), this);
  StatusbarAction->setCheckable(true);
  StatusbarAction->setChecked(true);
}

void TForm1::CreateMenus() {
  menuBar()->setContextMenuPolicy(Qt::PreventContextMenu);  // not customizable
  CalcMenu = menuBar()->addMenu(QStringLiteral("&Calc"));
  CalcMenu->addActions({Action1, Action7, Action6, Action2, Action5});
  CalcMenu->addSeparator();
  CalcMenu->addActions({Action3, Action4});
  CalcMenu->addSeparator();
  CalcMenu->addAction(FileExit1);

  EditMenu = menuBar()->addMenu(QStringLiteral("&Edit"));
  EditMenu->addActions({ecUndo1, ecRedo1});
  EditMenu->addSeparator();
  EditMenu->addActions({ecCut1, ecCopy1, ecPaste1, ecClear1});
  EditMenu->addSeparator();
  EditMenu->addAction(ecSelectAll1);

  ViewMenu = menuBar()->addMenu(QStringLiteral("&View"));
  ViewMenu->addActions({ToolbarAction, StatusbarAction});
  if (Keypad && Keypad->KeypadAction) {
    if (!Keypad->KeypadAction->menu<QMenu*>()) Keypad->KeypadAction->setMenu(Keypad->KeypadMenu);
    ViewMenu->addAction(Keypad->KeypadAction);
    addAction(Keypad->KeypadAction);
    // A submenu item does not trigger in Qt; this one shows or hides the keypad as well.
    ViewMenu->installEventFilter(this);
  }

  ToolsMenu = menuBar()->addMenu(QStringLiteral("&Tools"));
  ToolsMenu->addActions({Action12, Action11});

  HelpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
  HelpMenu->addAction(AboutAction);
}

void TForm1::CreateToolBar() {
  SpTBXToolbar1 = addToolBar(QStringLiteral("Toolbar"));
  SpTBXToolbar1->setObjectName(QStringLiteral("SpTBXToolbar1"));
  SpTBXToolbar1->setAccessibleName(QStringLiteral("Toolbar"));
  SpTBXToolbar1->setMovable(false);
  SpTBXToolbar1->setFloatable(false);
  SpTBXToolbar1->setIconSize(QSize(16, 16));
  SpTBXToolbar1->setContextMenuPolicy(Qt::PreventContextMenu);
  // Tight enough that every button fits the window's opening width.
  SpTBXToolbar1->setStyleSheet(QStringLiteral("QToolBar { spacing: 0px; padding: 0px; }"));
  SpTBXToolbar1->addActions({Action1, Action2, Action3, Action4});
  SpTBXToolbar1->addSeparator();
  SpTBXToolbar1->addActions({ecUndo1, ecRedo1});
  SpTBXToolbar1->addSeparator();
  SpTBXToolbar1->addActions({ecCut1, ecCopy1, ecPaste1, ecClear1});
  SpTBXToolbar1->addSeparator();
  if (Keypad && Keypad->KeypadAction) {
    if (Keypad->KeypadAction->icon().isNull()) Keypad->KeypadAction->setIcon(Icon("Keypad"));
    KeypadButton = new QToolButton(SpTBXToolbar1);
    // Menu first: setting it after the default action would remove that action again (the
    // action already carries the menu), leaving the button's main part dead.
    KeypadButton->setMenu(Keypad->KeypadMenu);
    KeypadButton->setDefaultAction(Keypad->KeypadAction);
    KeypadButton->setPopupMode(QToolButton::MenuButtonPopup);
    KeypadButton->setFocusPolicy(Qt::NoFocus);
    SpTBXToolbar1->addWidget(KeypadButton);
  }
  SpTBXToolbar1->addActions({Action12, Action11});
  // The button Qt shows for the commands a narrow window has no room for.
  if (auto* More = SpTBXToolbar1->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
    More->setAccessibleName(QStringLiteral("More commands"));

  connect(ToolbarAction, &QAction::toggled, SpTBXToolbar1, &QWidget::setVisible);
  connect(SpTBXToolbar1, &QToolBar::visibilityChanged, ToolbarAction, &QAction::setChecked);
}

void TForm1::CreateStatusBar() {
  QStatusBar* Bar = statusBar();
  Bar->setAccessibleName(QStringLiteral("Status bar"));
  auto Field = [Bar](const char* IconName, const QString& Caption, const QString& Hint, int Stretch,
                     const QString& Name) {
    auto* Label = new TStatusLabel(Bar);
    Label->setAccessibleName(Name);
    Label->setAccessibleDescription(Hint);
    Label->SetIcon(Icon(IconName));
    Label->SetCaption(Caption);
    Label->SetHint(Hint);
    Label->setFixedHeight(15);
    Bar->addWidget(Label, Stretch);
    return Label;
  };
  auto Separator = [Bar] {
    auto* Line = new TStatusSeparator(Bar);
    Line->setFixedHeight(15);
    Bar->addWidget(Line);
  };
  SpTBXLabelItem1 = Field("calc13", QStringLiteral("0 (0) "), QStringLiteral("Current Calc # (Total Calcs)"),
                          0, QStringLiteral("Position"));
  Separator();
  SpTBXLabelItem2 = Field("target13", QStringLiteral("A"), QStringLiteral("Decimal Digits"), 0,
                          QStringLiteral("Decimal digits"));
  SpTBXLabelItem4 =
      Field("money13", QStringLiteral("A"), QStringLiteral("Target Currency"), 0, QStringLiteral("Currency"));
  SpTBXLabelItem3 = Field("scale13", QStringLiteral("A"), QStringLiteral("Metric Prefix"), 0,
                          QStringLiteral("Metric prefix"));
  Separator();
  SpTBXLabelItem5 = Field("fx13", QString(), QString(), 1, QStringLiteral("Formula"));
  SpTBXLabelItem5->SetElided(true);

  connect(StatusbarAction, &QAction::toggled, Bar, &QWidget::setVisible);
}

void TForm1::FormCreate() {
  SyntClassLetterHook = &TForm1::IsCalcClass;
  SyntClassMemberHook = &TForm1::CalcClassContains;
}

void TForm1::FormShow() { new TFrame1(this, QString(), -1); }

void TForm1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (m_shown) return;
  m_shown = true;
  FormShow();
  // The window's focus is on the first Calc from the start: keys that reach the window before
  // it is first activated go there too.
  if (TFrame1* First = FrameByIndex(0)) First->Activate();
  KeepOnScreen();
}

void TForm1::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::PaletteChange && SyntAnalyzer1) {
    ApplyPaletteColors();
    // A style sheet keeps the palette it was polished with.
    if (SpTBXToolbar1) SpTBXToolbar1->setStyleSheet(SpTBXToolbar1->styleSheet());
  }
  if (event->type() != QEvent::ActivationChange || !isActiveWindow()) return;
  if (m_activated) {
    // Alt+letter then Esc leaves the keyboard on the menu bar; a dialog opened from there ends
    // that mode while this window is inactive, and the bar would keep every key that follows.
    if (!focusWidget() && m_lastCalc && m_lastCalc->Index() >= 0) m_lastCalc->Activate();
    TakeKeyboardFromMenuBar();
    return;
  }
  m_activated = true;
  // Only now does a window manager's frame count in frameGeometry().
  KeepOnScreen();
  // The first activation gives the focus to the first Calc.
  if (!ActiveFrame())
    if (TFrame1* First = FrameByIndex(0)) First->Activate();
}

void TForm1::KeepOnScreen() { m_onScreen.Keep(this); }

void TForm1::closeEvent(QCloseEvent* event) {
  QMainWindow::closeEvent(event);
  // Ends the program even while the Options dialog or the floating keypad is open.
  if (event->isAccepted()) QCoreApplication::quit();
}

void TForm1::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  m_onScreen.Moved(this);
  if (Keypad) Keypad->MainWindowMoved(event->pos() - event->oldPos());
}

void TForm1::Action11Execute() {
  if (Form2) Form2->ShowOptions();
}

void TForm1::Action12Execute() { ScheduleRefresh(); }

void TForm1::AnnounceAfterPause(const QString& Text) { Announcer->SayAfterPause(Text); }

bool TForm1::CommentMode() const { return Action12->isChecked(); }

void TForm1::SetCommentMode(bool On) { Action12->setChecked(On); }

// The Calcs read the check box at every key press; it is no option the dialog applies.
bool TForm1::DigitRowLayout() const { return Form2 && Form2->CheckBox7->isChecked(); }

void TForm1::SetDisplaySettings(int ADecimals, char16_t ACurrency, char16_t AMetric) {
  Decimals = ADecimals;
  Currency = ACurrency;
  Metric = AMetric;
}

void TForm1::SpTBXItem52Click() {
  TAboutBox Box(this);
  Box.exec();
}

bool TForm1::IsWindowShortcut(const QKeyEvent* Key) const { return ShortcutAction(Key) != nullptr; }

QAction* TForm1::ShortcutAction(const QKeyEvent* Key) const {
  const QKeySequence Pressed(Key->keyCombination());
  for (QAction* Action : actions()) {
    if (!Action->isEnabled()) continue;
    for (const QKeySequence& S : Action->shortcuts())
      if (S.matches(Pressed) == QKeySequence::ExactMatch) return Action;
  }
  return nullptr;
}
