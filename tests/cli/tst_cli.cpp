/*
 * Runs the ventrel-eval command-line evaluator and the ventrel desktop program as child processes
 * and checks what each writes to standard output, what it writes to standard error and how it
 * exits. Each run gets an environment from environmentFor, where one LC_ALL replaces the machine's
 * locale variables, so formatting depends only on the locale the test names. Most plain-mode
 * checks go through runEval. Batch-mode checks send one JSON request per line and split the reply
 * into objects with answersOf. Each data-driven slot has a _data twin that builds named rows,
 * which the slot reads with QFETCH. For ventrel-eval, the tests expect exit 0 on success, 1 on an
 * evaluation error and 2 on a bad invocation, bad input or a failed write.
 */
#include <QtTest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <locale.h>
#include <sys/resource.h>

namespace {

// Hair space (U+200A). Expected outputs place it between a number and its currency sign or metric
// prefix, and after a leading minus sign.
const QChar hair(0x200A);
// Thin space (U+2009). Expected outputs show it as the group separator when plain mode is given a
// plain space, and under fr_FR.
const QChar thin(0x2009);

// The outcome of one run. exitCode keeps -1 when the child fails to start, times out or crashes,
// so a later comparison against 0, 1 or 2 fails instead of passing on empty output.
struct Result {
  int exitCode = -1;
  QByteArray out;
  QByteArray err;
};

// Asks the C library to build the locale; a null handle means it is not installed. A successful
// handle is freed at once, because only the answer matters. The locale tests use this to skip rows
// on systems without the locale.
bool localeInstalled(const QString& name) {
  const locale_t l = newlocale(LC_ALL_MASK, name.toLocal8Bit().constData(), locale_t(nullptr));
  if (l) freelocale(l);
  return l != nullptr;
}

// Copies the current environment, removes LANG and every LC_ variable, then sets LC_ALL alone. The
// child then takes its locale only from the name given here, whichever variable it reads.
QProcessEnvironment environmentFor(const QString& locale) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // keys() returns a copy of the names, so removing entries inside the loop does not disturb the
  // iteration.
  for (const QString& name : env.keys())
    if (name == QLatin1String("LANG") || name.startsWith(QLatin1String("LC_"))) env.remove(name);
  env.insert(QStringLiteral("LC_ALL"), locale);
  return env;
}

// Starts the VENTREL_EVAL executable with the given arguments, feeds it the whole input on
// standard input and collects both output streams. The locale defaults to C.UTF-8.
Result runEval(const QStringList& args, const QByteArray& input,
               const QString& locale = QStringLiteral("C.UTF-8")) {
  QProcess p;
  p.setProcessEnvironment(environmentFor(locale));
  p.start(QStringLiteral(VENTREL_EVAL), args);
  Result r;
  // When the process cannot start, the Result keeps exitCode -1 and empty streams.
  if (!p.waitForStarted()) return r;
  p.write(input);
  // Closing standard input lets the child see end of input. Without it, a child that reads to the
  // end would block until the 60-second wait runs out.
  p.closeWriteChannel();
  // A timeout or a crash returns before any output is read, again leaving exitCode at -1.
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) return r;
  r.exitCode = p.exitCode();
  r.out = p.readAllStandardOutput();
  r.err = p.readAllStandardError();
  return r;
}

// The answers of a batch run, one parsed object per output line.
QList<QJsonObject> answersOf(const QByteArray& out) {
  QList<QJsonObject> answers;
  for (const QByteArray& line : out.split('\n')) {
    // Empty pieces are skipped, including the one after the final newline. A line that does not
    // parse as a JSON object still adds an empty object, so the count of answers stays one per
    // non-empty line.
    if (!line.isEmpty()) answers << QJsonDocument::fromJson(line).object();
  }
  return answers;
}

// Wraps the fragment in brackets because QJsonDocument only parses an object or an array at the
// top level. This lets a bare scalar such as "0.67" or null be compared; for example, the fragment
// 6 becomes [6] and yields 6. A fragment that does not parse gives an undefined value.
QJsonValue jsonValue(const QByteArray& fragment) {
  return QJsonDocument::fromJson("[" + fragment + "]").array().at(0);
}

}  // namespace

// QtTest runs each private slot below as a test. A slot ending in _data only fills the row table
// for the slot of the same name without that suffix.
class TestCli : public QObject {
  Q_OBJECT

 private slots:
  void plainModeEvaluatesTheJoinedLines_data();
  void plainModeEvaluatesTheJoinedLines();
  void plainModeReportsWhereTheErrorIs_data();
  void plainModeReportsWhereTheErrorIs();
  void eachRuleSwitchSetsItsRule_data();
  void eachRuleSwitchSetsItsRule();
  void plainModeFollowsTheLocale_data();
  void plainModeFollowsTheLocale();
  void plainModeReadsAFile();
  void plainModeReadsAFileOfReportedSizeZero();
  void inputBeyondTheLimitIsRefused_data();
  void inputBeyondTheLimitIsRefused();
  void unreadableInputSaysWhy_data();
  void unreadableInputSaysWhy();
  void expressionArgumentsAreLines_data();
  void expressionArgumentsAreLines();
  void badInvocationsExitWithTwo_data();
  void badInvocationsExitWithTwo();
  void invalidUtf8ExitsWithTwo_data();
  void invalidUtf8ExitsWithTwo();
  void helpAndVersion();
  void outputToAFullDiskExitsWithTwo_data();
  void outputToAFullDiskExitsWithTwo();

  // Batch-mode tests: one JSON request per input line, one JSON answer per output line.
  void batchAnswersEveryField_data();
  void batchAnswersEveryField();
  void batchRequestFieldsApply_data();
  void batchRequestFieldsApply();
  void batchResetsSettingsForEachObject();
  void batchFloatsAreExactAndLocaleFree();
  void batchAnswersBadRequestsAndGoesOn_data();
  void batchAnswersBadRequestsAndGoesOn();
  void batchNamesUnknownFields_data();
  void batchNamesUnknownFields();
  void batchFlushesEachAnswer();

  // Checks the desktop program's argument handling, which must finish before any window is needed.
  void desktopProgramCommandLine_data();
  void desktopProgramCommandLine();
};

// Plain mode runs under C.UTF-8 unless a row says otherwise: ".", no grouping, sign before.

void TestCli::plainModeEvaluatesTheJoinedLines_data() {
  // Each row holds the arguments, the bytes sent on standard input and the exact standard output.
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<QByteArray>("input");
  QTest::addColumn<QString>("expected");

  // The lines are joined with "+", so 1, 2 and 3 give 6.
  QTest::newRow("lines are summed") << QStringList() << QByteArray("1\n2\n3\n") << "6\n";
  QTest::newRow("last line without a break") << QStringList() << QByteArray("1\n2") << "3\n";
  // The formula line lists exactly three terms, which shows that CR LF counts as one break and not
  // two.
  QTest::newRow("CR LF breaks") << QStringList{"--formula"} << QByteArray("1\r\n2\r\n3\r\n") << "6\n1+2+3\n";
  QTest::newRow("lone CR breaks") << QStringList{"--formula"} << QByteArray("5\r3") << "8\n5+3\n";
  // U+2028 and U+2029 each end a line, so 5, 3 and 1 sum to 9.
  QTest::newRow("line and paragraph separators break")
      << QStringList{"--formula"} << QByteArray("5\u20283\u20291") << "9\n5+3+1\n";
  // In this row and the similar ones below, --both-arguments-required would reject a "+" without a
  // right operand. They pass only if a trailing break ends the last line rather than starting an
  // empty line after it.
  QTest::newRow("final lone CR only ends the last line")
      << QStringList{"--both-arguments-required"} << QByteArray("1\r2\r") << "3\n";
  QTest::newRow("final paragraph separator only ends the last line")
      << QStringList{"--both-arguments-required"} << QByteArray("1\u2029") << "1\n";
  // Empty input still prints one empty result line and exits 0.
  QTest::newRow("empty input") << QStringList() << QByteArray() << "\n";
  // Without the strict rule, the empty line after 1 adds nothing, so the result stays 1.
  QTest::newRow("empty last line adds nothing") << QStringList() << QByteArray("1\n\n") << "1\n";
  QTest::newRow("final break only ends the last line")
      << QStringList{"--both-arguments-required"} << QByteArray("1\n") << "1\n";
  QTest::newRow("final CR LF only ends the last line")
      << QStringList{"--both-arguments-required"} << QByteArray("1\r\n2\r\n") << "3\n";
  // Words are ignored, so 5 and 3 give 8.
  QTest::newRow("words between numbers") << QStringList() << QByteArray("5 apples\n3 pears\n") << "8\n";
  // A rate is set but no target currency is given, so the result stays in dollars: 100$ plus 10%
  // is 110$. Currency format 1 puts the sign after the number.
  QTest::newRow("percent of an amount") << QStringList{"--rate", "$=38.72", "--currency-format", "1"}
                                        << QByteArray("100$+10%\n") << QString("110") + hair + "$\n";
  // The formula line shows the multiplication that "2(" implies.
  QTest::newRow("formula shows implied multiplication")
      << QStringList{"--formula"} << QByteArray("2(3+4)\n") << "14\n2*(3+4)\n";
  // 2/3 rounded to two decimals is 0.67.
  QTest::newRow("decimals") << QStringList{"--decimals", "2"} << QByteArray("2/3") << "0.67\n";
  // --decimals is an upper bound, not a fixed width: 2.5 is not padded to 2.50.
  QTest::newRow("decimals are the most shown")
      << QStringList{"--decimals", "2"} << QByteArray("2.5") << "2.5\n";
  // The later --decimals auto replaces 2, and 2/3 then shows nine decimals.
  QTest::newRow("last decimals option wins")
      << QStringList{"--decimals", "2", "--decimals", "auto"} << QByteArray("2/3") << "0.666666667\n";
  // With the metric prefix chosen automatically, 3000 becomes 3 k. Currency format 0 puts the
  // dollar sign first.
  QTest::newRow("metric prefix, sign before")
      << QStringList{"--metric", "auto", "--currency-format", "0"} << QByteArray("3000$")
      << QString("$") + hair + "3" + hair + "k\n";
  // Under the default rates, 100$ converts to 3872 ₽, grouped here with the given comma.
  QTest::newRow("target currency with default rates")
      << QStringList{"--currency", "₽", "--currency-format", "3", "--thousand-separator", ","}
      << QByteArray("100$") << QString("3,872") + hair + "₽\n";
  // Format 2 gives the same sign-first output as format 0.
  QTest::newRow("currency format 2 acts as 0")
      << QStringList{"--currency-format", "2"} << QByteArray("5$") << QString("$") + hair + "5\n";
  // Blanks around the rate are dropped and 3872e-2 reads as 38.72, so 100$ becomes 3872 ₽.
  QTest::newRow("rate with an exponent and blanks")
      << QStringList{"--rate", "$= 3872e-2 ", "--currency", "₽", "--currency-format", "1"}
      << QByteArray("100$") << QString("3872") + hair + "₽\n";
  // Any rate that converts, as the rates editor takes it: signs, exponents, 0.
  QTest::newRow("negative rate") << QStringList{"--rate", "$=-38.72",          "--currency",
                                                "₽",      "--currency-format", "1"}
                                 << QByteArray("100$") << QString("−") + hair + "3872" + hair + "₽\n";
  // Shows the joined --rate=value form. -3.872E+1 is -38.72, so 100$ gives -3872 ₽, printed with
  // U+2212 and a hair space.
  QTest::newRow("negative rate with an exponent")
      << QStringList{"--rate=$=-3.872E+1", "--currency", "₽", "--currency-format", "1"} << QByteArray("100$")
      << QString("−") + hair + "3872" + hair + "₽\n";
  // The conversion divides the source rate by the target rate: 10 × 4 / -2 = -20.
  QTest::newRow("negative rate of the result currency")
      << QStringList{"--rate", "₽=-2", "--rate", "$=4", "--currency", "₽", "--currency-format", "1"}
      << QByteArray("10$") << QString("−") + hair + "20" + hair + "₽\n";
  // "+.5" is accepted as 0.5, so 10$ becomes 5 ₽.
  QTest::newRow("rate with a plus and no integer digits")
      << QStringList{"--rate", "$=+.5", "--currency", "₽", "--currency-format", "1"} << QByteArray("10$")
      << QString("5") + hair + "₽\n";
  // Mixes the separate-value and joined forms of the options: 1 × 2 / 0.5 = 4 ₽.
  QTest::newRow("rates given")
      << QStringList{"--rate", "$=2", "--rate=₽=0.5", "--currency=₽", "--currency-format", "1"}
      << QByteArray("1$") << QString("4") + hair + "₽\n";
  // A plain space given as separator comes out as a thin space, so 1234567 shows as 1 234 567 with
  // thin spaces.
  QTest::newRow("space separator becomes thin space")
      << QStringList{"--thousand-separator", " "} << QByteArray("1234567")
      << QString("1") + thin + "234" + thin + "567\n";
  // With the separators swapped from the C locale, 1234567.5 shows as 1.234.567,5.
  QTest::newRow("separators given") << QStringList{"--decimal-separator", ",", "--thousand-separator", "."}
                                    << QByteArray("1234567.5") << "1.234.567,5\n";
  // Long enough to be folded straight from the input.
  QTest::newRow("long column with CR LF")
      << QStringList() << QByteArray("12345.67\r\n").repeated(1000) << "12345670\n";
  // This row and the CR LF one above are long enough to be folded straight from the input. 1000
  // lines of 12345.67 sum to 12345670, and 600 ones give 600 with a formula of 599 "1+" followed
  // by a final 1.
  QTest::newRow("long column, formula") << QStringList{"--formula"} << QByteArray("1\n").repeated(600)
                                        << "600\n" + QString("1+").repeated(599) + "1\n";
}

// The output must match exactly, standard error must be empty and the exit code must be 0.
void TestCli::plainModeEvaluatesTheJoinedLines() {
  QFETCH(QStringList, args);
  QFETCH(QByteArray, input);
  QFETCH(QString, expected);
  const Result r = runEval(args, input);
  QCOMPARE(QString::fromUtf8(r.out), expected);
  QCOMPARE(r.err, QByteArray());
  QCOMPARE(r.exitCode, 0);
}

// Errors are located as "(line L, column C)", both counted from 1.
void TestCli::plainModeReportsWhereTheErrorIs_data() {
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<QByteArray>("input");
  QTest::addColumn<QString>("message");

  // On "4/0" the division sign is the second character, which gives column 2.
  QTest::newRow("second line") << QStringList() << QByteArray("1\n4/0\n")
                               << "Division by zero (line 2, column 2)";
  QTest::newRow("second line after CR LF")
      << QStringList() << QByteArray("1\r\n4/0\r\n") << "Division by zero (line 2, column 2)";
  QTest::newRow("second line after a lone CR")
      << QStringList() << QByteArray("1\r4/0") << "Division by zero (line 2, column 2)";
  QTest::newRow("third line after a line separator")
      << QStringList() << QByteArray("1\r\n2\u20284/0") << "Division by zero (line 3, column 2)";
  // The "+" that stands for a line break belongs to the line it ends.
  QTest::newRow("on a line break") << QStringList{"--both-arguments-required"} << QByteArray("1\n\n")
                                   << "Missing argument (line 1, column 2)";
  // The emoji is a single character even though it takes four bytes in UTF-8, so the division sign
  // lands in column 3.
  QTest::newRow("columns count characters")
      << QStringList() << QByteArray("x\n😀4/0") << "Division by zero (line 2, column 3)";
  QTest::newRow("formula is not printed")
      << QStringList{"--formula"} << QByteArray("7\n4/0") << "Division by zero (line 2, column 2)";
  QTest::newRow("result too large") << QStringList() << QByteArray("1M*1M*1M")
                                    << "Result value is too large (line 1, column 1)";
  // A zero rate for the target currency ₽ makes that rate unavailable.
  QTest::newRow("target rate missing") << QStringList{"--currency", "₽", "--rate", "₽=0"} << QByteArray("1$")
                                       << "Target currency rate is not available (line 1, column 1)";
  // A rate of -0 counts as zero, so the dollar rate is unavailable.
  QTest::newRow("negative zero rate is not available")
      << QStringList{"--rate", "$=-0", "--currency", "₽"} << QByteArray("10$")
      << "Currency rate is not available (line 1, column 1)";
  // 649 lines of "1", placed before and after the failing line.
  const QByteArray ones = QByteArray("1\n").repeated(649);
  QTest::newRow("deep in a long column")
      << QStringList() << ones + "4/0\n" + ones << "Division by zero (line 650, column 2)";
  // The "+" that fails is the break that ends line 649.
  QTest::newRow("money and number in a long column")
      << QStringList() << ones + "$5\n" + ones << "Invalid money operation (line 649, column 2)";
  QTest::newRow("long column too large to show")
      << QStringList() << QByteArray("999999999999999999\n").repeated(600)
      << "Result value is too large (line 1, column 1)";
}

// On an evaluation error, standard output holds a single "?" line, standard error holds the
// message after the program name, and the exit code is 1.
void TestCli::plainModeReportsWhereTheErrorIs() {
  QFETCH(QStringList, args);
  QFETCH(QByteArray, input);
  QFETCH(QString, message);
  const Result r = runEval(args, input);
  QCOMPARE(r.out, QByteArray("?\n"));
  QCOMPARE(QString::fromUtf8(r.err), "ventrel-eval: " + message + "\n");
  QCOMPARE(r.exitCode, 1);
}

// Each row's input evaluates without its switch and fails with it.
void TestCli::eachRuleSwitchSetsItsRule_data() {
  QTest::addColumn<QString>("option");
  QTest::addColumn<QByteArray>("input");
  QTest::addColumn<QString>("message");

  QTest::newRow("both arguments") << "--both-arguments-required" << QByteArray("5+")
                                  << "Missing argument (line 1, column 2)";
  QTest::newRow("unmatched brackets")
      << "--disable-unmatched-brackets" << QByteArray("(1") << "Unmatched opening bracket (line 1, column 1)";
  QTest::newRow("implicit multiplication") << "--disable-implicit-multiplication" << QByteArray("2(3)")
                                           << "No operator before bracket (line 1, column 2)";
  QTest::newRow("mandatory number") << "--mandatory-number" << QByteArray("$")
                                    << "Invalid argument (line 1, column 1)";
  QTest::newRow("strict decimal separator")
      << "--strict-decimal-separator" << QByteArray("1,5") << "Invalid argument (line 1, column 1)";
  QTest::newRow("strict currency format")
      << "--strict-currency-format" << QByteArray("5$") << "Invalid argument (line 1, column 1)";
}

void TestCli::eachRuleSwitchSetsItsRule() {
  QFETCH(QString, option);
  QFETCH(QByteArray, input);
  QFETCH(QString, message);
  // The first run, without the switch, must succeed. That shows the failure in the second run
  // comes from the switch alone.
  QCOMPARE(runEval({}, input).exitCode, 0);
  const Result r = runEval({option}, input);
  QCOMPARE(QString::fromUtf8(r.err), "ventrel-eval: " + message + "\n");
  QCOMPARE(r.exitCode, 1);
}

// This table has an exit-code column because the last row expects a refusal rather than a result.
void TestCli::plainModeFollowsTheLocale_data() {
  QTest::addColumn<QString>("locale");
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<QByteArray>("input");
  QTest::addColumn<QString>("expected");
  QTest::addColumn<int>("exitCode");

  // de_DE reads a comma as the decimal separator and groups with dots, so 1234,5 shows as 1.234,5.
  QTest::newRow("de_DE number") << "de_DE.UTF-8" << QStringList() << QByteArray("1234,5") << "1.234,5\n" << 0;
  QTest::newRow("de_DE money") << "de_DE.UTF-8" << QStringList() << QByteArray("10$")
                               << QString("10") + hair + "$\n"
                               << 0;
  QTest::newRow("fr_FR groups with a thin space")
      << "fr_FR.UTF-8" << QStringList() << QByteArray("1234,5") << QString("1") + thin + "234,5\n"
      << 0;
  // en_US puts the currency sign first and groups with commas.
  QTest::newRow("en_US money") << "en_US.UTF-8" << QStringList() << QByteArray("1234.5$")
                               << QString("$") + hair + "1,234.5\n"
                               << 0;
  // Both separators from the options win over de_DE, and "none" turns grouping off.
  QTest::newRow("options override the locale")
      << "de_DE.UTF-8" << QStringList{"--decimal-separator", ".", "--thousand-separator", "none"}
      << QByteArray("1234,5") << "1234.5\n"
      << 0;
  // en_US already groups with a comma, so a comma decimal separator would make both separators the
  // same. The run exits 2 with no output.
  QTest::newRow("decimal comma given under en_US clashes with its grouping")
      << "en_US.UTF-8" << QStringList{"--decimal-separator", ","} << QByteArray("1,5") << "" << 2;
}

void TestCli::plainModeFollowsTheLocale() {
  QFETCH(QString, locale);
  QFETCH(QStringList, args);
  QFETCH(QByteArray, input);
  QFETCH(QString, expected);
  // Skips the row when the locale is missing, so minimal systems do not report a failure.
  if (!localeInstalled(locale)) QSKIP(qPrintable("locale " + locale + " is not installed"));
  QFETCH(int, exitCode);
  const Result r = runEval(args, input, locale);
  QCOMPARE(QString::fromUtf8(r.out), expected);
  QCOMPARE(r.exitCode, exitCode);
}

// A file named on the command line is read in place of standard input.
void TestCli::plainModeReadsAFile() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  QFile file(dir.filePath(QStringLiteral("calc.txt")));
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write("1\n2\n");
  file.close();

  // The "40" on standard input is ignored when a file is given, so the result is 1 + 2 = 3.
  const Result fromFile = runEval({file.fileName()}, QByteArray("40"));
  QCOMPARE(fromFile.out, QByteArray("3\n"));
  QCOMPARE(fromFile.exitCode, 0);
  // "--" ends the options, so "-" is taken as a file name meaning standard input: 40 + 2 = 42.
  const Result fromStdin = runEval({"--", "-"}, QByteArray("40\n2"));
  QCOMPARE(fromStdin.out, QByteArray("42\n"));
}

// The kernel reports size 0 for this file and answers only a first read.
void TestCli::plainModeReadsAFileOfReportedSizeZero() {
  QFile file(QStringLiteral("/proc/sys/kernel/pid_max"));
  if (!file.open(QIODevice::ReadOnly)) QSKIP("no /proc/sys/kernel/pid_max here");
  // trimmed() drops the trailing newline. More than one character is required so the echoed number
  // is a real value.
  const QByteArray content = file.readAll().trimmed();
  QVERIFY(content.size() > 1);
  // The reported size must be 0. A reader that trusted the size would then read nothing and print
  // an empty result.
  QCOMPARE(QFileInfo(file).size(), 0);
  const Result r = runEval({file.fileName()}, QByteArray());
  // The file's single number is printed back as the result.
  QCOMPARE(r.out, content + "\n");
  QCOMPARE(r.exitCode, 0);
}

// Input past the engine's limit is refused as soon as that is known: a sparse file by its
// size, endless input after the limit, a batch line at the limit with the run going on. The
// address space is held under what reading or converting everything would take.
void TestCli::inputBeyondTheLimitIsRefused_data() {
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<QString>("input");  // a file for standard input; "sparse" makes one

  // The FILE row: the size alone shows it is over the limit.
  QTest::newRow("2 GiB sparse file") << QStringList{"sparse"} << QString();
  QTest::newRow("2 GiB sparse file on standard input") << QStringList() << "sparse";
  // /dev/zero has no size and never ends, so only a limit on the bytes read can stop it.
  QTest::newRow("/dev/zero as FILE") << QStringList{"/dev/zero"} << QString();
  // In batch mode the oversized line is answered with an error, and the request after it still
  // runs.
  QTest::newRow("batch: a 2 GiB line") << QStringList{"--batch"} << "sparse";
}

void TestCli::inputBeyondTheLimitIsRefused() {
  QFETCH(QStringList, args);
  QFETCH(QString, input);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  // 2 GiB of NUL bytes without a line break, then one request.
  QFile sparse(dir.filePath(QStringLiteral("sparse")));
  QVERIFY(sparse.open(QIODevice::WriteOnly));
  // Seeking to 2^31 (2147483648) before writing leaves a hole of NUL bytes that takes almost no
  // disk. The newline then ends a first line one byte longer than 2147483647.
  QVERIFY(sparse.seek(qint64(1) << 31));
  QVERIFY(sparse.write("\n{\"text\": \"1+2\"}\n") > 0);
  sparse.close();
  // Replaces the "sparse" placeholder in the arguments with the real path.
  for (QString& a : args)
    if (a == QLatin1String("sparse")) a = sparse.fileName();

  QProcess p;
  p.setProcessEnvironment(environmentFor(QStringLiteral("C.UTF-8")));
  // Standard input is the sparse file or the null device, never a pipe from the test.
  if (input == QLatin1String("sparse"))
    p.setStandardInputFile(sparse.fileName());
  else
    p.setStandardInputFile(QProcess::nullDevice());
#if !defined(__SANITIZE_ADDRESS__)
  // The limit plus a margin: a second copy of the input, or its UTF-16, would not fit.
  p.setChildProcessModifier([] {
    // Sets both the soft and the hard address-space limit to 3 GiB (3 << 30) in the child before
    // it runs. The block is left out under AddressSanitizer, which reserves a large address space
    // of its own.
    const rlimit limit{rlim_t(3) << 30, rlim_t(3) << 30};
    setrlimit(RLIMIT_AS, &limit);
  });
#endif
  p.start(QStringLiteral(VENTREL_EVAL), args);
  QVERIFY(p.waitForStarted());
  // Allows up to ten minutes, since reading toward 2 GiB can be slow.
  QVERIFY(p.waitForFinished(600000));
  QCOMPARE(p.exitStatus(), QProcess::NormalExit);
  const QByteArray out = p.readAllStandardOutput();
  const QByteArray err = p.readAllStandardError();
  // Batch: exit 0 and two answers, an error for the long line and 3 for "1+2".
  if (args.contains(QStringLiteral("--batch"))) {
    QCOMPARE(p.exitCode(), 0);
    const QList<QJsonObject> answers = answersOf(out);
    QCOMPARE(answers.size(), 2);
    QVERIFY(answers[0].value("error").toObject().value("message").toString().startsWith(
        QStringLiteral("bad request: line longer than 2147483647 bytes")));
    QCOMPARE(answers[1].value("output").toString(), QStringLiteral("3"));
  } else {
    // Plain mode: exit 2 with no output and a message naming the limit.
    QCOMPARE(p.exitCode(), 2);
    QCOMPARE(out, QByteArray());
    QVERIFY2(err.contains(": input too large (more than 2147483647 bytes)\n"), err.constData());
  }
}

// A read error keeps its reason in both modes.
void TestCli::unreadableInputSaysWhy_data() {
  QTest::addColumn<QStringList>("args");
  QTest::newRow("plain") << QStringList();
  QTest::newRow("batch") << QStringList{"--batch"};
}

void TestCli::unreadableInputSaysWhy() {
  QFETCH(QStringList, args);
  QProcess p;
  p.setProcessEnvironment(environmentFor(QStringLiteral("C.UTF-8")));
  // Standard input is the root directory, so the read fails and the system's reason text "Is a
  // directory" must appear in the message.
  p.setStandardInputFile(QStringLiteral("/"));
  p.start(QStringLiteral(VENTREL_EVAL), args);
  QVERIFY(p.waitForStarted());
  QVERIFY(p.waitForFinished(60000));
  QCOMPARE(p.readAllStandardError(),
           QByteArray("ventrel-eval: cannot read standard input: Is a directory\n"));
  QCOMPARE(p.readAllStandardOutput(), QByteArray());
  QCOMPARE(p.exitCode(), 2);
}

// Every kind of output, including help, version and batch answers, must report a failed write.
void TestCli::outputToAFullDiskExitsWithTwo_data() {
  QTest::addColumn<QStringList>("args");

  QTest::newRow("help") << QStringList{"--help"};
  QTest::newRow("version") << QStringList{"--version"};
  QTest::newRow("result") << QStringList{"-e", "1"};
  QTest::newRow("error result") << QStringList{"-e", "1/0"};
  QTest::newRow("batch answer") << QStringList{"--batch"};
}

void TestCli::outputToAFullDiskExitsWithTwo() {
  QFETCH(QStringList, args);
  if (!QFileInfo::exists(QStringLiteral("/dev/full"))) QSKIP("no /dev/full here");
  QProcess p;
  p.setProcessEnvironment(environmentFor(QStringLiteral("C.UTF-8")));
  // /dev/full accepts the open but fails every write with "no space left on device".
  p.setStandardOutputFile(QStringLiteral("/dev/full"));
  p.start(QStringLiteral(VENTREL_EVAL), args);
  QVERIFY(p.waitForStarted());
  // The request is only read in batch mode; the other rows never read standard input.
  p.write(R"j({"text": "1"})j"
          "\n");
  p.closeWriteChannel();
  QVERIFY(p.waitForFinished(60000));
  const QByteArray err = p.readAllStandardError();
  // The failure goes to standard error and the exit code is 2.
  QVERIFY2(err.startsWith("ventrel-eval: cannot write"), err.constData());
  QCOMPARE(p.exitCode(), 2);
}

void TestCli::expressionArgumentsAreLines_data() {
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<int>("exitCode");
  QTest::addColumn<QString>("out");
  QTest::addColumn<QString>("err");

  // -e text replaces standard input, one line per -e.
  QTest::newRow("one line") << QStringList{"-e", "2(3+4)", "--formula"} << 0 << "14\n2*(3+4)\n"
                            << "";
  // 1200 + 350.50 = 1550.5.
  QTest::newRow("each -e is a line") << QStringList{"-e", "1200", "-e", "350.50"} << 0 << "1550.5\n" << "";
  // Values can be joined to -e: 1 + -3 = -2, printed with U+2212 and a hair space.
  QTest::newRow("value joined to the option")
      << QStringList{"-e1", "-e-3"} << 0 << QString("\u2212") + hair + "2\n"
      << "";
  QTest::newRow("an empty last line counts")
      << QStringList{"--both-arguments-required", "-e", "1", "-e", ""} << 1 << "?\n"
      << "ventrel-eval: Missing argument (line 1, column 2)\n";
  QTest::newRow("error on the second line") << QStringList{"-e", "1", "-e", "4/0"} << 1 << "?\n"
                                            << "ventrel-eval: Division by zero (line 2, column 2)\n";
}

// Standard input holds "40", which -e must not read.
void TestCli::expressionArgumentsAreLines() {
  QFETCH(QStringList, args);
  QFETCH(int, exitCode);
  QFETCH(QString, out);
  QFETCH(QString, err);
  // If the program read the "40" on standard input, every expected result here would change.
  const Result r = runEval(args, QByteArray("40"));
  QCOMPARE(QString::fromUtf8(r.out), out);
  QCOMPARE(QString::fromUtf8(r.err), err);
  QCOMPARE(r.exitCode, exitCode);
}

// complaint is a substring that the error message must contain.
void TestCli::badInvocationsExitWithTwo_data() {
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<QString>("complaint");

  QTest::newRow("unknown option") << QStringList{"--bogus"} << "unknown option '--bogus'";
  QTest::newRow("unknown short option") << QStringList{"-x"} << "unknown option '-x'";
  QTest::newRow("missing value") << QStringList{"--decimals"} << "needs a value";
  QTest::newRow("decimals out of range") << QStringList{"--decimals", "19"} << "--decimals";
  // -1 is refused; the word auto asks for automatic decimals.
  QTest::newRow("decimals -1 (auto is the word)") << QStringList{"--decimals", "-1"} << "--decimals";
  QTest::newRow("decimals not a number") << QStringList{"--decimals", "x"} << "--decimals";
  QTest::newRow("metric") << QStringList{"--metric", "m"} << "--metric";
  QTest::newRow("currency") << QStringList{"--currency", "X"} << "--currency";
  QTest::newRow("currency format") << QStringList{"--currency-format", "4"} << "--currency-format";
  QTest::newRow("separator of two characters")
      << QStringList{"--decimal-separator", "ab"} << "--decimal-separator";
  // A digit cannot be used as a separator.
  QTest::newRow("thousand separator a digit")
      << QStringList{"--thousand-separator", "0"} << "--thousand-separator";
  QTest::newRow("separators the same")
      << QStringList{"--decimal-separator", ",", "--thousand-separator", ","} << "would both be ','";
  QTest::newRow("rate with two signs") << QStringList{"--rate", "$=--1"} << "--rate";
  // A rate accepts only "." as its decimal point.
  QTest::newRow("rate with a comma") << QStringList{"--rate", "$=1,5"} << "--rate";
  QTest::newRow("rate in hexadecimal") << QStringList{"--rate", "$=0x10"} << "--rate";
  QTest::newRow("rate of infinity") << QStringList{"--rate", "$=inf"} << "--rate";
  QTest::newRow("rate without value") << QStringList{"--rate", "$"} << "--rate";
  QTest::newRow("rate not a number") << QStringList{"--rate", "$=abc"} << "--rate";
  QTest::newRow("rate of no currency") << QStringList{"--rate", "X=1"} << "--rate";
  QTest::newRow("switch with a value") << QStringList{"--formula=yes"} << "takes no value";
  // More than one positional argument is refused.
  QTest::newRow("two files") << QStringList{"a", "b"} << "more than one input file";
  // Batch requests carry their own settings, so settings, a file or -e given with --batch are
  // refused.
  QTest::newRow("batch with settings") << QStringList{"--batch", "--decimals", "2"} << "--batch";
  QTest::newRow("batch with a file") << QStringList{"--batch", "x"} << "--batch";
  QTest::newRow("batch with -e") << QStringList{"--batch", "-e", "1"} << "--batch";
  QTest::newRow("-e without text") << QStringList{"-e"} << "'-e' needs a value";
  QTest::newRow("-e with a file") << QStringList{"-e", "1", "calc.txt"} << "-e and an input file";
  // The message begins with "cannot read" and the path.
  QTest::newRow("missing file") << QStringList{"/nonexistent/calc.txt"}
                                << "cannot read /nonexistent/calc.txt";
  QTest::newRow("directory") << QStringList{"/"} << "cannot read /: Is a directory";
  // --help and --version must stand alone; the first extra argument is named.
  QTest::newRow("version with more") << QStringList{"--version", "extra"}
                                     << "unexpected argument 'extra' with '--version'";
  QTest::newRow("help after an option")
      << QStringList{"--decimals", "2", "--help"} << "unexpected argument '--decimals' with '--help'";
  QTest::newRow("help and version") << QStringList{"--help", "--version"}
                                    << "unexpected argument '--version' with '--help'";
}

void TestCli::badInvocationsExitWithTwo() {
  QFETCH(QStringList, args);
  QFETCH(QString, complaint);
  // "1\n" is sent on standard input so that a run which wrongly reached evaluation would print a
  // result and fail the empty-output check.
  const Result r = runEval(args, QByteArray("1\n"));
  QCOMPARE(r.exitCode, 2);
  QCOMPARE(r.out, QByteArray());
  // The message must start with the program's prefix and contain the row's complaint.
  QVERIFY2(r.err.startsWith("ventrel-eval: ") && QString::fromUtf8(r.err).contains(complaint),
           r.err.constData());
}

void TestCli::invalidUtf8ExitsWithTwo_data() {
  QTest::addColumn<QByteArray>("input");
  // The line on which the bad bytes start, counted from 1.
  QTest::addColumn<int>("line");

  QTest::newRow("stray continuation byte") << QByteArray("1+\x80") << 1;
  QTest::newRow("truncated sequence") << QByteArray("1\n\xc3") << 2;
  // An overlong two-byte form is invalid UTF-8 even though a lax decoder would map it to a
  // character.
  QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << 1;
  QTest::newRow("overlong three bytes") << QByteArray("1\n2\n\xe0\x80\xaf") << 3;
  QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << 1;
  // A sequence above U+10FFFF is invalid UTF-8.
  QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << 1;
  QTest::newRow("byte FF") << QByteArray("5\xff") << 1;
}

void TestCli::invalidUtf8ExitsWithTwo() {
  QFETCH(QByteArray, input);
  QFETCH(int, line);
  const Result r = runEval({}, input);
  QCOMPARE(r.exitCode, 2);
  QCOMPARE(r.out, QByteArray());
  // The message must name the right line.
  QVERIFY2(r.err.contains("invalid UTF-8 on line " + QByteArray::number(line)), r.err.constData());
}

void TestCli::helpAndVersion() {
  const Result version = runEval({"--version"}, QByteArray());
  // The version line is the program name followed by the VENTREL_VERSION macro.
  QCOMPARE(version.out, QByteArray("ventrel-eval " VENTREL_VERSION "\n"));
  QCOMPARE(version.exitCode, 0);
  const Result help = runEval({"--help"}, QByteArray());
  // Help must begin with the usage line; the loop below checks that each listed name appears
  // somewhere in it.
  QVERIFY(help.out.startsWith("Usage: ventrel-eval"));
  // The README sends readers here for the batch request fields.
  for (const char* field : {"-e TEXT", "text", "decimals", "currency", "metric", "decimalSeparator",
                            "thousandSeparator", "currencyFormat", "rates", "rules", "showImplied",
                            "BothArgumentsRequired", "StrictCurrencyFormat", "--batch exits 0"})
    QVERIFY2(help.out.contains(field), field);
  QCOMPARE(help.exitCode, 0);
}

// Batch mode runs under de_DE.UTF-8: neither its defaults nor its floats may follow the locale.

void TestCli::batchAnswersEveryField_data() {
  QTest::addColumn<QByteArray>("request");
  QTest::addColumn<QByteArray>("expected");

  // A full answer has value (tag and float), output, formula, error and tokens. Each token has a
  // tag, a start and a length; "№" tags a plain number.
  QTest::newRow("evaluated") << QByteArray(R"j({"text": "1+2"})j")
                             << QByteArray(R"j({"value": {"tag": "№", "float": 3}, "output": "3",
        "formula": "1+2", "error": null, "tokens": [{"tag": "№", "pos": 0, "len": 1},
        {"tag": "+", "pos": 1, "len": 1}, {"tag": "№", "pos": 2, "len": 1}]})j");
  // Empty text gives an empty tag, 0 and empty strings, and the answer has no tokens key at all.
  QTest::newRow("empty text has no token list")
      << QByteArray(R"j({"text": ""})j")
      << QByteArray(R"j({"value": {"tag": "", "float": 0}, "output": "", "formula": "", "error": null})j");
  // Text without tokens keeps the tokens key with an empty list, unlike empty text.
  QTest::newRow("text without tokens")
      << QByteArray(R"j({"text": "abc"})j")
      << QByteArray(R"j({"value": {"tag": "", "float": 0}, "output": "", "formula": "",
        "error": null, "tokens": []})j");
  // An evaluation error nulls value, output and formula, and points at the division sign, start 1,
  // length 1.
  QTest::newRow("evaluation error") << QByteArray(R"j({"text": "4/0"})j")
                                    << QByteArray(R"j({"value": null, "output": null,
        "formula": null, "error": {"message": "Division by zero", "pos": 1, "len": 1},
        "tokens": [{"tag": "№", "pos": 0, "len": 1}, {"tag": "/", "pos": 1, "len": 1},
        {"tag": "№", "pos": 2, "len": 1}]})j");
  // "1.2.3" is one invalid span, start 0 and length 5. The token list holds only the tokens made
  // after it.
  QTest::newRow("tokenizer error keeps the tokens made")
      << QByteArray(R"j({"text": "1.2.3+1"})j")
      << QByteArray(R"j({"value": null, "output": null, "formula": null,
        "error": {"message": "Invalid argument", "pos": 0, "len": 5},
        "tokens": [{"tag": "+", "pos": 5, "len": 1}, {"tag": "№", "pos": 6, "len": 1}]})j");
  // The value 1e18 is computed, but output and formula are null. The error has length 0 because it
  // concerns the whole result.
  QTest::newRow("format error") << QByteArray(R"j({"text": "1M*1M*1M"})j")
                                << QByteArray(R"j({"value": {"tag": "№", "float": 1e18},
        "output": null, "formula": null,
        "error": {"message": "Result value is too large", "pos": 0, "len": 0},
        "tokens": [{"tag": "№", "pos": 0, "len": 2}, {"tag": "*", "pos": 2, "len": 1},
        {"tag": "№", "pos": 3, "len": 2}, {"tag": "*", "pos": 5, "len": 1},
        {"tag": "№", "pos": 6, "len": 2}]})j");
  // Inserted tokens have length 0: the implied "*" at 1 and the closing bracket at 3, the end of
  // the text.
  QTest::newRow("inserted tokens") << QByteArray(R"j({"text": "2(3"})j")
                                   << QByteArray(R"j({"value": {"tag": "№", "float": 6},
        "output": "6", "formula": "2*3", "error": null,
        "tokens": [{"tag": "№", "pos": 0, "len": 1}, {"tag": "*", "pos": 1, "len": 0},
        {"tag": "(", "pos": 1, "len": 1}, {"tag": "№", "pos": 2, "len": 1},
        {"tag": ")", "pos": 3, "len": 0}]})j");
  // Batch text is not split into lines, so "1\n2" lacks an operator at start 2.
  QTest::newRow("line breaks are not joined")
      << QByteArray(R"j({"text": "1\n2"})j")
      << QByteArray(R"j({"value": null, "output": null, "formula": null,
        "error": {"message": "Missing operator between values", "pos": 2, "len": 1},
        "tokens": [{"tag": "№", "pos": 0, "len": 1}, {"tag": "№", "pos": 2, "len": 1}]})j");
  // The money token "100$" spans 4 characters and "10%" spans 3; 100 plus 10% gives 110$.
  QTest::newRow("percent and money") << QByteArray(R"j({"text": "100$+10%"})j")
                                     << QByteArray(R"j({"value": {"tag": "$", "float": 110},
        "output": "110\u200a$", "formula": "100$+10%", "error": null,
        "tokens": [{"tag": "$", "pos": 0, "len": 4}, {"tag": "+", "pos": 4, "len": 1},
        {"tag": "%", "pos": 5, "len": 3}]})j");
}

void TestCli::batchAnswersEveryField() {
  QFETCH(QByteArray, request);
  QFETCH(QByteArray, expected);
  const Result r = runEval({"--batch"}, request + "\n", QStringLiteral("de_DE.UTF-8"));
  QCOMPARE(r.exitCode, 0);
  const QList<QJsonObject> answers = answersOf(r.out);
  QCOMPARE(answers.size(), 1);
  // QJsonObject comparison is exact, so any missing or extra key fails the row.
  QCOMPARE(answers[0], QJsonDocument::fromJson(expected).object());
}

void TestCli::batchRequestFieldsApply_data() {
  QTest::addColumn<QByteArray>("request");
  QTest::addColumn<QString>("field");
  QTest::addColumn<QByteArray>("expected");

  // Batch defaults use "." and "," with the sign after, even though the run is under de_DE.
  QTest::newRow("defaults") << QByteArray(R"j({"text": "1234.5$"})j") << "output"
                            << QByteArray(R"j("1,234.5\u200a$")j");
  QTest::newRow("decimals") << QByteArray(R"j({"text": "2/3", "decimals": 2})j") << "output"
                            << QByteArray(R"j("0.67")j");
  QTest::newRow("currency") << QByteArray(R"j({"text": "100$", "currency": "₽"})j") << "output"
                            << QByteArray(R"j("3,872\u200a₽")j");
  // 3000 becomes 3 with the k prefix, followed by the dollar sign.
  QTest::newRow("metric") << QByteArray(R"j({"text": "3000$", "metric": "A"})j") << "output"
                          << QByteArray(R"j("3\u200ak\u200a$")j");
  QTest::newRow("currency format") << QByteArray(R"j({"text": "5$", "currencyFormat": 0})j") << "output"
                                   << QByteArray(R"j("$\u200a5")j");
  QTest::newRow("separators")
      << QByteArray(R"j({"text": "1234567.5", "decimalSeparator": ",", "thousandSeparator": "."})j")
      << "output" << QByteArray(R"j("1.234.567,5")j");
  QTest::newRow("no thousand separator") << QByteArray(R"j({"text": "1234567.5", "thousandSeparator": ""})j")
                                         << "output" << QByteArray(R"j("1234567.5")j");
  // Batch mode keeps a plain space as given, where plain mode turns it into a thin space.
  QTest::newRow("space separator taken as given")
      << QByteArray(R"j({"text": "1234567", "thousandSeparator": " "})j") << "output"
      << QByteArray(R"j("1 234 567")j");
  // With the dollar rate set to 2, 100$ becomes 200 ₽.
  QTest::newRow("rates") << QByteArray(R"j({"text": "100$", "currency": "₽", "rates": {"$": "2"}})j")
                         << "output" << QByteArray(R"j("200\u200a₽")j");
  // 100 × -38.72 = -3872, printed with U+2212 and grouped.
  QTest::newRow("negative rate") << QByteArray(
                                        R"j({"text": "100$", "currency": "₽", "rates": {"$": "-38.72"}})j")
                                 << "output" << QByteArray(R"j("\u2212\u200a3,872\u200a₽")j");
  // Blanks are trimmed and -3872e-2 is -38.72, so 1000$ becomes -38,720 ₽.
  QTest::newRow("negative rate, exponent and blanks")
      << QByteArray(R"j({"text": "1000$", "currency": "₽", "rates": {"$": " -3872e-2 "}})j") << "output"
      << QByteArray(R"j("\u2212\u200a38,720\u200a₽")j");
  // The target-rate error has start 0 and length 0, like the other errors about the whole result.
  QTest::newRow("target rate zero")
      << QByteArray(R"j({"text": "100$", "currency": "₽", "rates": {"₽": "0"}})j") << "error"
      << QByteArray(R"j({"message": "Target currency rate is not available", "pos": 0, "len": 0})j");
  // A zero rate for € makes the token "5€" fail, at start 2 with length 2.
  QTest::newRow("token rate zero") << QByteArray(R"j({"text": "1+5€", "rates": {"€": "0.0"}})j") << "error"
                                   << QByteArray(R"j({"message": "Currency rate is not available",
        "pos": 2, "len": 2})j");
  QTest::newRow("rule set")
      << QByteArray(R"j({"text": "2(3)", "rules": {"DisableImplicitMultiplication": true}})j") << "error"
      << QByteArray(R"j({"message": "No operator before bracket", "pos": 1, "len": 1})j");
  QTest::newRow("rule cleared")
      << QByteArray(R"j({"text": "2(3)", "rules": {"DisableImplicitMultiplication": false}})j") << "output"
      << QByteArray(R"j("6")j");
  // All six rule names are accepted; "5+" then fails on the missing argument.
  QTest::newRow("every rule name") << QByteArray(R"j({"text": "5+", "rules": {
        "BothArgumentsRequired": true, "DisableUnmatchedBrackets": true,
        "DisableImplicitMultiplication": true, "MandatoryNumber": true,
        "StrictDecimalSeparator": true, "StrictCurrencyFormat": true}})j")
                                   << "error"
                                   << QByteArray(R"j({"message": "Missing argument", "pos": 1, "len": 1})j");
  // By default the formula shows the operands "+5*" implies, which gives 0+5*1.
  QTest::newRow("implied operands shown")
      << QByteArray(R"j({"text": "+5*"})j") << "formula" << QByteArray(R"j("0+5*1")j");
  QTest::newRow("implied operands hidden")
      << QByteArray(R"j({"text": "+5*", "showImplied": false})j") << "formula" << QByteArray(R"j("+5*")j");
}

void TestCli::batchRequestFieldsApply() {
  QFETCH(QByteArray, request);
  QFETCH(QString, field);
  QFETCH(QByteArray, expected);
  // One request per line: rows written over several lines are joined.
  const Result r = runEval({"--batch"}, request.replace('\n', ' ') + "\n", QStringLiteral("de_DE.UTF-8"));
  const QList<QJsonObject> answers = answersOf(r.out);
  QCOMPARE(answers.size(), 1);
  QCOMPARE(answers[0].value(field), jsonValue(expected));
}

void TestCli::batchResetsSettingsForEachObject() {
  // "+1000.5$(3)" is 0 + 1000.5 × 3 = 3001.5$. Under the default rates in ₽ that is 3001.5 × 38.72
  // = 116218.08.
  const QByteArray plain = R"j({"text": "+1000.5$(3)", "currency": "₽"})j";
  // Request 1 changes every setting and request 3 sets a rule; requests 2 and 4 must still see the
  // defaults.
  const QByteArray lines[] = {
      R"j({"text": "+1000.5$(3)", "decimals": 0, "currency": "€", "metric": "k",
          "decimalSeparator": ",", "thousandSeparator": ".", "currencyFormat": 0,
          "rates": {"$": "2", "€": "1"}, "showImplied": false})j",
      plain,
      R"j({"text": "+1000.5$(3)", "rules": {"DisableImplicitMultiplication": true}})j",
      plain,
  };
  QByteArray input;
  // line is a copy, so replace() does not change the array.
  for (QByteArray line : lines) input += line.replace('\n', ' ') + "\n";
  const Result r = runEval({"--batch"}, input);
  const QList<QJsonObject> answers = answersOf(r.out);
  QCOMPARE(answers.size(), 4);
  // The first request succeeds under its own settings.
  QCOMPARE(answers[0].value("error"), QJsonValue(QJsonValue::Null));
  // The third request fails only because of its rule.
  QCOMPARE(answers[2].value("error").toObject().value("message").toString(),
           QStringLiteral("No operator before bracket"));
  // Requests 2 and 4 must give identical default results, showing that nothing carried over from
  // the requests before them.
  for (int i : {1, 3}) {
    QCOMPARE(answers[i].value("output").toString(), QString("116,218.08") + hair + "₽");
    QCOMPARE(answers[i].value("formula").toString(), QStringLiteral("0+1000.5$*3"));
  }
}

// Each float in an answer is printed with 21 significant digits in exponent form and a "." point,
// even under de_DE. The digits beyond the seventeenth show the full stored precision rather than a
// short rounded form. "0,1" is read as 0.1.
void TestCli::batchFloatsAreExactAndLocaleFree() {
  const Result r = runEval({"--batch"}, R"j({"text": "1/3"}
{"text": "0,1"}
{"text": "-2.5%"}
)j",
                           QStringLiteral("de_DE.UTF-8"));
  const QList<QByteArray> lines = r.out.split('\n');
  // Three answer lines plus the empty piece after the final newline make 4.
  QCOMPARE(lines.size(), 4);
  // The float's raw text is captured with a regular expression because parsing it as JSON would
  // round it to a double.
  const QRegularExpression number(R"re("float"\s*:\s*([^\s,}]+))re");
  const char* expected[] = {"3.33333333333333333342e-01", "1.00000000000000000001e-01",
                            "-2.50000000000000000000e+00"};
  for (int i = 0; i < 3; ++i)
    QCOMPARE(number.match(QString::fromUtf8(lines[i])).captured(1), QString(expected[i]));
}

void TestCli::batchAnswersBadRequestsAndGoesOn_data() {
  QTest::addColumn<QByteArray>("line");

  QTest::newRow("not JSON") << QByteArray("1+2");
  QTest::newRow("empty line") << QByteArray("");
  QTest::newRow("array") << QByteArray(R"j(["1+2"])j");
  QTest::newRow("trailing garbage") << QByteArray(R"j({"text": "1"} x)j");
  // The explicit length keeps the NUL and the bytes after it; a plain C string would stop at the
  // NUL.
  QTest::newRow("NUL and junk after the object") << QByteArray("{\"text\": \"1\"}\0junk", 17);
  QTest::newRow("NUL after the object") << QByteArray("{\"text\": \"1\"}\0", 14);
  QTest::newRow("no text") << QByteArray(R"j({"decimals": 2})j");
  QTest::newRow("text not a string") << QByteArray(R"j({"text": 5})j");
  QTest::newRow("decimals out of range") << QByteArray(R"j({"text": "1", "decimals": 19})j");
  QTest::newRow("decimals not whole") << QByteArray(R"j({"text": "1", "decimals": 1.5})j");
  // 1e400 is beyond the range of a double.
  QTest::newRow("number out of range") << QByteArray(R"j({"text": "2", "decimals": 1e400})j");
  // A bare number is not a request object.
  QTest::newRow("bare number out of range") << QByteArray("-1e400");
  // A number with 5,000 digits must be refused as a bad request rather than evaluated.
  QTest::newRow("number of 5,000 digits")
      << QByteArray(R"j({"text": "1", "decimals": )j") + QByteArray(5000, '9') + "}";
  QTest::newRow("currency not a sign") << QByteArray(R"j({"text": "1", "currency": "X"})j");
  QTest::newRow("currency of two characters") << QByteArray(R"j({"text": "1", "currency": "$$"})j");
  QTest::newRow("metric") << QByteArray(R"j({"text": "1", "metric": "m"})j");
  QTest::newRow("empty decimal separator") << QByteArray(R"j({"text": "1", "decimalSeparator": ""})j");
  QTest::newRow("long thousand separator") << QByteArray(R"j({"text": "1", "thousandSeparator": ", "})j");
  QTest::newRow("currency format") << QByteArray(R"j({"text": "1", "currencyFormat": 4})j");
  QTest::newRow("rates not an object") << QByteArray(R"j({"text": "1", "rates": ["1"]})j");
  QTest::newRow("rate of no currency") << QByteArray(R"j({"text": "1", "rates": {"X": "1"}})j");
  QTest::newRow("rate not a decimal") << QByteArray(R"j({"text": "1", "rates": {"$": "1,5"}})j");
  QTest::newRow("rate with a bare exponent") << QByteArray(R"j({"text": "1", "rates": {"$": "1e"}})j");
  QTest::newRow("rate as a number") << QByteArray(R"j({"text": "1", "rates": {"$": 2}})j");
  QTest::newRow("unknown rule") << QByteArray(R"j({"text": "1", "rules": {"Strict": true}})j");
  QTest::newRow("rule not a boolean") << QByteArray(R"j({"text": "1", "rules": {"MandatoryNumber": 1}})j");
  QTest::newRow("showImplied not a boolean") << QByteArray(R"j({"text": "1", "showImplied": 1})j");
  QTest::newRow("invalid UTF-8") << QByteArray("{\"text\": \"1\xff\"}");
  // Invalid by RFC 8259, whatever a lenient reader would make of them.
  QTest::newRow("unknown escape") << QByteArray(R"j({"text": "1\q2"})j");
  QTest::newRow("hex escape") << QByteArray(R"j({"text": "1\x2"})j");
  QTest::newRow("raw tab in a string") << QByteArray("{\"text\": \"1\t2\"}");
  QTest::newRow("raw control character in a string") << QByteArray(
      "{\"text\": \"1\x01"
      "2\"}");
  // A JSON number cannot begin with ".".
  QTest::newRow("number without integer part") << QByteArray(R"j({"text": "1", "decimals": .5})j");
}

void TestCli::batchAnswersBadRequestsAndGoesOn() {
  QFETCH(QByteArray, line);
  // A valid request follows each bad line, and the run must still exit 0.
  const Result r = runEval({"--batch"}, line + "\n" + R"j({"text": "1+2"})j" + "\n");
  QCOMPARE(r.exitCode, 0);
  const QList<QJsonObject> answers = answersOf(r.out);
  QCOMPARE(answers.size(), 2);
  // A bad request gets an answer with only an error key, whose start and length are both 0.
  QCOMPARE(answers[0].keys(), QStringList{"error"});
  const QJsonObject error = answers[0].value("error").toObject();
  QVERIFY2(error.value("message").toString().startsWith("bad request: "),
           qPrintable(error.value("message").toString()));
  QCOMPARE(error.value("pos"), QJsonValue(0));
  QCOMPARE(error.value("len"), QJsonValue(0));
  QCOMPARE(answers[1].value("output").toString(), QStringLiteral("3"));
}

void TestCli::batchNamesUnknownFields_data() {
  QTest::addColumn<QByteArray>("line");
  QTest::addColumn<QString>("message");

  QTest::newRow("misspelt") << QByteArray(R"j({"text": "1/3", "decimal": 2})j")
                            << R"(bad request: unknown field "decimal")";
  QTest::newRow("wrong case") << QByteArray(R"j({"text": "1/3", "Decimals": 2})j")
                              << R"(bad request: unknown field "Decimals")";
  // Each unknown name is quoted and the names are separated by ", ". "Text" differs from "text"
  // only in case and still counts as unknown.
  QTest::newRow("two of them") << QByteArray(R"j({"Text": "1", "comment": 5, "decimals": 1})j")
                               << R"(bad request: unknown fields "Text", "comment")";
}

void TestCli::batchNamesUnknownFields() {
  QFETCH(QByteArray, line);
  QFETCH(QString, message);
  const Result r = runEval({"--batch"}, line + "\n");
  const QList<QJsonObject> answers = answersOf(r.out);
  QCOMPARE(answers.size(), 1);
  QCOMPARE(answers[0].value("error").toObject().value("message").toString(), message);
}

// Waits for each answer before sending more input, so answers held back in an output buffer would
// run into the 30-second wait.
void TestCli::batchFlushesEachAnswer() {
  QProcess p;
  p.setProcessEnvironment(environmentFor(QStringLiteral("C.UTF-8")));
  p.start(QStringLiteral(VENTREL_EVAL), {"--batch"});
  QVERIFY(p.waitForStarted());
  for (const char* text : {"1+2", "2*3"}) {
    p.write(QByteArray("{\"text\": \"") + text + "\"}\n");
    while (!p.canReadLine()) QVERIFY(p.waitForReadyRead(30000));
    const QJsonObject answer = QJsonDocument::fromJson(p.readLine()).object();
    QVERIFY(answer.contains("output"));
  }
  // Two requests at once and the start of a third: both answers come before the rest of it.
  p.write("{\"text\": \"1\"}\n{\"text\": \"2\"}\n{\"text\": ");
  // Both complete requests must be answered while the third is still unfinished.
  for (int answers = 0; answers < 2; ++answers) {
    while (!p.canReadLine()) QVERIFY(p.waitForReadyRead(30000));
    QVERIFY(QJsonDocument::fromJson(p.readLine()).object().contains("output"));
  }
  // The rest of the third request is sent only after both answers arrive; closing the channel then
  // ends the run.
  p.write("\"3\"}\n");
  p.closeWriteChannel();
  QVERIFY(p.waitForFinished(30000));
  QCOMPARE(QJsonDocument::fromJson(p.readAll()).object().value("output").toString(), QStringLiteral("3"));
  QCOMPARE(p.exitCode(), 0);
}

// The desktop program's own command line, run without any display.
void TestCli::desktopProgramCommandLine_data() {
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<int>("exitCode");
  QTest::addColumn<QByteArray>("out");
  // Each row gives the expected exit code, the exact start of standard output and the start of
  // standard error.
  QTest::addColumn<QByteArray>("err");  // the start of standard error

  QTest::newRow("version") << QStringList{"--version"} << 0 << QByteArray("ventrel " VENTREL_VERSION "\n")
                           << QByteArray();
  QTest::newRow("help") << QStringList{"--help"} << 0 << QByteArray("Usage: ventrel [--help") << QByteArray();
  // Without any display the program writes one line naming both display variables and exits 1.
  QTest::newRow("no display: one line") << QStringList() << 1 << QByteArray()
                                        << QByteArray(
                                               "ventrel: no display: neither DISPLAY nor "
                                               "WAYLAND_DISPLAY is set");
  // -platform is refused as an unknown argument, followed by the usage line, and the run exits 2.
  QTest::newRow("Qt's own options are refused") << QStringList{"-platform", "offscreen"} << 2 << QByteArray()
                                                << QByteArray(
                                                       "ventrel: unknown argument '-platform'\n"
                                                       "Usage: ventrel [--help | --version]\n");
  QTest::newRow("help with more") << QStringList{"--help", "x"} << 2 << QByteArray()
                                  << QByteArray("ventrel: unexpected argument 'x' with '--help'\n");
  QTest::newRow("help and version") << QStringList{"--help", "--version"} << 2 << QByteArray()
                                    << QByteArray(
                                           "ventrel: unexpected argument '--version' with "
                                           "'--help'\n");
  QTest::newRow("version with more") << QStringList{"--version", "extra"} << 2 << QByteArray()
                                     << QByteArray(
                                            "ventrel: unexpected argument 'extra' with "
                                            "'--version'\n");
}

void TestCli::desktopProgramCommandLine() {
  QFETCH(QStringList, args);
  QFETCH(int, exitCode);
  QFETCH(QByteArray, out);
  QFETCH(QByteArray, err);
  QProcessEnvironment env = environmentFor(QStringLiteral("C.UTF-8"));
  // With DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM removed, nothing in the environment can name
  // a display or platform plugin.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
  QProcess p;
  p.setProcessEnvironment(env);
  // VENTREL_BINARY is the desktop program, unlike VENTREL_EVAL used elsewhere.
  p.start(QStringLiteral(VENTREL_BINARY), args);
  QVERIFY(p.waitForStarted());
  QVERIFY(p.waitForFinished(60000));
  QCOMPARE(p.exitStatus(), QProcess::NormalExit);
  const QByteArray gotOut = p.readAllStandardOutput();
  const QByteArray gotErr = p.readAllStandardError();
  // Every stream starts with an empty prefix, so an empty expectation also requires the stream
  // itself to be empty.
  QVERIFY2(gotOut.startsWith(out) && (!out.isEmpty() || gotOut.isEmpty()), gotOut.constData());
  QVERIFY2(gotErr.startsWith(err) && (!err.isEmpty() || gotErr.isEmpty()), gotErr.constData());
  // On exit 1 standard error must hold exactly one line, with nothing printed after the message.
  if (exitCode == 1) QCOMPARE(gotErr.count('\n'), 1);  // one clear line, no Qt abort text
  QCOMPARE(p.exitCode(), exitCode);
}

// Provides main() with a non-GUI application object. The moc include supplies the generated code
// for the Q_OBJECT class declared in this file.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
