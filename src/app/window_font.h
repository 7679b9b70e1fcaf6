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

inline QFont LogFont() {
  QFont font(QStringLiteral("Courier New"), 8);
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  if (HasEvenAdvances(font)) return font;
  // Without Courier New the family it resolves to may be proportional, the
  // style hint notwithstanding; the system's fixed font keeps the columns.
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  fixed.setPointSize(8);
  return fixed;
}

}  // namespace t4700::gui
