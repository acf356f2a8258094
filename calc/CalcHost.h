// Everything a Calc asks of the window that holds it. The main window implements it; a test can
// implement it around a bare scroll box and build Calcs without the rest of the program.
#pragma once

class QKeyEvent;
class QString;
class TFrame1;
class TScrollBox;
class TSyntAnalyzer;
class TSyntStyles;

class TCalcHost {
 public:
  // The display settings every result is formatted with.
  struct TDisplaySettings {
    int Decimals = 0;
    char16_t Currency = 0;
    char16_t Metric = 0;
    bool operator==(const TDisplaySettings& O) const {
      return Decimals == O.Decimals && Currency == O.Currency && Metric == O.Metric;
    }
  };

  // The Calc list: its scroll box holds the Calcs in display order and nothing else.
  virtual TScrollBox* CalcArea() const = 0;
  virtual int FrameCount() const = 0;
  virtual TFrame1* FrameByIndex(int Index) const = 0;
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;

  // The highlighter and user styles all Calcs share.
  virtual TSyntAnalyzer* SharedAnalyzer() const = 0;
  virtual TSyntStyles* SharedStyles() const = 0;

  virtual TDisplaySettings DisplaySettings() const = 0;

  // The caret counted over all Calcs; writing moves it into the right Calc and focuses it.
  virtual int CurrentLine() const = 0;
  virtual void SetCurrentLine(int v) = 0;
  virtual int CaretStrPos() const = 0;
  virtual void SetCaretStrPos(int v) = 0;

  virtual bool CommentMode() const = 0;
  virtual void SetCommentMode(bool On) = 0;
  virtual bool IsKeypadPressed() const = 0;  // a keypad button's action is running
  virtual bool DigitRowLayout() const = 0;   // the keyboard's digit row types keypad symbols

  // An enabled window command has this shortcut: it beats the editor's own key.
  virtual bool IsWindowShortcut(const QKeyEvent* Key) const = 0;
  // The status bar, the title and the command states are out of date.
  virtual void ScheduleRefresh() = 0;
  // A screen reader is to hear Text once the typing pauses: the new result of the Calc typed in.
  virtual void AnnounceAfterPause(const QString& Text) { (void)Text; }

 protected:
  ~TCalcHost() = default;
};
