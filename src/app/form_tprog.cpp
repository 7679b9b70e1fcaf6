#include "app/form_tprog.h"

namespace t4700::gui {
namespace {

constexpr TableEditorWindow::Look kLook{"FormTProg", "Таблица программирования", kTProgWindowClientWidth,
                                        kTProgWindowClientHeight};

}  // namespace

TFormTProg::TFormTProg(QWidget* owner) : TableEditorWindow(owner, kLook), edited_(owner, &Session::TProg) {
  FormCreate();
}

TFormTProg::TFormTProg(QWidget* owner, StructProgrammTableType& record, ElementTable& elements)
    : TableEditorWindow(owner, kLook), edited_(record, elements) {
  FormCreate();
}

TFormTProg::~TFormTProg() = default;

void TFormTProg::FormCreate() {
  for (const PageDesc& desc : TProgCatalogue().pages) AddPage(desc);
  stringGrid1_ = new FunctionGrid(InputsGrid(), scrollBoxes_[1]->Page());
  stringGrid2_ = new FunctionGrid(OutputsGrid(), scrollBoxes_[2]->Page());
  blockPage_ = std::make_unique<CtrlChPage>(scrollBoxes_[3]->Page());
  widgets_ = std::make_unique<ControlElemWidgets>(scrollBoxes_, stringGrid1_, stringGrid2_);
  // The create walk runs on a scratch record: it normalises flag bytes.
  StructProgrammTableType scratch;
  BuildTProgControlElems(BuildMode::Create, edited_.elements, scratch, *widgets_);
  for (EditorScrollBox* box : scrollBoxes_) box->FitPageToContent();
  // The block page fits the window as it is: no margin to scroll to.
  scrollBoxes_[3]->FitPageToContent(0);
  // The block page does not scroll; its unfocused controls ignore the wheel too.
  for (QWidget* control : blockPage_->ValueControls()) scrollBoxes_[3]->LeaveWheelToBox(control);

  FinishWindow();
  connect(blockPage_->CB_CtrlChTable_Bl_Select, &QComboBox::activated, this,
          &TFormTProg::CB_CtrlChTable_Bl_SelectCloseUp);
}

void TFormTProg::PutDataToAllControlElem() {
  BuildTProgControlElems(BuildMode::Put, edited_.elements, TProg_, *widgets_);
  blockPage_->CB_CtrlChTable_Bl_Select->setCurrentIndex(0);
  curCtrlChBlock_ = ReadBlCtrlChPage();
  stringGrid1_->Fill(TProg_);
  stringGrid2_->Fill(TProg_);
}

void TFormTProg::GetDataFromAllControlElem() {
  BuildTProgControlElems(BuildMode::Get, edited_.elements, TProg_, *widgets_);
  WriteBlCtrlChPage(curCtrlChBlock_);
  stringGrid1_->Read(TProg_);
  stringGrid2_->Read(TProg_);
}

int TFormTProg::ReadBlCtrlChPage() {
  const int block = blockPage_->CB_CtrlChTable_Bl_Select->currentIndex();
  blockPage_->Show(block, t4700::ReadBlCtrlChPage(TProg_, block));
  return block;
}

void TFormTProg::WriteBlCtrlChPage(int block) { t4700::WriteBlCtrlChPage(TProg_, block, blockPage_->Values()); }

void TFormTProg::CB_CtrlChTable_Bl_SelectCloseUp() {
  WriteBlCtrlChPage(curCtrlChBlock_);
  curCtrlChBlock_ = ReadBlCtrlChPage();
}

}  // namespace t4700::gui
