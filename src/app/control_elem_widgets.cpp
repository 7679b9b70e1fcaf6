#include "app/control_elem_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QSpinBox>
#include <algorithm>
#include <limits>

#include "app/editor_look.h"
#include "app/utf8_text.h"

namespace t4700::gui {
namespace {

constexpr int kCheckListItemHeight = 13;
constexpr int kPageRightReserve = 24;  // the scroll bar and frame at the right of a page

// Qt's masks for the masked-edit kinds. The hex byte admits hexadecimal
// digits, so every byte value shows and reads back as it is.
QString InputMaskOf(CtrlElemKind kind) {
  switch (kind) {
    case CtrlElemTime: return QStringLiteral("00:00;_");
    case CtrlElemCode4: return QStringLiteral("0000;_");
    case CtrlElemHexByte: return QStringLiteral(">hh;_");
    default: return {};
  }
}

// A masked edit. Its value is the typed positions without the mask's fixed
// characters (a time reads "0730", not "07:30"); an empty position reads as a
// blank. Until the user edits it, it keeps the value it was given, even where
// the mask cannot show all of it.
class MaskedEdit : public QLineEdit {
 public:
  MaskedEdit(CtrlElemKind kind, QWidget* parent) : QLineEdit(parent), kind_(kind) { setInputMask(InputMaskOf(kind)); }

  void ShowText(const std::string& text) {
    shown_ = text;
    setText(FromUtf8(text));
  }

  std::string Text() const {
    if (!isModified()) return shown_;
    QString typed = displayText();
    if (kind_ == CtrlElemTime) typed.remove(QLatin1Char(':'));
    typed.replace(QLatin1Char('_'), QLatin1Char(' '));
    return typed.toStdString();
  }

 private:
  CtrlElemKind kind_;
  std::string shown_;
};

// A spin edit with the element's range; minimum == maximum means no range.
// A text that is not a number reads as the minimum.
class ElementSpinBox : public QSpinBox {
 public:
  ElementSpinBox(const CreationParams& params, QWidget* parent) : QSpinBox(parent), params_(params) {
    if (params.minimum == params.maximum) {
      setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    } else {
      setRange(params.minimum, params.maximum);
    }
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
  }

  // The value then changes by the buttons and arrow keys only.
  void DisableTyping() { lineEdit()->setReadOnly(true); }

  void ShowNumber(std::int64_t number) {
    setValue(static_cast<int>(std::clamp<std::int64_t>(number, minimum(), maximum())));
  }

 protected:
  void fixup(QString& input) const override {
    input = QString::number(SpinValueFromText(input.toStdString(), params_));
  }

 private:
  CreationParams params_;
};

QWidget* CreateWidget(CtrlElemKind kind, const CreationParams& params, QWidget* page) {
  switch (kind) {
    case CtrlElemPhone:
    case CtrlElemText: {
      auto* edit = new QLineEdit(page);
      if (kind == CtrlElemText) edit->setMaxLength(params.maxLength);
      edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      edit->setFrame(false);
      StyleValueWidget(edit);
      return edit;
    }
    case CtrlElemTime:
    case CtrlElemCode4:
    case CtrlElemHexByte: {
      auto* edit = new MaskedEdit(kind, page);
      edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      edit->setFrame(false);
      StyleValueWidget(edit);
      return edit;
    }
    case CtrlElemSpinByte:
    case CtrlElemSpinWord:
    case CtrlElemSpinDword: {
      auto* spin = new ElementSpinBox(params, page);
      // A byte spin edit changes by its buttons and arrow keys only.
      if (kind == CtrlElemSpinByte) spin->DisableTyping();
      StyleValueWidget(spin);
      return spin;
    }
    case CtrlElemCheck: {
      auto* box = new QCheckBox(FromUtf8(params.caption), page);
      StyleCheckBox(box);
      return box;
    }
    case CtrlElemCheckList: {
      auto* list = new QListWidget(page);
      list->setFrameShape(QFrame::NoFrame);
      list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      list->setUniformItemSizes(true);
      for (std::string_view text : params.items) {
        auto* item = new QListWidgetItem(FromUtf8(text), list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setSizeHint(QSize(0, kCheckListItemHeight));
      }
      StyleCheckList(list);
      return list;
    }
    case CtrlElemCombo: {
      auto* combo = new QComboBox(page);
      for (std::string_view text : params.items) combo->addItem(FromUtf8(text));
      combo->setCurrentIndex(-1);
      StyleValueWidget(combo);
      return combo;
    }
    case CtrlElemNone: break;
  }
  return nullptr;
}

// A check box carries its caption. Where the system's font is wider than the
// one the widths were made for, the box grows rather than cut the caption, and
// a caption that would run past the page's visible width takes a smaller font.
int CheckBoxWidth(QWidget* box, const Rect& rect) {
  const int visible = kTProgWindowClientWidth - kPageRightReserve - rect.left;
  if (box->sizeHint().width() > visible) {
    QFont smaller = box->font();
    smaller.setPointSizeF(smaller.pointSizeF() - 1);
    box->setFont(smaller);
  }
  return std::max(rect.width, std::min(box->sizeHint().width(), visible));
}

}  // namespace

QString ControlElemName(std::uint16_t number) { return QStringLiteral("ControlElem%1").arg(number); }

ControlElemWidgets::ControlElemWidgets(std::vector<EditorScrollBox*> boxes, QWidget* inputsGrid, QWidget* outputsGrid)
    : boxes_(std::move(boxes)), inputsGrid_(inputsGrid), outputsGrid_(outputsGrid) {}

void ControlElemWidgets::CreateControlElem(const ElementCreation& creation) {
  EditorScrollBox* box = boxes_.at(static_cast<std::size_t>(creation.page));
  const CtrlElemKind kind = creation.desc->kind;
  QWidget* widget = CreateWidget(kind, creation.params, box->Page());
  if (widget == nullptr) return;
  widget->setObjectName(ControlElemName(creation.number));
  const Rect& rect = creation.placement.widget;
  int width = rect.width;
  if (kind == CtrlElemCheck) width = CheckBoxWidth(widget, rect);
  widget->setGeometry(rect.left, rect.top, width, rect.height > 0 ? rect.height : widget->sizeHint().height());
  if (kind == CtrlElemCombo || (kind >= CtrlElemSpinByte && kind <= CtrlElemSpinDword)) box->LeaveWheelToBox(widget);
  widgets_[creation.number] = widget;

  if (creation.placement.caption) {
    auto* label = new QLabel(FromUtf8(creation.params.caption), box->Page());
    StyleCaption(label);
    label->move(creation.placement.caption->left, creation.placement.caption->top);
    label->adjustSize();
    captions_[creation.number] = label;
  }
}

void ControlElemWidgets::PlaceLayoutItem(const LayoutItem& item) {
  if (item.op == LayoutOp::NewPage) return;
  QWidget* page = boxes_.at(static_cast<std::size_t>(item.page))->Page();
  const Rect& rect = item.placement.rect;
  if (item.op == LayoutOp::PlaceInputsGrid || item.op == LayoutOp::PlaceOutputsGrid) {
    QWidget* grid = item.op == LayoutOp::PlaceInputsGrid ? inputsGrid_ : outputsGrid_;
    if (grid == nullptr) return;
    grid->setParent(page);
    grid->setGeometry(rect.left, rect.top, rect.width, rect.height);
    grid->show();
    return;
  }
  auto* header = new QLabel(FromUtf8(item.text), page);
  StyleCaption(header);
  QFont font = header->font();
  font.setBold(true);
  font.setPointSize(item.placement.fontSize);
  header->setFont(font);
  header->setAlignment(Qt::AlignCenter);
  header->setGeometry(rect.left, rect.top, rect.width, rect.height);
  headers_.push_back(header);
}

void ControlElemWidgets::ShowValue(std::uint16_t number, CtrlElemKind kind, const WidgetValue& value) {
  QWidget* widget = widgets_[number];
  if (widget == nullptr) return;
  switch (kind) {
    case CtrlElemPhone:
    case CtrlElemText: static_cast<QLineEdit*>(widget)->setText(QString::fromStdString(value.text)); break;
    case CtrlElemTime:
    case CtrlElemCode4:
    case CtrlElemHexByte: static_cast<MaskedEdit*>(widget)->ShowText(value.text); break;
    case CtrlElemSpinByte:
    case CtrlElemSpinWord:
    case CtrlElemSpinDword: static_cast<ElementSpinBox*>(widget)->ShowNumber(value.number); break;
    case CtrlElemCheck: static_cast<QCheckBox*>(widget)->setChecked(value.ticked); break;
    case CtrlElemCheckList: {
      auto* list = static_cast<QListWidget*>(widget);
      for (int i = 0; i < list->count(); ++i) {
        list->item(i)->setCheckState(((value.mask >> i) & 1) ? Qt::Checked : Qt::Unchecked);
      }
      break;
    }
    case CtrlElemCombo: {
      auto* combo = static_cast<QComboBox*>(widget);
      combo->setCurrentIndex(value.index >= 0 && value.index < combo->count() ? value.index : -1);
      break;
    }
    case CtrlElemNone: break;
  }
}

WidgetValue ControlElemWidgets::CurrentValue(std::uint16_t number, CtrlElemKind kind) {
  WidgetValue value;
  QWidget* widget = widgets_[number];
  if (widget == nullptr) return value;
  switch (kind) {
    case CtrlElemPhone:
    case CtrlElemText: value.text = static_cast<QLineEdit*>(widget)->text().toStdString(); break;
    case CtrlElemTime:
    case CtrlElemCode4:
    case CtrlElemHexByte: value.text = static_cast<MaskedEdit*>(widget)->Text(); break;
    case CtrlElemSpinByte:
    case CtrlElemSpinWord:
    case CtrlElemSpinDword: value.number = static_cast<QSpinBox*>(widget)->value(); break;
    case CtrlElemCheck: value.ticked = static_cast<QCheckBox*>(widget)->isChecked(); break;
    case CtrlElemCheckList: {
      auto* list = static_cast<QListWidget*>(widget);
      for (int i = 0; i < list->count() && i < kMaxListItems; ++i) {
        if (list->item(i)->checkState() == Qt::Checked) value.mask = static_cast<std::uint16_t>(value.mask | (1u << i));
      }
      break;
    }
    case CtrlElemCombo: value.index = static_cast<QComboBox*>(widget)->currentIndex(); break;
    case CtrlElemNone: break;
  }
  return value;
}

}  // namespace t4700::gui
