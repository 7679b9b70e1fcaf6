#include "app/ctrl_ch_page.h"

#include <QString>
#include <algorithm>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "app/editor_look.h"
#include "app/utf8_text.h"

namespace t4700::gui {
namespace {

constexpr int kItemHeight = 13;
constexpr int kCheckIndicatorRoom = 30;  // the check box and the gaps around an item's text
constexpr int kSpinLabelGap = 6;  // between a spin edit's label and the edit
constexpr int kSpinHeight = 22;   // as the parameter pages' spin edits: the last row ends inside the page

QListWidget* MakeCheckList(QWidget* page, const BlockControlDesc& desc, std::span<const std::string_view> items,
                           std::size_t count) {
  auto* list = new QListWidget(page);
  list->setObjectName(FromUtf8(desc.name));
  list->setFrameShape(QFrame::NoFrame);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  list->setUniformItemSizes(true);
  list->setGeometry(desc.rect.left, desc.rect.top, desc.rect.width, desc.rect.height);
  for (std::size_t i = 0; i < count; ++i) {
    auto* item = new QListWidgetItem(items.empty() ? QString() : FromUtf8(items[i]), list);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    item->setSizeHint(QSize(0, kItemHeight));
  }
  StyleCheckList(list);
  // A captioned list grows to show its longest caption whole.
  int widest = 0;
  for (std::size_t i = 0; i < count && !items.empty(); ++i) {
    widest = std::max(widest, list->fontMetrics().horizontalAdvance(FromUtf8(items[i])));
  }
  if (widest > 0) list->resize(std::max(list->width(), widest + kCheckIndicatorRoom), list->height());
  return list;
}

QSpinBox* MakeSpin(QWidget* page, const BlockControlDesc& desc, int minimum, int maximum) {
  auto* spin = new QSpinBox(page);
  spin->setObjectName(FromUtf8(desc.name));
  spin->setRange(minimum, maximum);
  spin->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
  spin->move(desc.rect.left, desc.rect.top);
  spin->resize(desc.rect.width, kSpinHeight);
  StyleValueWidget(spin);
  // The caption stands to the left of the edit, ending just before it.
  auto* label = new QLabel(FromUtf8(desc.text), page);
  StyleCaption(label);
  label->adjustSize();
  label->move(desc.rect.left - kSpinLabelGap - label->width(), desc.rect.top + (spin->height() - label->height()) / 2);
  return spin;
}

// One mask of BlockPageValues, read and written as 32 bits whatever its width.
struct MaskField {
  std::uint32_t (*get)(const BlockPageValues& values);
  void (*set)(BlockPageValues& values, std::uint32_t mask);
};

template <auto kField>
constexpr MaskField MaskOf() {
  using Field = std::remove_reference_t<decltype(std::declval<BlockPageValues&>().*kField)>;
  return {[](const BlockPageValues& values) { return static_cast<std::uint32_t>(values.*kField); },
          [](BlockPageValues& values, std::uint32_t mask) { values.*kField = static_cast<Field>(mask); }};
}

// Each check list and spin edit of the page by its name: where the page keeps
// it and the value it shows. A list without captions stands beside its
// captioned twin and shows the boxes alone.
struct CheckListBinding {
  std::string_view name;
  QListWidget* CtrlChPage::*list;
  std::span<const std::string_view> BlockPageDesc::*items;
  bool captioned;
  MaskField mask;
};

constexpr CheckListBinding kCheckLists[] = {
    {"CLB_CtrlChTable_RealChMask", &CtrlChPage::CLB_CtrlChTable_RealChMask, &BlockPageDesc::realChannelNames, true,
     MaskOf<&BlockPageValues::realChMask>()},
    {"CLB_CtrlChTable_ConditionOn", &CtrlChPage::CLB_CtrlChTable_ConditionOn, &BlockPageDesc::conditionCaptions, false,
     MaskOf<&BlockPageValues::conditionOn>()},
    {"CLB_CtrlChTable_ConditionOff", &CtrlChPage::CLB_CtrlChTable_ConditionOff, &BlockPageDesc::conditionCaptions,
     true, MaskOf<&BlockPageValues::conditionOff>()},
    {"CLB_CtrlChTable_EvOn", &CtrlChPage::CLB_CtrlChTable_EvOn, &BlockPageDesc::eventCaptions, false,
     MaskOf<&BlockPageValues::eventOn>()},
    {"CLB_CtrlChTable_EvOff", &CtrlChPage::CLB_CtrlChTable_EvOff, &BlockPageDesc::eventCaptions, true,
     MaskOf<&BlockPageValues::eventOff>()},
};

struct SpinBinding {
  std::string_view name;
  QSpinBox* CtrlChPage::*spin;
  std::int64_t BlockPageValues::*value;
  bool signedByte;  // the temperature; the others are 16-bit words
};

constexpr SpinBinding kSpins[] = {
    {"SE_CtrlChTable_Temperature", &CtrlChPage::SE_CtrlChTable_Temperature, &BlockPageValues::temperature, true},
    {"SE_CtrlChTable_DelayOn", &CtrlChPage::SE_CtrlChTable_DelayOn, &BlockPageValues::delayOn, false},
    {"SE_CtrlChTable_DelayOff", &CtrlChPage::SE_CtrlChTable_DelayOff, &BlockPageValues::delayOff, false},
    {"SE_CtrlChTable_T1", &CtrlChPage::SE_CtrlChTable_T1, &BlockPageValues::t1, false},
    {"SE_CtrlChTable_T2", &CtrlChPage::SE_CtrlChTable_T2, &BlockPageValues::t2, false},
    {"SE_CtrlChTable_T3", &CtrlChPage::SE_CtrlChTable_T3, &BlockPageValues::t3, false},
};

// A control of the layout that the page does not bind is a mistake in one of
// the two tables: it shows at once rather than as a missing widget later.
template <typename Binding>
const Binding& BindingOf(std::span<const Binding> bindings, std::string_view name) {
  for (const Binding& binding : bindings) {
    if (binding.name == name) return binding;
  }
  throw std::logic_error("the block page binds no control named " + std::string(name));
}


}  // namespace

void SetCheckedMask(QListWidget* list, std::uint32_t mask) {
  for (int i = 0; i < list->count() && i < 32; ++i) {
    list->item(i)->setCheckState(((mask >> i) & 1u) ? Qt::Checked : Qt::Unchecked);
  }
}

std::uint32_t CheckedMask(const QListWidget* list) {
  std::uint32_t mask = 0;
  for (int i = 0; i < list->count() && i < 32; ++i) {
    if (list->item(i)->checkState() == Qt::Checked) mask |= 1u << i;
  }
  return mask;
}

CtrlChPage::CtrlChPage(QWidget* page) {
  const BlockPageDesc& desc = CtrlChBlockPage();
  for (const BlockControlDesc& control : desc.controls) {
    switch (control.type) {
      case BlockControlType::ComboBox: {  // the page's only one
        auto* combo = new QComboBox(page);
        combo->setObjectName(FromUtf8(control.name));
        for (std::string_view block : desc.blockNames) combo->addItem(FromUtf8(block));
        // Wide enough for "Блок 10" in the bold value font.
        StyleValueWidget(combo);
        combo->setGeometry(control.rect.left, control.rect.top, std::max(control.rect.width, combo->sizeHint().width()),
                           combo->sizeHint().height());
        CB_CtrlChTable_Bl_Select = combo;
        break;
      }
      case BlockControlType::Label: {
        auto* label = new QLabel(FromUtf8(control.text), page);
        label->setObjectName(FromUtf8(control.name));
        StyleCaption(label);
        label->move(control.rect.left, control.rect.top);
        if (control.text == desc.warningText) {
          QPalette palette = label->palette();
          palette.setColor(QPalette::WindowText, kEditorRed);
          label->setPalette(palette);
          QFont font = label->font();
          font.setPixelSize(desc.warningFontPixels);
          label->setFont(font);
          label->hide();
          Label35 = label;
        }
        label->adjustSize();
        break;
      }
      case BlockControlType::CheckListBox: {
        const CheckListBinding& binding = BindingOf<CheckListBinding>(kCheckLists, control.name);
        const std::span<const std::string_view> items = desc.*binding.items;
        this->*binding.list = MakeCheckList(page, control, binding.captioned ? items : std::span<const std::string_view>(),
                                            items.size());
        break;
      }
      case BlockControlType::CheckBox: {  // the page's only one
        auto* box = new QCheckBox(FromUtf8(control.text), page);
        box->setObjectName(FromUtf8(control.name));
        StyleCheckBox(box);
        box->move(control.rect.left, control.rect.top);
        box->adjustSize();
        CheckBox_CtrlChTable_ImpType = box;
        break;
      }
      case BlockControlType::SpinEdit: {
        const SpinBinding& binding = BindingOf<SpinBinding>(kSpins, control.name);
        this->*binding.spin = binding.signedByte
                                  ? MakeSpin(page, control, desc.temperatureMinimum, desc.temperatureMaximum)
                                  : MakeSpin(page, control, desc.wordMinimum, desc.wordMaximum);
        break;
      }
    }
  }
}

void CtrlChPage::Show(int block, const BlockPageValues& values) {
  Label35->setVisible(CodeChannelWarningVisible(block));
  for (const CheckListBinding& binding : kCheckLists) SetCheckedMask(this->*binding.list, binding.mask.get(values));
  for (const SpinBinding& binding : kSpins) (this->*binding.spin)->setValue(static_cast<int>(values.*binding.value));
  CheckBox_CtrlChTable_ImpType->setChecked(values.impType);
}

BlockPageValues CtrlChPage::Values() const {
  BlockPageValues values;
  for (const CheckListBinding& binding : kCheckLists) binding.mask.set(values, CheckedMask(this->*binding.list));
  for (const SpinBinding& binding : kSpins) values.*binding.value = (this->*binding.spin)->value();
  values.impType = CheckBox_CtrlChTable_ImpType->isChecked();
  return values;
}

std::vector<QWidget*> CtrlChPage::ValueControls() const {
  std::vector<QWidget*> controls{CB_CtrlChTable_Bl_Select};
  for (const SpinBinding& binding : kSpins) controls.push_back(this->*binding.spin);
  return controls;
}

}  // namespace t4700::gui
