/*
 * Derives display colours from a palette using WCAG relative luminance and contrast ratio. On a
 * light palette designed colours are kept; on a dark one, where Base is darker than Text, they are
 * shifted in lightness or mixed toward the text colour in small steps until they reach a contrast
 * target against each background they are drawn on. Several colours build on others: the Calc
 * backgrounds feed the contrast checks, and ResultTextColor starts from ButtonShadowColor.
 */
#include "platform/PaletteColors.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

constexpr double TextContrast = 4.5;  // WCAG AA for text
constexpr double MarkContrast = 3.0;  // WCAG AA for graphics and large text
constexpr double HighlightStep = 0.08;

// Converts a gamma-encoded sRGB channel in 0..1 to linear light.
double channel(double C) { return C <= 0.04045 ? C / 12.92 : std::pow((C + 0.055) / 1.055, 2.4); }

double luminance(const QColor& C) {
  return 0.2126 * channel(C.redF()) + 0.7152 * channel(C.greenF()) + 0.0722 * channel(C.blueF());
}

QColor mix(const QColor& A, const QColor& B, double T) {
  return QColor::fromRgbF(float(A.redF() + (B.redF() - A.redF()) * T),
                          float(A.greenF() + (B.greenF() - A.greenF()) * T),
                          float(A.blueF() + (B.blueF() - A.blueF()) * T));
}

QColor base(const QPalette& P) { return P.color(QPalette::Active, QPalette::Base); }
QColor text(const QPalette& P) { return P.color(QPalette::Active, QPalette::Text); }

double worstContrast(const QColor& C, std::initializer_list<QColor> Backgrounds) {
  // 21 is the highest ratio possible (white on black), so any real ratio lowers it.
  double Worst = 21;
  for (const QColor& B : Backgrounds) Worst = std::min(Worst, ContrastRatio(C, B));
  return Worst;
}

// The designed colour's hue, made lighter (or darker) step by step until it reaches Wanted
// against every background.
QColor shiftToContrast(const QColor& Designed, double Wanted, std::initializer_list<QColor> Backgrounds,
                       bool Lighter) {
  const float Hue = Designed.hslHueF();
  const float Saturation = Designed.hslSaturationF();
  const float Step = Lighter ? 0.01f : -0.01f;
  for (float L = Designed.lightnessF(); L <= 1.0f && L >= 0.0f; L += Step) {
    // Qt gives a hue of -1 for greys, which is replaced by 0.
    const QColor C = QColor::fromHslF(Hue < 0 ? 0 : Hue, Saturation, L);
    if (worstContrast(C, Backgrounds) >= Wanted) return C;
  }
  // When no lightness up to 1 (or down to 0) is enough, the extreme itself is returned.
  return Lighter ? Qt::white : Qt::black;
}

// From Start toward the palette's text colour until Wanted is reached on every Calc background.
QColor towardTextToContrast(const QColor& Start, double Wanted, const QPalette& P) {
  // T runs 0 to 0.98 in steps of 0.02, so the text colour itself comes only from the fallback
  // after the loop.
  for (double T = 0; T < 1.0; T += 0.02) {
    const QColor C = mix(Start, text(P), T);
    if (worstContrast(C, {base(P), ActiveCalcColor(P), CommentModeCalcColor(P)}) >= Wanted) return C;
  }
  return text(P);
}

}  // namespace

double ContrastRatio(const QColor& A, const QColor& B) {
  const double La = luminance(A), Lb = luminance(B);
  // White on black gives (1 + 0.05) / (0 + 0.05) = 21; equal colours give 1.
  return (std::max(La, Lb) + 0.05) / (std::min(La, Lb) + 0.05);
}

bool IsDarkPalette(const QPalette& P) { return luminance(base(P)) < luminance(text(P)); }

QColor ActiveCalcColor(const QPalette& P) {
  if (!IsDarkPalette(P)) return QColor(247, 247, 247);
  // On a dark palette the active Calc is 8 % of the way from Base toward Text.
  return mix(base(P), text(P), HighlightStep);
}

QColor CommentModeCalcColor(const QPalette& P) {
  const QColor Designed(250, 255, 230);
  if (!IsDarkPalette(P)) return Designed;
  // As far from Base as the plain highlight, tinted like the light one.
  return QColor::fromHslF(Designed.hslHueF(), 0.35f, ActiveCalcColor(P).lightnessF());
}

QColor CommentTextColor(const QPalette& P) {
  const QColor Navy(0, 0, 128);
  if (!IsDarkPalette(P)) return Navy;
  return shiftToContrast(Navy, TextContrast, {base(P), ActiveCalcColor(P), CommentModeCalcColor(P)}, true);
}

QColor ButtonShadowColor(const QPalette& P) {
  const QColor Start =
      IsDarkPalette(P) ? mix(base(P), text(P), 0.2) : P.color(QPalette::Active, QPalette::Dark);
  return towardTextToContrast(Start, MarkContrast, P);
}

QColor ResultTextColor(const QPalette& P) {
  // Starts from the shadow colour, which already reaches 3:1, and moves on toward the text colour
  // until 4.5:1.
  return towardTextToContrast(ButtonShadowColor(P), TextContrast, P);
}

QColor HintTextColor(const QPalette& P) { return ResultTextColor(P); }

QColor ActiveBarColor(const QPalette& P) {
  const QColor Highlight = P.color(QPalette::Active, QPalette::Highlight);
  // The palette highlight is kept only when it reaches 3:1 against all three backgrounds;
  // otherwise the text colour is used.
  if (worstContrast(Highlight, {base(P), ActiveCalcColor(P), CommentModeCalcColor(P)}) >= MarkContrast)
    return Highlight;
  return text(P);
}

QColor ErrorTextColor(const QPalette& P) {
  const QColor Window = P.color(QPalette::Active, QPalette::Window);
  // Darkness is judged on Window and WindowText rather than Base and Text, as error text is drawn
  // on the window; red is made lighter on a dark window and darker on a light one.
  const bool Dark = luminance(Window) < luminance(P.color(QPalette::Active, QPalette::WindowText));
  return shiftToContrast(QColor(Qt::red), TextContrast, {Window}, Dark);
}

QColor KeypadCaptionColor(const QColor& Designed, const QPalette& P) {
  if (!IsDarkPalette(P)) return Designed;
  return shiftToContrast(
      Designed, TextContrast,
      {P.color(QPalette::Active, QPalette::Button),
       P.color(QPalette::Active, QPalette::Button).lighter(150),  // styles shade and light buttons
       P.color(QPalette::Active, QPalette::Window)},
      true);
}

QColor KeypadFaceColor(const QPalette& P) {
  const QColor Button = P.color(QPalette::Active, QPalette::Button);
  if (IsDarkPalette(P)) return Button;
  const QColor Captions[] = {QColor(0, 128, 0), QColor(0, 0, 128), QColor(128, 0, 0),
                             P.color(QPalette::Active, QPalette::ButtonText)};
  // Styles shade a resting face down to about 4 % darker than the colour they are given.
  auto worstOn = [&Captions](const QColor& Face) {
    double Worst = 21;
    for (const QColor& C : Captions)
      Worst = std::min({Worst, ContrastRatio(C, Face), ContrastRatio(C, Face.darker(104))});
    return Worst;
  };
  for (double T = 0; T < 1.0; T += 0.02) {
    // The face is lightened from the button colour toward white until every caption reaches 4.5:1.
    const QColor Face = mix(Button, Qt::white, T);
    if (worstOn(Face) >= TextContrast) return Face;
  }
  return Qt::white;
}
