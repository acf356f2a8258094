// The program's few fixed colours, derived from the palette in force. Under a light palette
// (Base lighter than Text) they are the designed colours; under a dark one each keeps its
// hue and is moved far enough from its background to stay readable.
#pragma once

#include <QColor>
#include <QGuiApplication>
#include <QPalette>

// WCAG contrast ratio of two opaque colours, 1 to 21.
double ContrastRatio(const QColor& A, const QColor& B);
bool IsDarkPalette(const QPalette& P = QGuiApplication::palette());

// Background of the active Calc: light grey, or a small step from Base toward Text.
QColor ActiveCalcColor(const QPalette& P = QGuiApplication::palette());
// Background of the active Calc in Comment Mode: pale yellow, or the same hue near Base.
QColor CommentModeCalcColor(const QPalette& P = QGuiApplication::palette());
// Comment text: navy, or a light blue readable on every Calc background.
QColor CommentTextColor(const QPalette& P = QGuiApplication::palette());
// The grey of the sum marks, "=" and the separator dots: the palette's
// Dark role, or a grey between Base and Text, moved toward Text until it stands out at 3:1
// on every Calc background.
QColor ButtonShadowColor(const QPalette& P = QGuiApplication::palette());
// The result after "=": text, so 4.5:1 on every Calc background, yet a grey that stays
// secondary to what the user typed.
QColor ResultTextColor(const QPalette& P = QGuiApplication::palette());
// The hint in an empty Calc ("Drop a line here"): text too, so the same 4.5:1 grey.
QColor HintTextColor(const QPalette& P = QGuiApplication::palette());
// The bar beside the active Calc: the palette's highlight, or its text colour where the
// highlight does not stand out at 3:1 on the Calc backgrounds.
QColor ActiveBarColor(const QPalette& P = QGuiApplication::palette());
// An error message on the window colour: red, darkened (lightened on a dark palette) to 4.5:1.
QColor ErrorTextColor(const QPalette& P = QGuiApplication::palette());
// A keypad caption designed as Designed (green, navy, maroon) on the palette's buttons.
QColor KeypadCaptionColor(const QColor& Designed, const QPalette& P = QGuiApplication::palette());
// The keypad's button face. Under a light palette the designed captions keep their colours,
// and the face is lightened until each of them stands at 4.5:1 on it; under a dark palette
// the captions move instead and the face is the palette's.
QColor KeypadFaceColor(const QPalette& P = QGuiApplication::palette());
