// The digit-row keypad layout with real key events: an X server of its own (Xvfb), the
// program's windows on it through the xcb platform, and xdotool pressing the keys.
//
// Run without arguments this is the test; with --calc-window it is the program under test,
// which prints the first Calc's text when it receives F12 and quits.
#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

#include "calc/Frame.h"
#include "main/Main.h"
#include "main/Startup.h"
#include "editor/SyntaxMemo.h"

namespace {

// Prints the active Calc's text and the decimal separator, as UTF-16 code units in hex.
class DumpOnF12 : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F12) {
      QString out = "TEXT";
      for (QChar c : Form1->FrameByIndex(0)->SyntaxMemo1->Text())
        out += QString(" %1").arg(c.unicode(), 4, 16, QChar('0'));
      out += QString("\nSEP %1\n").arg(uint(Parser::FormatSettings.DecimalSeparator), 4, 16, QChar('0'));
      std::fputs(out.toUtf8().constData(), stdout);
      std::fflush(stdout);
      QCoreApplication::exit(0);
      return true;
    }
    return QObject::eventFilter(watched, event);
  }
};

int runCalcWindow(int argc, char** argv) {
  QApplication app(argc, argv);
  StartUp();
  DumpOnF12 dump;
  app.installEventFilter(&dump);
  Form1->activateWindow();
  if (!QTest::qWaitForWindowActive(Form1, 10000)) {
    std::fputs("window never became active\n", stderr);
    return 2;
  }
  Form1->FrameByIndex(0)->Activate();
  std::fputs("READY\n", stdout);
  std::fflush(stdout);
  const int result = app.exec();
  ShutDown();
  return result;
}

QString hexText(const QString& s) {
  QString out = "TEXT";
  for (QChar c : s) out += QString(" %1").arg(c.unicode(), 4, 16, QChar('0'));
  return out;
}

}  // namespace

class TestDigitRowOnX : public QObject {
  Q_OBJECT

 private slots:
  void realKeysTypeKeypadSymbols_data();
  void realKeysTypeKeypadSymbols();
};

// The keys are X keysyms for xdotool; "#" in `expected` is the decimal separator.
void TestDigitRowOnX::realKeysTypeKeypadSymbols_data() {
  QTest::addColumn<QString>("variant");  // of the us layout, set with setxkbmap; empty: plain us
  QTest::addColumn<QStringList>("keys");
  QTest::addColumn<QString>("expected");
  QTest::newRow("us: shift+1, shift+4, equals, grave")
      << "" << QStringList{"shift+1", "shift+4", "equal", "grave"} << QString::fromUtf16(u"¥$\r#");
  QTest::newRow("backspace, shifted minus, k, M, plus")
      << "" << QStringList{"1", "2", "BackSpace", "shift+minus", "5", "shift+6", "shift+7", "shift+equal"}
      << "1/5kM+";
  QTest::newRow("shift+backspace clears") << "" << QStringList{"1", "shift+2", "shift+BackSpace", "3"} << "3";
  // The server's layout here has no dead keys on the row; xdotool lends them a spare keycode.
  // A dead key waiting when a key of the row comes is dropped: "5" stays "5".
  QTest::newRow("dead keys do not merge with the row's keys")
      << "" << QStringList{"1", "dead_circumflex", "5", "dead_acute", "2"} << "152";
  // US international: dead keys off the row compose, and the row's own dead keys (grave left
  // of 1, shift+6) still type the layout's symbols.
  QTest::newRow("intl: dead acute then e composes")
      << "intl" << QStringList{"1", "dead_acute", "e"} << QString::fromUtf16(u"1\u00E9");
  QTest::newRow("intl: the row's dead keys type the layout's symbols")
      << "intl" << QStringList{"1", "dead_grave", "5", "shift+6", "dead_acute", "2"} << "1#5k2";
}

void TestDigitRowOnX::realKeysTypeKeypadSymbols() {
  QFETCH(QString, variant);
  QFETCH(QStringList, keys);
  QFETCH(QString, expected);
  const QString xvfb = QStandardPaths::findExecutable("Xvfb");
  const QString xdotool = QStandardPaths::findExecutable("xdotool");
  if (xvfb.isEmpty() || xdotool.isEmpty())
    QSKIP("Xvfb or xdotool is not installed (./test installs both); real key events not tested");

  // -displayfd makes the server pick a free display number and print it.
  QProcess server;
  server.start(xvfb, {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
  QVERIFY2(server.waitForStarted(), "Xvfb did not start");
  QByteArray number;
  while (!number.contains('\n') && server.waitForReadyRead(10000)) number += server.readAllStandardOutput();
  QVERIFY2(!number.trimmed().isEmpty(), "Xvfb reported no display number");
  const QString display = ":" + QString::fromLatin1(number.trimmed());
  auto stopServer = qScopeGuard([&] {
    server.terminate();
    if (!server.waitForFinished(5000)) server.kill();
  });

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", display);
  env.insert("QT_QPA_PLATFORM", "xcb");
  // Under the leak checker: the xcb platform's D-Bus library keeps one buffer to the end.
  QTemporaryDir tmp;
  QVERIFY(tmp.isValid());
  QFile supp(tmp.filePath("lsan.supp"));
  QVERIFY(supp.open(QIODevice::WriteOnly));
  supp.write("leak:libdbus-1.so\n");
  supp.close();
  const QString lsan = env.value("LSAN_OPTIONS");
  env.insert("LSAN_OPTIONS", (lsan.isEmpty() ? QString() : lsan + ":") + "suppressions=" + supp.fileName());
  QProcess calc;
  calc.setProcessEnvironment(env);
  calc.start(QCoreApplication::applicationFilePath(), {"--calc-window"});
  QVERIFY2(calc.waitForStarted(), "the program under test did not start");
  auto stopCalc = qScopeGuard([&] {
    if (calc.state() != QProcess::NotRunning) {
      calc.kill();
      calc.waitForFinished(5000);
    }
  });
  QByteArray out;
  while (!out.contains("READY\n") && calc.waitForReadyRead(20000)) out += calc.readAllStandardOutput();
  QVERIFY2(out.contains("READY\n"), calc.readAllStandardError().constData());

  if (!variant.isEmpty()) {
    const QString setxkbmap = QStandardPaths::findExecutable("setxkbmap");
    if (setxkbmap.isEmpty()) QSKIP("setxkbmap is not installed (./test installs it)");
    QProcess layout;
    layout.setProcessEnvironment(env);
    layout.start(setxkbmap, {"us", "-variant", variant});
    QVERIFY(layout.waitForFinished(10000));
    QCOMPARE(layout.exitCode(), 0);
  }

  // F12 asks for the text.
  QProcess xdo;
  xdo.setProcessEnvironment(env);
  xdo.start(xdotool, QStringList{"key", "--delay", "50"} + keys + QStringList{"F12"});
  QVERIFY(xdo.waitForFinished(20000));
  QCOMPARE(xdo.exitCode(), 0);

  QVERIFY2(calc.waitForFinished(20000), "the program under test did not answer F12");
  out += calc.readAllStandardOutput();
  const QStringList lines = QString::fromUtf8(out).split('\n');
  QString text, sep;
  for (const QString& l : lines) {
    if (l.startsWith("TEXT")) text = l;
    if (l.startsWith("SEP ")) sep = l.mid(4);
  }
  QVERIFY2(!sep.isEmpty(), out.constData());
  const QChar separator(char16_t(sep.toUShort(nullptr, 16)));
  expected.replace('#', separator);
  QCOMPARE(text, hexText(expected));
  QVERIFY2(calc.exitCode() == 0, calc.readAllStandardError().right(3000).constData());
}

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (qstrcmp(argv[i], "--calc-window") == 0) return runCalcWindow(argc, argv);
  QCoreApplication app(argc, argv);
  TestDigitRowOnX test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_digitrow_xvfb.moc"
