#pragma once
// The table editors over a record and an element table of the test's own,
// and their element widgets by type.
#include <QtGlobal>
#include <cstdint>

#include "app/table_editor_window.h"

namespace t4700::gui::test {

template <typename Form, typename Record>
struct OwnEditor {
  Record record;
  ElementTable elements;
  Form form{nullptr, record, elements};
};

// The widget of element `number`; the test stops when it is of another type.
template <typename T>
T* Element(const TableEditorWindow& form, std::uint16_t number) {
  auto* widget = qobject_cast<T*>(form.ControlElem(number));
  if (widget == nullptr) qFatal("element %d has no widget of the expected type", number);
  return widget;
}

}  // namespace t4700::gui::test
