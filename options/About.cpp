#include "options/About.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "options/Version.h"
#include "platform/WindowRules.h"

TAboutBox::TAboutBox(QWidget* owner) : QDialog(owner) {
  setWindowTitle(QStringLiteral("About"));
  setObjectName(QStringLiteral("AboutBox"));

  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setFixedSize(48, 48);
  Image1->setAlignment(Qt::AlignCenter);

  Label1 = new QLabel(QStringLiteral("Ventrel"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  QFont bold = Label1->font();
  bold.setBold(true);
  Label1->setFont(bold);

  Label2 = new QLabel(this);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* Bevel1 = new QFrame(this);
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  Bevel1->setFrameShape(QFrame::HLine);
  Bevel1->setFrameShadow(QFrame::Sunken);

  OKButton = new QPushButton(QStringLiteral("OK"), this);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setDefault(true);
  // Esc reaches QDialog::reject(), which closes the box like this button does.
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  texts->addWidget(Label1);
  texts->addWidget(Label2);
  texts->addStretch();

  auto* top = new QHBoxLayout;
  top->setSpacing(16);
  top->addWidget(Image1, 0, Qt::AlignTop);
  top->addLayout(texts, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKButton);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addSpacing(8);
  layout->addWidget(Bevel1);
  layout->addLayout(buttons);
  layout->addStrut(fontMetrics().averageCharWidth() * 36);  // room for the title bar
  layout->setSizeConstraint(QLayout::SetFixedSize);

  FormCreate();
  if (owner) CentreOver(owner->window());
}

void TAboutBox::CentreOver(const QWidget* Owner) {
  // The dialog's own centring takes the owner's title bar for its own and stands too high.
  // Frame over frame, with the owner's decoration as the guess for a box not shown yet.
  adjustSize();
  const QScreen* Screen = Owner->screen();
  move(::CentreOver(Owner->frameGeometry(), size() + FrameDecoration(this, Owner),
                    Screen ? Screen->availableGeometry() : QRect()));
}

void TAboutBox::FormCreate() {
  TFileVersion version;
  ReadFileVersion(version);
  Label2->setText(FileVersionToStr(version));
  // Read with the box's title when it opens; the labels alone are not.
  setAccessibleDescription(Label1->text() + QLatin1Char(' ') + Label2->text());
  // The icon is drawn at 48 px even from a small source; pixmap() honours the screen scale.
  Image1->setPixmap(QIcon(QStringLiteral(":/icons/MAINICON.svg")).pixmap(48, 48));
}
