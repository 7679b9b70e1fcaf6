#include "app/editor_look.h"

#include <QPalette>

namespace t4700::gui {
namespace {

void SetAllGroups(QPalette& palette, QPalette::ColorRole role, const QColor& color) {
  palette.setColor(QPalette::Active, role, color);
  palette.setColor(QPalette::Inactive, role, color);
  palette.setColor(QPalette::Disabled, role, color);
}

// White text on the blue of the pages.
void SetWhiteOnBlue(QPalette& palette) {
  SetAllGroups(palette, QPalette::Window, kEditorBlue);
  SetAllGroups(palette, QPalette::WindowText, kEditorWhite);
  SetAllGroups(palette, QPalette::Base, kEditorBlue);
  SetAllGroups(palette, QPalette::Text, kEditorWhite);
}

}  // namespace

QFont EditorFont() {
  QFont font(QStringLiteral("Tahoma"), 8);
  font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("Liberation Sans Narrow"),
                    QStringLiteral("Arial")});
  font.setStyleHint(QFont::SansSerif);
  return font;
}

void StyleEditorWindow(QWidget* window) {
  window->setFont(EditorFont());
  QPalette palette = window->palette();
  SetAllGroups(palette, QPalette::Window, kEditorNavy);
  SetAllGroups(palette, QPalette::WindowText, kEditorWhite);
  // Tabs are drawn in the button colours: keep their captions white on a dark face.
  SetAllGroups(palette, QPalette::Button, kEditorNavy.lighter(160));
  SetAllGroups(palette, QPalette::ButtonText, kEditorWhite);
  window->setPalette(palette);
  window->setAutoFillBackground(true);
}

void StyleScrollBoxPage(QWidget* page) {
  QPalette palette = page->palette();
  SetWhiteOnBlue(palette);
  page->setPalette(palette);
  page->setAutoFillBackground(true);
}

void StyleValueWidget(QWidget* widget) {
  QPalette palette = widget->palette();
  for (QPalette::ColorRole role : {QPalette::Base, QPalette::Window, QPalette::Button, QPalette::AlternateBase}) {
    SetAllGroups(palette, role, kEditorBlue);
  }
  for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
    SetAllGroups(palette, role, kEditorYellow);
  }
  SetAllGroups(palette, QPalette::Highlight, kEditorNavy);
  SetAllGroups(palette, QPalette::HighlightedText, kEditorYellow);
  // A combo box is drawn as a button, lightened towards its top: start from
  // navy so that its face stays dark behind the yellow text.
  if (widget->inherits("QComboBox")) SetAllGroups(palette, QPalette::Button, kEditorNavy);
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
  QFont font = widget->font();
  font.setBold(true);
  widget->setFont(font);
}

void StyleCaption(QWidget* widget) {
  QPalette palette = widget->palette();
  SetWhiteOnBlue(palette);
  SetAllGroups(palette, QPalette::Button, kEditorBlue);
  SetAllGroups(palette, QPalette::ButtonText, kEditorWhite);
  widget->setPalette(palette);
}

}  // namespace t4700::gui

namespace t4700::gui {

void StyleCheckBox(QWidget* box) {
  StyleCaption(box);
  QPalette palette = box->palette();
  // The box is drawn in the base colour and its outline from the window colour.
  SetAllGroups(palette, QPalette::Base, kEditorWhite);
  SetAllGroups(palette, QPalette::Text, kEditorNavy);
  SetAllGroups(palette, QPalette::Window, kEditorWhite);
  box->setPalette(palette);
  box->setAutoFillBackground(false);  // the blue page shows through
}

void StyleCheckList(QWidget* list) {
  StyleCaption(list);
  QPalette palette = list->palette();
  SetAllGroups(palette, QPalette::Window, kEditorWhite);
  list->setPalette(palette);
  list->setAutoFillBackground(true);
}

}  // namespace t4700::gui
