// What the Options dialog writes its options into besides the engine: the main window, which
// implements this. The dialog knows nothing else of it.
#pragma once

class TFrame1;

class TOptionsTarget {
 public:
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  virtual void SetFontSize(int v) = 0;
  virtual void SetKeypadSize(int v) = 0;
  virtual void SetDisplaySettings(int Decimals, char16_t Currency, char16_t Metric) = 0;
  virtual int FrameCount() const = 0;
  virtual TFrame1* FrameByIndex(int Index) const = 0;

 protected:
  ~TOptionsTarget() = default;
};
