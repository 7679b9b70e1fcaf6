#include "app/form_tprog2.h"

#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/editor_buttons.h"
#include "app/editor_look.h"
#include "app/main_window.h"
#include "app/utf8_text.h"
#include "settings/catalogue.h"

namespace t4700::gui {

struct TFormTProg2::OwnRecord {
  StructProgrammTable2Type record;
  ElementTable elements;
};

namespace {

Session* SessionOf(QWidget* owner) {
  auto* main = qobject_cast<TfMain*>(owner);
  return main != nullptr ? &main->session() : nullptr;
}

}  // namespace

TFormTProg2::TFormTProg2(QWidget* owner)
    : TFormTProg2(owner, SessionOf(owner) != nullptr ? nullptr : std::make_unique<OwnRecord>()) {}

TFormTProg2::TFormTProg2(QWidget* owner, std::unique_ptr<OwnRecord> own)
    : QDialog(owner),
      own_(std::move(own)),
      TProg2_(own_ ? own_->record : SessionOf(owner)->TProg2),
      elements_(own_ ? own_->elements : SessionOf(owner)->Elements) {
  FormCreate();
}

TFormTProg2::TFormTProg2(QWidget* owner, StructProgrammTable2Type& record, ElementTable& elements)
    : QDialog(owner), TProg2_(record), elements_(elements) {
  FormCreate();
}

TFormTProg2::~TFormTProg2() = default;

void TFormTProg2::FormCreate() {
  setObjectName(QStringLiteral("FormTProg2"));
  setWindowTitle(QStringLiteral("Таблица программирования 2"));
  setFixedSize(kTProg2WindowClientWidth, kTProg2WindowClientHeight);
  StyleEditorWindow(this);

  auto* pages = new QTabWidget(this);
  pages->setObjectName(QStringLiteral("PageControl1"));
  pages->setGeometry(0, 0, width(), height() - kEditorButtonBarHeight);
  const PageDesc& desc = TProg2Catalogue().pages.front();
  auto* sheet = new QWidget;
  sheet->setObjectName(FromUtf8(desc.sheetName));
  auto* layout = new QVBoxLayout(sheet);
  layout->setContentsMargins(0, 0, 0, 0);
  scrollBox1_ = new EditorScrollBox(FromUtf8(desc.scrollBoxName), sheet);
  layout->addWidget(scrollBox1_);
  edit1_ = AddFocusHolder(FromUtf8(desc.focusHolderName), scrollBox1_);
  pages->addTab(sheet, FromUtf8(desc.caption));

  widgets_ = std::make_unique<ControlElemWidgets>(std::vector<EditorScrollBox*>{scrollBox1_});
  StructProgrammTable2Type scratch;
  BuildTProg2ControlElems(BuildMode::Create, elements_, scratch, *widgets_);
  scrollBox1_->FitPageToContent();

  AddEditorButtonBar(this);
  // Enter in an edit must not close the window.
  for (QPushButton* button : findChildren<QPushButton*>()) button->setAutoDefault(false);
  edit1_->setFocus();
}

void TFormTProg2::PutDataToAllControlElem() { BuildTProg2ControlElems(BuildMode::Put, elements_, TProg2_, *widgets_); }

void TFormTProg2::GetDataFromAllControlElem() {
  BuildTProg2ControlElems(BuildMode::Get, elements_, TProg2_, *widgets_);
}

bool TFormTProg2::ShowModal() { return exec() == QDialog::Accepted; }

void TFormTProg2::reject() { done(kCloseResult); }

void TFormTProg2::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  edit1_->setFocus();
}

}  // namespace t4700::gui
