// Shows the busy cursor while a piece of work runs that may take long enough (half a second or
// more) for the user to wonder whether the program still responds. Whether it may is the
// caller's estimate: nothing can run beside the work to find out.
#pragma once

#include <QApplication>

class TBusyCursor {
 public:
  // Work over this many lines of Calc text is worth the busy cursor.
  static constexpr long long LongWorkLines = 100000;

  explicit TBusyCursor(bool MayTakeLong) : m_on(MayTakeLong) {
    if (m_on) QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~TBusyCursor() {
    if (m_on) QApplication::restoreOverrideCursor();
  }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;

 private:
  bool m_on;
};
