// The main window: the Calc list and its commands, the display settings, the status bar and
// title, the shared highlighter and the keypad's place.
#pragma once

#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <optional>
#include <vector>

#include "calc/CalcHost.h"
#include "options/OptionsTarget.h"
#include "platform/WindowRules.h"

class QAction;
class QDockWidget;
class QKeyEvent;
class QMenu;
class QToolBar;
class QToolButton;
class QWidget;
class TFrame1;
struct TCalcState;
class TKeypad;
class TScrollBox;
class TSyntAnalyzer;
class TSyntStyles;
class TStatusLabel;
class TAnnouncer;

class TForm1 : public QMainWindow, public TCalcHost, public TOptionsTarget {
  Q_OBJECT
 public:
  enum class TKeypadState { ksNone = 0, ksBottom = 1, ksTop = 2, ksFloat = 3 };

  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // Display settings (zero until the Options dialog first applies its defaults).
  int Decimals = 0;
  char16_t Currency = 0;
  char16_t Metric = 0;
  bool KeypadPressed = false;

  int FrameCount() const override;
  TFrame1* FrameByIndex(int Index) const override;
  TFrame1* ActiveFrame() const;
  void BeginUpdate() override;
  void EndUpdate() override;
  void MoveFrame(int NewIndex);

  int FontSize() const;
  void SetFontSize(int v) override;
  int KeypadSize() const;  // forwards to the keypad
  void SetKeypadSize(int v) override;
  TKeypadState KeypadState() const;
  void SetKeypadState(TKeypadState s);
  QPoint KeypadPos() const;
  void SetKeypadPos(const QPoint& p);
  int KeypadX() const;
  void SetKeypadX(int x);
  int KeypadY() const;
  void SetKeypadY(int y);
  int CurrentLine() const override;
  void SetCurrentLine(int v) override;
  int CaretStrPos() const override;
  void SetCaretStrPos(int v) override;

  TSyntAnalyzer* SyntAnalyzer1 = nullptr;
  TSyntStyles* SyntStyles1 = nullptr;
  TScrollBox* ScrollBox1 = nullptr;
  // The undo store: deleted Calcs with text, oldest first, each as its text and state.
  std::vector<TCalcState> UndoBox;

  // Action12 = Comment Mode (checkable)
  QAction *Action1 = nullptr, *Action2 = nullptr, *Action3 = nullptr, *Action4 = nullptr, *Action5 = nullptr,
          *Action6 = nullptr, *Action7 = nullptr, *Action11 = nullptr, *Action12 = nullptr;
  QAction *FileExit1 = nullptr, *ecUndo1 = nullptr, *ecRedo1 = nullptr, *ecCut1 = nullptr, *ecCopy1 = nullptr,
          *ecPaste1 = nullptr, *ecClear1 = nullptr, *ecSelectAll1 = nullptr;
  QAction *AboutAction = nullptr, *ToolbarAction = nullptr, *StatusbarAction = nullptr;
  QMenu *CalcMenu = nullptr, *EditMenu = nullptr, *ViewMenu = nullptr, *ToolsMenu = nullptr,
        *HelpMenu = nullptr;
  QToolBar* SpTBXToolbar1 = nullptr;
  QToolButton* KeypadButton = nullptr;
  // Status bar fields, left to right: position, decimals, currency, metric, formula.
  TStatusLabel *SpTBXLabelItem1 = nullptr, *SpTBXLabelItem2 = nullptr, *SpTBXLabelItem4 = nullptr,
               *SpTBXLabelItem3 = nullptr, *SpTBXLabelItem5 = nullptr;

  TAnnouncer* Announcer = nullptr;  // what a screen reader hears without the focus moving
  TKeypad* Keypad = nullptr;  // main/Keypad.h, the keypad tool window
  QDockWidget* SpTBXToolWindow1 = nullptr;  // the keypad's dock widget

  void Action1Execute(QAction* Sender);
  void Action11Execute();
  void Action12Execute();
  void SpTBXItem52Click();
  void ActionList1Update();        // the idle refresh
  void ScheduleRefresh() override;  // runs ActionList1Update once the pending events are processed
  void AnnounceAfterPause(const QString& Text) override;
  void ScrollBox1DblClick();

  // Moves the window, frame included, onto its screen, and only if still needed shrinks it.
  void KeepOnScreen();

  // The highlighter's hooks for the custom character classes "\v" and "\o".
  static bool IsCalcClass(char16_t Letter);
  static bool CalcClassContains(char16_t Letter, char16_t C, bool& Member);
  // The highlighter's colours from the palette in force (main/Highlight.cpp).
  void ApplyPaletteColors();

  // The rest of what the Calcs and the Options dialog ask of the window.
  TScrollBox* CalcArea() const override { return ScrollBox1; }
  TSyntAnalyzer* SharedAnalyzer() const override { return SyntAnalyzer1; }
  TSyntStyles* SharedStyles() const override { return SyntStyles1; }
  TDisplaySettings DisplaySettings() const override { return {Decimals, Currency, Metric}; }
  void SetDisplaySettings(int ADecimals, char16_t ACurrency, char16_t AMetric) override;
  bool CommentMode() const override;
  void SetCommentMode(bool On) override;
  bool IsKeypadPressed() const override { return KeypadPressed; }
  bool DigitRowLayout() const override;
  bool IsWindowShortcut(const QKeyEvent* Key) const override;  // an enabled command's shortcut
  QAction* ShortcutAction(const QKeyEvent* Key) const;         // the enabled command it is, or none
  void SyncScrollRange();  // lays the Calc area out now, so its scroll range is current

 protected:
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate();
  void FormShow();
  void CreateActions();
  void CreateMenus();
  void CreateToolBar();
  void CreateStatusBar();
  void CreateHighlighter();
  void FocusChanged(QWidget* Now);
  void TakeKeyboardFromMenuBar();
  void UpdateEditActions(TFrame1* Active);
  void SetStatusText(TStatusLabel* Field, const QString& Text);
  void KeepViewPlace();
  void RestoreViewPlace();

  // Where the view stood before a new font size changed the height of every Calc: a line of
  // a Calc and its distance from the view's top. EndUpdate puts that line back there.
  struct TViewPlace {
    QPointer<TFrame1> Calc;
    int Line = 0;
    qint64 FromTop = 0;
  };
  std::optional<TViewPlace> m_viewPlace;
  QPointer<TFrame1> m_lastCalc;  // the Calc whose editor had the focus last
  bool m_shown = false;
  bool m_activated = false;
  bool m_refreshPending = false;
  TOnScreen m_onScreen;
  bool m_clipboardHasText = false;
};

extern TForm1* Form1;
