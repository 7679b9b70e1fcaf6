#pragma once
// What the two table editors share: a fixed-size dialog whose catalogue pages
// stand as tabs of PageControl1 above the "Сохранить"/"Закрыть" bar, each
// page with its scroll box and the edit that keeps the focus while it shows;
// and the record the editor edits, its main window's or one of its own.
#include <QDialog>
#include <QLineEdit>
#include <QTabWidget>
#include <memory>
#include <vector>

#include "app/control_elem_widgets.h"
#include "app/editor_scroll_box.h"
#include "ops/session.h"
#include "settings/builder.h"
#include "settings/catalogue.h"

namespace t4700::gui {

// The session of the main window owner; nullptr for any other owner.
Session* SessionOf(QWidget* owner);

// The record an editor edits and the element table it shares: the session's
// when its owner is the main window, else a pair of its own.
template <typename Record>
class EditedRecord {
  struct Own {
    Record record;
    ElementTable elements;
  };
  std::unique_ptr<Own> own_;  // first: the references below may refer into it

 public:
  EditedRecord(QWidget* owner, Record Session::*sessionRecord)
      : own_(SessionOf(owner) != nullptr ? nullptr : std::make_unique<Own>()),
        record(own_ ? own_->record : SessionOf(owner)->*sessionRecord),
        elements(own_ ? own_->elements : SessionOf(owner)->Elements) {}
  EditedRecord(Record& edited, ElementTable& table) : record(edited), elements(table) {}

  Record& record;
  ElementTable& elements;
};

class TableEditorWindow : public QDialog, public TableEditor {
  Q_OBJECT

 public:
  // Modal results: "Сохранить" is Accepted (1); "Закрыть", Escape and the
  // close box give 2.
  static constexpr int kCloseResult = 2;

  // What sets the two windows apart before their pages.
  struct Look {
    const char* objectName;
    const char* title;  // UTF-8
    int width;          // the client area
    int height;
  };

  bool ShowModal() override;
  void reject() override;

  QTabWidget* PageControl1() const { return pageControl1_; }
  // The widget of catalogue element `number`.
  QWidget* ControlElem(std::uint16_t number) const { return widgets_->Widget(number); }
  const ControlElemWidgets& Widgets() const { return *widgets_; }

 public slots:
  // The page shown gives the focus to its focus holder.
  void PageControl1Change(int index);

 protected:
  TableEditorWindow(QWidget* owner, const Look& look);

  // Adds the tab of a catalogue page and returns its scroll box.
  EditorScrollBox* AddPage(const PageDesc& desc);
  // Once the pages hold their widgets: the button bar, and the first page's
  // focus holder takes the focus.
  void FinishWindow();
  void showEvent(QShowEvent* event) override;

  std::vector<EditorScrollBox*> scrollBoxes_;  // one a page
  std::vector<QLineEdit*> focusHolders_;       // one a page; nullptr where the page has none
  std::unique_ptr<ControlElemWidgets> widgets_;

 private:
  QTabWidget* pageControl1_ = nullptr;
};

}  // namespace t4700::gui
