#include "platform/PaletteColors.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

constexpr double TextContrast = 4.5;  // WCAG AA for text
constexpr double MarkContrast = 3.0;  // the light palette gives its grey marks about 2.5
constexpr double HighlightStep = 0.08;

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
  double Worst = 21;
  for (const QColor& B : Backgrounds) Worst = std::min(Worst, ContrastRatio(C, B));
  return Worst;
}

// The designed colour's hue, made lighter step by step until it reaches Wanted against every
// background (dark palettes only, so lighter is always the way to go).
QColor lightenToContrast(const QColor& Designed, double Wanted, std::initializer_list<QColor> Backgrounds) {
  const float Hue = Designed.hslHueF();
  const float Saturation = Designed.hslSaturationF();
  for (float L = Designed.lightnessF(); L < 1.0f; L += 0.01f) {
    const QColor C = QColor::fromHslF(Hue < 0 ? 0 : Hue, Saturation, L);
    if (worstContrast(C, Backgrounds) >= Wanted) return C;
  }
  return Qt::white;
}

}  // namespace

double ContrastRatio(const QColor& A, const QColor& B) {
  const double La = luminance(A), Lb = luminance(B);
  return (std::max(La, Lb) + 0.05) / (std::min(La, Lb) + 0.05);
}

bool IsDarkPalette(const QPalette& P) { return luminance(base(P)) < luminance(text(P)); }

QColor ActiveCalcColor(const QPalette& P) {
  if (!IsDarkPalette(P)) return QColor(247, 247, 247);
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
  return lightenToContrast(Navy, TextContrast, {base(P), ActiveCalcColor(P), CommentModeCalcColor(P)});
}

QColor ButtonShadowColor(const QPalette& P) {
  if (!IsDarkPalette(P)) return P.color(QPalette::Active, QPalette::Dark);
  for (double T = 0.2; T < 1.0; T += 0.02) {
    const QColor C = mix(base(P), text(P), T);
    if (worstContrast(C, {base(P), ActiveCalcColor(P), CommentModeCalcColor(P)}) >= MarkContrast) return C;
  }
  return text(P);
}

QColor KeypadCaptionColor(const QColor& Designed, const QPalette& P) {
  if (!IsDarkPalette(P)) return Designed;
  return lightenToContrast(Designed, TextContrast,
                           {P.color(QPalette::Active, QPalette::Button),
                            P.color(QPalette::Active, QPalette::Button).lighter(150),  // styles shade and light buttons
                            P.color(QPalette::Active, QPalette::Window)});
}
