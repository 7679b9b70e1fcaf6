#pragma once
// TFormTProg2: the editor of table 2 (service reminders), one page built from
// the table-2 catalogue. The widgets are created once, with the window.
#include "app/table_editor_window.h"

namespace t4700::gui {

class TFormTProg2 : public TableEditorWindow {
  Q_OBJECT

 public:
  // owner: the main window; the editor edits the TProg2 of its session and
  // shares its element table. Any other owner gets a record of the window's own.
  explicit TFormTProg2(QWidget* owner);
  TFormTProg2(QWidget* owner, StructProgrammTable2Type& record, ElementTable& elements);
  ~TFormTProg2() override;

  // TableEditor
  void PutDataToAllControlElem() override;
  void GetDataFromAllControlElem() override;

  EditorScrollBox* ScrollBox1() const { return scrollBoxes_.front(); }
  QLineEdit* Edit1() const { return focusHolders_.front(); }

 private:
  void FormCreate();

  EditedRecord<StructProgrammTable2Type> edited_;
};

}  // namespace t4700::gui
