#include "app/ctrl_ch_page.h"

#include <QString>
#include <algorithm>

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
    const std::string_view name = control.name;
    switch (control.type) {
      case BlockControlType::ComboBox: {
        auto* combo = new QComboBox(page);
        combo->setObjectName(FromUtf8(name));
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
        label->setObjectName(FromUtf8(name));
        StyleCaption(label);
        label->move(control.rect.left, control.rect.top);
        if (name == "Label35") {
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
        if (name == "CLB_CtrlChTable_RealChMask") {
          CLB_CtrlChTable_RealChMask = MakeCheckList(page, control, desc.realChannelNames, desc.realChannelNames.size());
        } else if (name == "CLB_CtrlChTable_ConditionOn") {
          CLB_CtrlChTable_ConditionOn = MakeCheckList(page, control, {}, desc.conditionCaptions.size());
        } else if (name == "CLB_CtrlChTable_ConditionOff") {
          CLB_CtrlChTable_ConditionOff =
              MakeCheckList(page, control, desc.conditionCaptions, desc.conditionCaptions.size());
        } else if (name == "CLB_CtrlChTable_EvOn") {
          CLB_CtrlChTable_EvOn = MakeCheckList(page, control, {}, desc.eventCaptions.size());
        } else if (name == "CLB_CtrlChTable_EvOff") {
          CLB_CtrlChTable_EvOff = MakeCheckList(page, control, desc.eventCaptions, desc.eventCaptions.size());
        }
        break;
      }
      case BlockControlType::CheckBox: {
        auto* box = new QCheckBox(FromUtf8(control.text), page);
        box->setObjectName(FromUtf8(name));
        StyleCheckBox(box);
        box->move(control.rect.left, control.rect.top);
        box->adjustSize();
        CheckBox_CtrlChTable_ImpType = box;
        break;
      }
      case BlockControlType::SpinEdit: {
        const bool temperature = name == "SE_CtrlChTable_Temperature";
        QSpinBox* spin = temperature ? MakeSpin(page, control, desc.temperatureMinimum, desc.temperatureMaximum)
                                     : MakeSpin(page, control, desc.wordMinimum, desc.wordMaximum);
        if (temperature) SE_CtrlChTable_Temperature = spin;
        else if (name == "SE_CtrlChTable_DelayOn") SE_CtrlChTable_DelayOn = spin;
        else if (name == "SE_CtrlChTable_DelayOff") SE_CtrlChTable_DelayOff = spin;
        else if (name == "SE_CtrlChTable_T1") SE_CtrlChTable_T1 = spin;
        else if (name == "SE_CtrlChTable_T2") SE_CtrlChTable_T2 = spin;
        else if (name == "SE_CtrlChTable_T3") SE_CtrlChTable_T3 = spin;
        break;
      }
    }
  }
}

void CtrlChPage::Show(int block, const BlockPageValues& values) {
  Label35->setVisible(CodeChannelWarningVisible(block));
  SetCheckedMask(CLB_CtrlChTable_RealChMask, values.realChMask);
  SetCheckedMask(CLB_CtrlChTable_ConditionOn, values.conditionOn);
  SetCheckedMask(CLB_CtrlChTable_ConditionOff, values.conditionOff);
  SetCheckedMask(CLB_CtrlChTable_EvOn, values.eventOn);
  SetCheckedMask(CLB_CtrlChTable_EvOff, values.eventOff);
  SE_CtrlChTable_DelayOn->setValue(static_cast<int>(values.delayOn));
  SE_CtrlChTable_DelayOff->setValue(static_cast<int>(values.delayOff));
  SE_CtrlChTable_T1->setValue(static_cast<int>(values.t1));
  SE_CtrlChTable_T2->setValue(static_cast<int>(values.t2));
  SE_CtrlChTable_T3->setValue(static_cast<int>(values.t3));
  SE_CtrlChTable_Temperature->setValue(static_cast<int>(values.temperature));
  CheckBox_CtrlChTable_ImpType->setChecked(values.impType);
}

BlockPageValues CtrlChPage::Values() const {
  BlockPageValues values;
  values.realChMask = static_cast<std::uint16_t>(CheckedMask(CLB_CtrlChTable_RealChMask));
  values.conditionOn = static_cast<std::uint8_t>(CheckedMask(CLB_CtrlChTable_ConditionOn));
  values.conditionOff = static_cast<std::uint8_t>(CheckedMask(CLB_CtrlChTable_ConditionOff));
  values.eventOn = CheckedMask(CLB_CtrlChTable_EvOn);
  values.eventOff = CheckedMask(CLB_CtrlChTable_EvOff);
  values.impType = CheckBox_CtrlChTable_ImpType->isChecked();
  values.delayOn = SE_CtrlChTable_DelayOn->value();
  values.delayOff = SE_CtrlChTable_DelayOff->value();
  values.t1 = SE_CtrlChTable_T1->value();
  values.t2 = SE_CtrlChTable_T2->value();
  values.t3 = SE_CtrlChTable_T3->value();
  values.temperature = SE_CtrlChTable_Temperature->value();
  return values;
}

}  // namespace t4700::gui
