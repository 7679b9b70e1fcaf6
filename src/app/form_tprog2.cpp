#include "app/form_tprog2.h"

namespace t4700::gui {
namespace {

constexpr TableEditorWindow::Look kLook{"FormTProg2", "Таблица программирования 2", kTProg2WindowClientWidth,
                                        kTProg2WindowClientHeight};

}  // namespace

TFormTProg2::TFormTProg2(QWidget* owner) : TableEditorWindow(owner, kLook), edited_(owner, &Session::TProg2) {
  FormCreate();
}

TFormTProg2::TFormTProg2(QWidget* owner, StructProgrammTable2Type& record, ElementTable& elements)
    : TableEditorWindow(owner, kLook), edited_(record, elements) {
  FormCreate();
}

TFormTProg2::~TFormTProg2() = default;

void TFormTProg2::FormCreate() {
  AddPage(TProg2Catalogue().pages.front());
  widgets_ = std::make_unique<ControlElemWidgets>(scrollBoxes_);
  StructProgrammTable2Type scratch;
  BuildTProg2ControlElems(BuildMode::Create, edited_.elements, scratch, *widgets_);
  scrollBoxes_.front()->FitPageToContent();
  FinishWindow();
}

void TFormTProg2::PutDataToAllControlElem() {
  BuildTProg2ControlElems(BuildMode::Put, edited_.elements, edited_.record, *widgets_);
}

void TFormTProg2::GetDataFromAllControlElem() {
  BuildTProg2ControlElems(BuildMode::Get, edited_.elements, edited_.record, *widgets_);
}

}  // namespace t4700::gui
