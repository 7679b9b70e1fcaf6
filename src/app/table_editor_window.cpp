#include "app/table_editor_window.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "app/editor_buttons.h"
#include "app/editor_look.h"
#include "app/main_window.h"
#include "app/utf8_text.h"

namespace t4700::gui {

Session* SessionOf(QWidget* owner) {
  auto* main = qobject_cast<TfMain*>(owner);
  return main != nullptr ? &main->session() : nullptr;
}

TableEditorWindow::TableEditorWindow(QWidget* owner, const Look& look) : QDialog(owner) {
  setObjectName(QString::fromLatin1(look.objectName));
  setWindowTitle(QString::fromUtf8(look.title));
  setFixedSize(look.width, look.height);
  StyleEditorWindow(this);

  pageControl1_ = new QTabWidget(this);
  pageControl1_->setObjectName(QStringLiteral("PageControl1"));
  pageControl1_->setGeometry(0, 0, width(), height() - kEditorButtonBarHeight);
}

EditorScrollBox* TableEditorWindow::AddPage(const PageDesc& desc) {
  auto* sheet = new QWidget;
  sheet->setObjectName(FromUtf8(desc.sheetName));
  auto* layout = new QVBoxLayout(sheet);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* box = new EditorScrollBox(FromUtf8(desc.scrollBoxName), sheet);
  layout->addWidget(box);
  scrollBoxes_.push_back(box);
  focusHolders_.push_back(desc.focusHolderName.empty() ? nullptr : AddFocusHolder(FromUtf8(desc.focusHolderName), box));
  pageControl1_->addTab(sheet, FromUtf8(desc.caption));
  return box;
}

void TableEditorWindow::FinishWindow() {
  AddEditorButtonBar(this);
  // Enter in an edit must not close the window.
  for (QPushButton* button : findChildren<QPushButton*>()) button->setAutoDefault(false);
  connect(pageControl1_, &QTabWidget::currentChanged, this, &TableEditorWindow::PageControl1Change);
  focusHolders_.front()->setFocus();
}

bool TableEditorWindow::ShowModal() { return exec() == QDialog::Accepted; }

void TableEditorWindow::reject() { done(kCloseResult); }

void TableEditorWindow::PageControl1Change(int index) {
  if (index >= 0 && static_cast<std::size_t>(index) < focusHolders_.size() && focusHolders_[index] != nullptr) {
    focusHolders_[index]->setFocus();
  }
}

void TableEditorWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  PageControl1Change(pageControl1_->currentIndex());
}

}  // namespace t4700::gui
