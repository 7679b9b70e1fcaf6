#include "app/form_tprog.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "app/editor_buttons.h"
#include "app/editor_look.h"
#include "app/main_window.h"
#include "app/utf8_text.h"
#include "settings/catalogue.h"

namespace t4700::gui {

struct TFormTProg::OwnRecord {
  StructProgrammTableType record;
  ElementTable elements;
};

namespace {

Session* SessionOf(QWidget* owner) {
  auto* main = qobject_cast<TfMain*>(owner);
  return main != nullptr ? &main->session() : nullptr;
}

}  // namespace

TFormTProg::TFormTProg(QWidget* owner)
    : TFormTProg(owner, SessionOf(owner) != nullptr ? nullptr : std::make_unique<OwnRecord>()) {}

TFormTProg::TFormTProg(QWidget* owner, std::unique_ptr<OwnRecord> own)
    : QDialog(owner),
      own_(std::move(own)),
      TProg_(own_ ? own_->record : SessionOf(owner)->TProg),
      elements_(own_ ? own_->elements : SessionOf(owner)->Elements) {
  FormCreate();
}

TFormTProg::TFormTProg(QWidget* owner, StructProgrammTableType& record, ElementTable& elements)
    : QDialog(owner), TProg_(record), elements_(elements) {
  FormCreate();
}

TFormTProg::~TFormTProg() = default;

void TFormTProg::FormCreate() {
  setObjectName(QStringLiteral("FormTProg"));
  setWindowTitle(QStringLiteral("Таблица программирования"));
  setFixedSize(kTProgWindowClientWidth, kTProgWindowClientHeight);
  StyleEditorWindow(this);

  pageControl1_ = new QTabWidget(this);
  pageControl1_->setObjectName(QStringLiteral("PageControl1"));
  pageControl1_->setGeometry(0, 0, width(), height() - kEditorButtonBarHeight);
  const Catalogue& catalogue = TProgCatalogue();
  for (std::size_t i = 0; i < catalogue.pages.size() && i < scrollBoxes_.size(); ++i) {
    const PageDesc& desc = catalogue.pages[i];
    auto* sheet = new QWidget;
    sheet->setObjectName(FromUtf8(desc.sheetName));
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    scrollBoxes_[i] = new EditorScrollBox(FromUtf8(desc.scrollBoxName), sheet);
    layout->addWidget(scrollBoxes_[i]);
    if (!desc.focusHolderName.empty() && i < focusHolders_.size()) {
      focusHolders_[i] = AddFocusHolder(FromUtf8(desc.focusHolderName), scrollBoxes_[i]);
    }
    pageControl1_->addTab(sheet, FromUtf8(desc.caption));
  }

  stringGrid1_ = new FunctionGrid(InputsGrid(), scrollBoxes_[1]->Page());
  stringGrid2_ = new FunctionGrid(OutputsGrid(), scrollBoxes_[2]->Page());
  blockPage_ = std::make_unique<CtrlChPage>(scrollBoxes_[3]->Page());
  widgets_ = std::make_unique<ControlElemWidgets>(
      std::vector<EditorScrollBox*>(scrollBoxes_.begin(), scrollBoxes_.end()), stringGrid1_, stringGrid2_);
  // The create walk runs on a scratch record: it normalises flag bytes.
  StructProgrammTableType scratch;
  BuildTProgControlElems(BuildMode::Create, elements_, scratch, *widgets_);
  for (EditorScrollBox* box : scrollBoxes_) box->FitPageToContent();
  // The block page fits the window as it is: no margin to scroll to.
  scrollBoxes_[3]->FitPageToContent(0);

  AddEditorButtonBar(this);
  // Enter in an edit must not close the window.
  for (QPushButton* button : findChildren<QPushButton*>()) button->setAutoDefault(false);

  // The block page does not scroll; its unfocused controls ignore the wheel too.
  for (QWidget* control : blockPage_->ValueControls()) scrollBoxes_[3]->LeaveWheelToBox(control);

  connect(pageControl1_, &QTabWidget::currentChanged, this, &TFormTProg::PageControl1Change);
  connect(blockPage_->CB_CtrlChTable_Bl_Select, &QComboBox::activated, this,
          &TFormTProg::CB_CtrlChTable_Bl_SelectCloseUp);
  focusHolders_[0]->setFocus();
}

void TFormTProg::PutDataToAllControlElem() {
  BuildTProgControlElems(BuildMode::Put, elements_, TProg_, *widgets_);
  blockPage_->CB_CtrlChTable_Bl_Select->setCurrentIndex(0);
  curCtrlChBlock_ = ReadBlCtrlChPage();
  stringGrid1_->Fill(TProg_);
  stringGrid2_->Fill(TProg_);
}

void TFormTProg::GetDataFromAllControlElem() {
  BuildTProgControlElems(BuildMode::Get, elements_, TProg_, *widgets_);
  WriteBlCtrlChPage(curCtrlChBlock_);
  stringGrid1_->Read(TProg_);
  stringGrid2_->Read(TProg_);
}

bool TFormTProg::ShowModal() { return exec() == QDialog::Accepted; }

void TFormTProg::reject() { done(kCloseResult); }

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

void TFormTProg::PageControl1Change(int index) {
  if (index >= 0 && static_cast<std::size_t>(index) < focusHolders_.size() && focusHolders_[index] != nullptr) {
    focusHolders_[index]->setFocus();
  }
}

void TFormTProg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  PageControl1Change(pageControl1_->currentIndex());
}

}  // namespace t4700::gui
