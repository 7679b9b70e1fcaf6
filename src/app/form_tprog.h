#pragma once
// TFormTProg: the editor of the programming table TProg. Three pages of
// parameters built from the catalogue (with the inputs and outputs grids on
// the second and third), and the page of the ten control-channel blocks.
// The widgets are created once, with the window; put and get move the record
// in and out any number of times.
#include <memory>

#include "app/ctrl_ch_page.h"
#include "app/function_grid.h"
#include "app/table_editor_window.h"

namespace t4700::gui {

class TFormTProg : public TableEditorWindow {
  Q_OBJECT

 public:
  // owner: the main window; the editor edits the TProg of its session and
  // shares its element table. Any other owner gets a record of the window's own.
  explicit TFormTProg(QWidget* owner);
  TFormTProg(QWidget* owner, StructProgrammTableType& record, ElementTable& elements);
  ~TFormTProg() override;

  // TableEditor
  void PutDataToAllControlElem() override;
  void GetDataFromAllControlElem() override;

  // Shows the block chosen in CB_CtrlChTable_Bl_Select and returns its number.
  int ReadBlCtrlChPage();
  // Stores the block page into block b.
  void WriteBlCtrlChPage(int block);
  int CurCtrlChBlock() const { return curCtrlChBlock_; }

  // Components by their form names.
  EditorScrollBox* ScrollBox(int number) const { return scrollBoxes_.at(static_cast<std::size_t>(number - 1)); }
  QLineEdit* FocusHolder(int number) const { return focusHolders_.at(static_cast<std::size_t>(number - 1)); }
  FunctionGrid* StringGrid1() const { return stringGrid1_; }
  FunctionGrid* StringGrid2() const { return stringGrid2_; }
  CtrlChPage& BlockPage() { return *blockPage_; }

 public slots:
  void CB_CtrlChTable_Bl_SelectCloseUp();

 private:
  void FormCreate();

  EditedRecord<StructProgrammTableType> edited_;
  StructProgrammTableType& TProg_ = edited_.record;

  FunctionGrid* stringGrid1_ = nullptr;
  FunctionGrid* stringGrid2_ = nullptr;
  std::unique_ptr<CtrlChPage> blockPage_;
  int curCtrlChBlock_ = 0;
};

}  // namespace t4700::gui
