#pragma once
// The core keeps its texts in UTF-8; the windows show them as QString.
#include <QString>
#include <string_view>

namespace t4700::gui {

// Takes the length from the view, so a text need not end in a NUL.
inline QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace t4700::gui
