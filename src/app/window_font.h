#pragma once
// The fonts of the windows: Tahoma 8 pt, and Courier New 8 pt for the log;
// where they are missing the nearest sans-serif and fixed-pitch fonts stand in.
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>

namespace t4700::gui {

inline QFont WindowFont() {
  QFont font(QStringLiteral("Tahoma"), 8);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

// Equal advances of a narrow and a wide letter: what the log's columns need.
inline bool HasEvenAdvances(const QFont& font) {
  const QFontMetrics metrics(font);
  return metrics.horizontalAdvance(QLatin1Char('i')) == metrics.horizontalAdvance(QLatin1Char('W'));
}

// The font itself when it keeps columns, else the system's fixed font in its
// size: a missing family may resolve to a proportional one, the style hint
// notwithstanding.
inline QFont FixedPitchOr(const QFont& wanted) {
  if (HasEvenAdvances(wanted)) return wanted;
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  fixed.setPointSizeF(wanted.pointSizeF());
  return fixed;
}

inline QFont LogFont() {
  QFont font(QStringLiteral("Courier New"), 8);
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  return FixedPitchOr(font);
}

}  // namespace t4700::gui
