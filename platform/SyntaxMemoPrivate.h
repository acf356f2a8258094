// State of TSyntaxMemo shared by its two source files.
#pragma once

#include "platform/SyntaxMemo.h"

#include <QBasicTimer>
#include <QTextCursor>

struct TSyntaxMemo::TPrivate {
  // The editor's own caret and selection. QPlainTextEdit's cursor is parked at offset 0 and
  // never moved: moving it makes the base class walk every block from the top.
  QTextCursor Cursor;
  QTextCursor Marker;
  int DesiredCol = -1;  // column kept over consecutive line moves
  int LastCaret = -1;
  bool Selecting = false;
  bool TextReplaced = false;
  bool PointerHidden = false;
  QBasicTimer Blink;
  bool CaretOn = true;

  // Width cache: each block's userState holds its full width (text plus what the layout
  // hook adds), -1 when unknown. Dirty blocks lie within [DirtyFrom, DirtyTo].
  int DirtyFrom = 0;
  int DirtyTo = -1;
  bool AllDirty = true;
  bool RescanMax = false;
  bool WidthsQueued = false;
  int MaxWidth = 0;
  int BlockCount = 1;
  bool SettingRange = false;
  bool BarShown = false;
};
