/*
 * Builds the Options dialog's five tabs and applies them: most controls are connected to
 * OptionsExecute, which reads all controls at once. It writes them into the engine's format
 * settings, rates and input rules, and through the TOptionsTarget into font, keypad and display
 * settings, then re-evaluates every frame. The constructor builds the tabs, wires the announcer
 * and the buttons, and calls FormCreate last, which fills the currency list and makes the first
 * apply. OK and Cancel only hide the dialog. ShowOptions places it beside its parent window unless
 * hideEvent has found it moved by the user.
 */
#include "options/Options.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "calc/Frame.h"
#include "engine/Parser.h"
#include "options/Controls.h"
#include "options/ListAccessible.h"
#include "options/RatesEditor.h"
#include "platform/AccessibleText.h"
#include "platform/Announcer.h"
#include "platform/BusyCursor.h"
#include "platform/SystemLocale.h"
#include "platform/WindowRules.h"

// Set elsewhere to the one dialog; the destructor clears it only while it still points here.
TForm2* Form2 = nullptr;

namespace {

// A fixed, non-editable list; current is an index into items, and -1 leaves it with no current
// item.
QComboBox* NewList(QWidget* parent, const char* name, const QStringList& items, int current) {
  auto* list = new QComboBox(parent);
  list->setObjectName(QLatin1String(name));
  list->setEditable(false);
  list->addItems(items);
  list->setCurrentIndex(current);
  return list;
}

QCheckBox* NewCheck(QWidget* parent, const char* name, const QString& caption, bool checked) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(QLatin1String(name));
  box->setChecked(checked);
  return box;
}

// The label's caption is also the list's spoken name: on Linux a list would otherwise be
// announced by its current item alone.
QLabel* NewLabel(const QString& caption, QWidget* buddy) {
  auto* label = new QLabel(caption, buddy->parentWidget());
  label->setBuddy(buddy);
  buddy->setAccessibleName(caption);
  return label;
}

}  // namespace

// Target must outlive the dialog: OptionsExecute calls it on every apply.
TForm2::TForm2(QWidget* parent, TOptionsTarget* Target) : QDialog(parent), m_target(Target) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("Options"));
  // Before any list or entry exists: an interface, once made, is kept.
  InstallListAccessible();
  InstallLineEditAccessible();

  // The tab order follows the Build calls: General, Format, Input, Output, Money.
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->setUsesScrollButtons(false);  // the dialog is as wide as all five tabs
  PageControl1->tabBar()->setAccessibleName(QStringLiteral("Option pages"));
  BuildGeneralTab();
  BuildFormatTab();
  BuildInputTab();
  BuildOutputTab();
  BuildMoneyTab();
  PageControl1->setCurrentIndex(0);

  // Up and Down change a closed list without a word from Orca: the new item is announced.
  Announcer = new TAnnouncer(this);
  // Only lists that exist at this point are hooked, so the announcer must come after all five
  // Build calls.
  for (QComboBox* List : findChildren<QComboBox*>())
    connect(List, &QComboBox::currentIndexChanged, Announcer, [this, List] {
      // The focus test keeps changes made by code, such as FormCreate filling ComboBox9, from
      // being spoken.
      if (List->hasFocus()) Announcer->Say(List->accessibleName() + QLatin1Char(' ') + List->currentText());
    });

  OKBtn = new QPushButton(QStringLiteral("OK"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setDefault(true);
  // Stays disabled until an apply happens while the dialog is visible, so the start-up apply
  // leaves it off.
  OKBtn->setEnabled(false);
  CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  connect(OKBtn, &QPushButton::clicked, this, &TForm2::OKBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &TForm2::CancelBtnClick);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(PageControl1);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Last, because it needs ComboBox9 and RatesEditor, and its apply reads every control.
  FormCreate();
}

// The Calcs read CheckBox7 through Form2 at each key press; never leave them a dangling dialog.
TForm2::~TForm2() {
  if (Form2 == this) Form2 = nullptr;
}

void TForm2::BuildGeneralTab() {
  auto* page = new QWidget;
  auto* group = new QGroupBox(QStringLiteral("UI Settings"), page);
  // Index 4 is "18", matching OptionsExecute's 10 + 2 * 4.
  ComboBox4 =
      NewList(group, "ComboBox4",
              {QStringLiteral("10"), QStringLiteral("12"), QStringLiteral("14"), QStringLiteral("16"),
               QStringLiteral("18"), QStringLiteral("20"), QStringLiteral("22"), QStringLiteral("24")},
              4);
  // Index 2 is "Medium", which OptionsExecute turns into keypad size 20 + 2 * 2 = 24.
  ComboBox5 = NewList(group, "ComboBox5",
                      {QStringLiteral("Extra Small"), QStringLiteral("Small"), QStringLiteral("Medium"),
                       QStringLiteral("Large"), QStringLiteral("Extra Large")},
                      2);
  // Not connected to OptionsExecute: its state is read where it is used.
  CheckBox7 = new TWrapCheckBox(
      QStringLiteral("Assign Keypad-like layout to the digital row on your hard keyboard"), group);
  CheckBox7->setObjectName(QStringLiteral("CheckBox7"));
  CheckBox7->setChecked(true);

  auto* form = new QFormLayout;
  form->addRow(NewLabel(QStringLiteral("Font Size"), ComboBox4), ComboBox4);
  form->addRow(NewLabel(QStringLiteral("Keypad Size"), ComboBox5), ComboBox5);
  auto* inGroup = new QVBoxLayout(group);
  inGroup->addLayout(form);
  inGroup->addWidget(CheckBox7);

  CheckBox8 = NewCheck(page, "CheckBox8", QStringLiteral("Don't save settngs on exit"), true);
  // Disabled, so its checked state can never change.
  CheckBox8->setEnabled(false);  // nothing is ever saved; the box only says so

  auto* layout = new QVBoxLayout(page);
  layout->addWidget(group);
  layout->addWidget(CheckBox8);
  layout->addStretch();
  PageControl1->addTab(page, QStringLiteral("General"));

  // QComboBox's currentIndexChanged carries the index; OptionsExecute ignores it and reads every
  // control afresh.
  connect(ComboBox4, &QComboBox::currentIndexChanged, this, &TForm2::OptionsExecute);
  connect(ComboBox5, &QComboBox::currentIndexChanged, this, &TForm2::OptionsExecute);
}

void TForm2::BuildFormatTab() {
  auto* page = new QWidget;
  auto* group = new QGroupBox(QStringLiteral("Local Settings"), page);
  // Index 0, "System", makes OptionsExecute take the separator from the system locale.
  ComboBox1 =
      NewList(group, "ComboBox1",
              {QStringLiteral("System"), QStringLiteral("Period (.)"), QStringLiteral("Comma(,)")}, 0);
  ComboBox2 =
      NewList(group, "ComboBox2", {QStringLiteral("System"), QStringLiteral("$1"), QStringLiteral("1$")}, 0);
  // Starts at index 1, "System", which OptionsExecute's default case handles.
  ComboBox7 =
      NewList(group, "ComboBox7",
              {QStringLiteral("None"), QStringLiteral("System"), QStringLiteral("Space ( )"),
               QStringLiteral("Comma (,)"), QStringLiteral("Period (.)"), QStringLiteral("Apostroph (')")},
              1);
  auto* form = new QFormLayout(group);
  form->addRow(NewLabel(QStringLiteral("Decimal Separator"), ComboBox1), ComboBox1);
  form->addRow(NewLabel(QStringLiteral("Currency Format"), ComboBox2), ComboBox2);
  form->addRow(NewLabel(QStringLiteral("Thousand Separator"), ComboBox7), ComboBox7);

  auto* layout = new QVBoxLayout(page);
  layout->addWidget(group);
  layout->addStretch();
  PageControl1->addTab(page, QStringLiteral("Format"));

  for (QComboBox* list : {ComboBox1, ComboBox2, ComboBox7})
    connect(list, &QComboBox::currentIndexChanged, this, &TForm2::OptionsExecute);
}

void TForm2::BuildInputTab() {
  auto* page = new QWidget;
  auto* group = new QGroupBox(QStringLiteral("Input Rules"), page);
  CheckBox1 = NewCheck(group, "CheckBox1", QStringLiteral("Both arguments required"), false);
  CheckBox2 = NewCheck(group, "CheckBox2", QStringLiteral("Disable unmatched brackets"), false);
  CheckBox3 = NewCheck(group, "CheckBox3", QStringLiteral("Disable implicit muliplication"), false);
  CheckBox4 = NewCheck(group, "CheckBox4", QStringLiteral("Mandatory number with currency etc."), false);
  CheckBox5 = NewCheck(group, "CheckBox5", QStringLiteral("Strict decimal separator"), false);
  CheckBox6 = NewCheck(group, "CheckBox6", QStringLiteral("Strict currency format"), false);
  auto* inGroup = new QVBoxLayout(group);
  // Order here must match the engine's InputRules, since OptionsExecute pairs them by index.
  for (QCheckBox* box : {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5, CheckBox6}) {
    inGroup->addWidget(box);
    connect(box, &QCheckBox::toggled, this, &TForm2::OptionsExecute);
  }

  auto* layout = new QVBoxLayout(page);
  layout->addWidget(group);
  layout->addStretch();
  PageControl1->addTab(page, QStringLiteral("Input"));
}

void TForm2::BuildOutputTab() {
  auto* page = new QWidget;

  auto* digits = new QGroupBox(QStringLiteral("Decimal Digits"), page);
  CheckBox9 = NewCheck(digits, "CheckBox9", QStringLiteral("Auto"), true);
  // Starts at 4, but is only used while CheckBox9 is off; OptionsExecute disables it while Auto is
  // checked.
  SpinEdit1 = new TSpinEdit(0, 18, digits);
  SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
  SpinEdit1->setValue(4);
  // Two boxes read "Auto": their spoken names say which group they belong to.
  CheckBox9->setAccessibleName(QStringLiteral("Auto decimal digits"));
  SpinEdit1->setAccessibleName(QStringLiteral("Decimal digits"));
  SpinEdit1->setAccessibleDescription(
      QStringLiteral("Number of decimal digits, 0 to 18, used when Auto is off"));
  auto* digitsRow = new QHBoxLayout(digits);
  digitsRow->addWidget(CheckBox9);
  digitsRow->addWidget(SpinEdit1);
  digitsRow->addStretch();

  auto* currency = new QGroupBox(QStringLiteral("Result Currency"), page);
  CheckBox10 = NewCheck(currency, "CheckBox10", QStringLiteral("Auto"), true);
  // Empty with no current item until FormCreate adds the signs.
  ComboBox9 = NewList(currency, "ComboBox9", {}, -1);  // filled by FormCreate
  CheckBox10->setAccessibleName(QStringLiteral("Auto result currency"));
  ComboBox9->setAccessibleName(QStringLiteral("Result currency"));
  ComboBox9->setAccessibleDescription(QStringLiteral("Currency of every result, used when Auto is off"));
  auto* currencyRow = new QHBoxLayout(currency);
  currencyRow->addWidget(CheckBox10);
  currencyRow->addWidget(ComboBox9);
  currencyRow->addStretch();

  // Two columns, filled top to bottom: "None", "Auto" | "k", "M".
  RadioGroup1 = new QGroupBox(QStringLiteral("Metrtic Prefix"), page);
  RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
  RadioGroup1Items = new QButtonGroup(RadioGroup1);
  auto* grid = new QGridLayout(RadioGroup1);
  const QString items[] = {QStringLiteral("None"), QStringLiteral("Auto"), QStringLiteral("k"),
                           QStringLiteral("M")};
  const QString descriptions[] = {
      QStringLiteral("No metric prefix"), QStringLiteral("Metric prefix chosen by size"),
      QStringLiteral("Results in thousands"), QStringLiteral("Results in millions")};
  // Ids equal the array index; row i % 2, column i / 2, so "k" (i = 2) lands at row 0, column 1.
  for (int i = 0; i < 4; ++i) {
    auto* item = new QRadioButton(items[i], RadioGroup1);
    item->setAccessibleDescription(descriptions[i]);
    RadioGroup1Items->addButton(item, i);
    grid->addWidget(item, i % 2, i / 2);
  }
  // One button is always checked from here on, since radio buttons in a group cannot all be
  // cleared by clicking.
  RadioGroup1Items->button(0)->setChecked(true);

  // Side by side the two small groups stay readable at the dialog's width.
  auto* top = new QHBoxLayout;
  top->addWidget(digits);
  top->addWidget(currency);
  auto* layout = new QVBoxLayout(page);
  layout->addLayout(top);
  layout->addWidget(RadioGroup1);
  layout->addStretch();
  PageControl1->addTab(page, QStringLiteral("Output"));

  connect(CheckBox9, &QCheckBox::toggled, this, &TForm2::OptionsExecute);
  connect(SpinEdit1, &TSpinEdit::Change, this, &TForm2::OptionsExecute);
  connect(CheckBox10, &QCheckBox::toggled, this, &TForm2::OptionsExecute);
  connect(ComboBox9, &QComboBox::currentIndexChanged, this, &TForm2::OptionsExecute);
  // idToggled fires for the button turned off as well as the one turned on; applying only on the
  // checked one gives one apply per switch.
  connect(RadioGroup1Items, &QButtonGroup::idToggled, this, [this](int, bool checked) {
    if (checked) OptionsExecute();
  });
}

void TForm2::BuildMoneyTab() {
  auto* page = new QWidget;
  auto* group = new QGroupBox(QStringLiteral("Money Rates"), page);
  // The editor keeps this form to call OptionsExecute after Set and CancelBtnClick on Escape.
  RatesEditor = new TRatesEditor(this, group);
  auto* inGroup = new QVBoxLayout(group);
  inGroup->addWidget(RatesEditor);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(group);
  layout->addStretch();
  PageControl1->addTab(page, QStringLiteral("Money"));
}

void TForm2::FormCreate() {
  // One list item per character of CurrencySigns, so item i stands for CurrencySigns[i].
  const QString signs = QString::fromStdU16String(Parser::CurrencySigns);
  {
    // Filling the list is no user change; the one apply comes below.
    const QSignalBlocker quiet(ComboBox9);
    ComboBox9->clear();
    for (QChar sign : signs) ComboBox9->addItem(QString(sign));
    ComboBox9->setCurrentIndex(0);
  }
  // Copies the memo's current line into the rate entry before the first apply.
  RatesEditor->SyntaxMemo1CaretPosChanged();
  OptionsExecute();
}

void TForm2::OptionsExecute() {
  using namespace Parser;
  // Counts lines in all frames to decide whether the re-evaluation below is long enough to show a
  // busy cursor.
  long long lines = 0;
  for (int i = 0; i < m_target->FrameCount(); ++i)
    lines += m_target->FrameByIndex(i)->SyntaxMemo1->LineCount();
  const TBusyCursor busy(lines > TBusyCursor::LongWorkLines);  // every Calc is evaluated again
  // Every setting change below happens between BeginUpdate and EndUpdate on the target.
  m_target->BeginUpdate();
  // Index to size: index 0 gives 10, index 7 gives 24, in steps of 2.
  m_target->SetFontSize(10 + 2 * ComboBox4->currentIndex());
  m_target->SetKeypadSize(20 + 2 * ComboBox5->currentIndex());

  // The locale is read afresh on each apply, so a changed locale shows with "System".
  const TFormatSettings system = SystemFormatSettings();
  // Index 0 and anything unexpected fall to the system value.
  switch (ComboBox1->currentIndex()) {
    case 1: FormatSettings.DecimalSeparator = u'.'; break;
    case 2: FormatSettings.DecimalSeparator = u','; break;
    default: FormatSettings.DecimalSeparator = system.DecimalSeparator; break;
  }
  switch (ComboBox2->currentIndex()) {
    case 1: FormatSettings.CurrencyFormat = 0; break;
    case 2: FormatSettings.CurrencyFormat = 1; break;
    default: FormatSettings.CurrencyFormat = system.CurrencyFormat; break;
  }
  // Index 1, "System", has no case and takes the system separator in default.
  char16_t thousands = 0;
  switch (ComboBox7->currentIndex()) {
    case 0: thousands = 0; break;
    // "Space" is written as a no-break space, U+00A0.
    case 2: thousands = u'\u00A0'; break;
    case 3: thousands = u','; break;
    case 4: thousands = u'.'; break;
    case 5: thousands = u'\''; break;
    default: thousands = system.ThousandSeparator; break;
  }
  // The chosen character is passed through ShownThousandSeparator before it is stored.
  FormatSettings.ThousandSeparator = ShownThousandSeparator(thousands);

  // Every line converts: "Set" accepts only text that does.
  const QStringList rates = RatesEditor->Lines();
  // Bounded by both the sign count and the memo lines, so extra lines or signs are skipped.
  for (int i = 0; i < int(CurrencySigns.size()) && i < rates.size(); ++i) {
    Parser::Float rate = 0;
    // A line that does not parse leaves that currency's rate as it was.
    if (TRatesEditor::RateFormat(rates[i], &rate)) SetRate(CurrencySigns[size_t(i)], rate);
  }

  // The rule boxes stand in the order of InputRules.
  const QCheckBox* const ruleBoxes[InputRuleCount] = {CheckBox1, CheckBox2, CheckBox3,
                                                      CheckBox4, CheckBox5, CheckBox6};
  // InputRules[i].Flag is written through, so each rule box sets the engine flag at the same
  // index.
  for (size_t i = 0; i < InputRuleCount; ++i) *InputRules[i].Flag = ruleBoxes[i]->isChecked();

  // The manual value controls are enabled only while their Auto box is off.
  SpinEdit1->setEnabled(!CheckBox9->isChecked());
  ComboBox9->setEnabled(!CheckBox10->isChecked());
  // -1 when ComboBox9 has no items, which the ternary below maps to 'A'.
  const int sign = ComboBox9->currentIndex();
  const QAbstractButton* metric = RadioGroup1Items->checkedButton();
  // Decimals -1 stands for Auto; currency 'A' for Auto or no item; metric is the checked label's
  // first letter ('N', 'A', 'k' or 'M'), 'N' when none is checked.
  m_target->SetDisplaySettings(CheckBox9->isChecked() ? -1 : SpinEdit1->Value(),
                               CheckBox10->isChecked() || sign < 0 ? u'A' : CurrencySigns[size_t(sign)],
                               metric ? metric->text().at(0).unicode() : u'N');

  // The start-up apply from the constructor runs while hidden, so OK stays disabled until a
  // visible change.
  if (isVisible()) OKBtn->setEnabled(true);

  // Every frame is re-evaluated under the new settings before EndUpdate.
  for (int i = 0; i < m_target->FrameCount(); ++i) m_target->FrameByIndex(i)->SyntaxMemo1Change();
  m_target->EndUpdate();
}

// Rectangles follow QRect, with right and bottom inclusive. Example: main frame at x 100..499, y
// 50, dialog 300 x 200, screen 1920 x 1080: 499 + 4 + 300 = 803 <= 1919, so the dialog opens at
// (504, 50).
QPoint TForm2::BesidePosition(const QRect& mainFrame, const QSize& dialogFrame, const QRect& available) {
  const int gap = 4;
  const int w = dialogFrame.width(), h = dialogFrame.height();
  // Top aligned with the main window, slid up when it would leave the screen.
  const int top = qMax(available.top(), qMin(mainFrame.top(), available.bottom() + 1 - h));
  if (mainFrame.right() + gap + w <= available.right()) return {mainFrame.right() + 1 + gap, top};
  // Left side: the dialog's right edge falls gap pixels before the main frame's left edge.
  if (mainFrame.left() - gap - w >= available.left()) return {mainFrame.left() - gap - w, top};
  // Below, or as low as the screen allows when even that does not fit.
  const int left = qMax(available.left(), qMin(mainFrame.left(), available.right() + 1 - w));
  return {left, qMax(available.top(), qMin(mainFrame.bottom() + 1 + gap, available.bottom() + 1 - h))};
}

void TForm2::PlaceBesideMainWindow() {
  QWidget* main = parentWidget();
  // Without a parent there is nothing to place it against; the window system chooses.
  if (!main) return;
  // So that size() is the laid-out size before the frame size is computed from it.
  adjustSize();
  // Before its first showing the dialog knows no frame of its own; the main window's
  // decoration is the best guess for it.
  const QSize decoration = FrameDecoration(this, main);
  const QScreen* screen = main->screen();
  // Without a screen, the main window's own frame stands in as the available area.
  const QRect available = screen ? screen->availableGeometry() : main->frameGeometry();
  m_placedAt = BesidePosition(main->frameGeometry(), size() + decoration, available);
  PlaceFrame(this, m_placedAt);
  // From here hideEvent can compare the position with m_placedAt.
  m_placed = true;
}

void TForm2::ShowOptions() {
  // A visible dialog is only raised; one moved by the user keeps its position.
  const bool place = !isVisible() && !m_userPlaced;
  // A hidden window that was shown before ignores a new frame position: place it once shown.
  const bool shownBefore = testAttribute(Qt::WA_WState_Created);
  if (place && !shownBefore) PlaceBesideMainWindow();
  show();
  if (place && shownBefore) PlaceBesideMainWindow();
  raise();
  activateWindow();
}

void TForm2::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  // A minimised dialog is hidden spontaneously; only a real closing tells where it was left.
  if (!event->spontaneous() && m_placed && pos() != m_placedAt) m_userPlaced = true;
}

// OK only hides: every change was already applied, and the button waits for the next one.
void TForm2::OKBtnClick() {
  hide();
  OKBtn->setEnabled(false);
}

// Hiding undoes nothing; settings already applied stay in effect.
void TForm2::CancelBtnClick() { hide(); }

// Routes Esc and the window's close through CancelBtnClick instead of QDialog's default reject.
void TForm2::reject() { CancelBtnClick(); }
