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
// The grey of the sum marks, the result, the placeholder text and the separator dots: the
// palette's Dark role, or a grey between Base and Text.
QColor ButtonShadowColor(const QPalette& P = QGuiApplication::palette());
// A keypad caption designed as Designed (green, navy, maroon) on the palette's buttons.
QColor KeypadCaptionColor(const QColor& Designed, const QPalette& P = QGuiApplication::palette());
