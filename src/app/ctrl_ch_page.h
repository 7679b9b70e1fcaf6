#pragma once
// The block page "Бл.упр.CH": one control-channel block at a time, chosen
// with CB_CtrlChTable_Bl_Select. The controls stand at fixed places; the
// values move through the core's BlockPageValues, each control bound to its
// field in one table.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QSpinBox>
#include <vector>

#include "settings/channel_blocks.h"

namespace t4700::gui {

class CtrlChPage {
 public:
  // Creates the controls on page (the scroll box's page).
  explicit CtrlChPage(QWidget* page);

  // Shows one block's values; Label35 shows for "Блок 10" only.
  void Show(int block, const BlockPageValues& values);
  BlockPageValues Values() const;
  // The block selector and the spin edits: the controls a wheel would change.
  std::vector<QWidget*> ValueControls() const;

  QComboBox* CB_CtrlChTable_Bl_Select = nullptr;
  QListWidget* CLB_CtrlChTable_RealChMask = nullptr;
  QListWidget* CLB_CtrlChTable_ConditionOn = nullptr;
  QListWidget* CLB_CtrlChTable_ConditionOff = nullptr;
  QListWidget* CLB_CtrlChTable_EvOn = nullptr;
  QListWidget* CLB_CtrlChTable_EvOff = nullptr;
  QLabel* Label35 = nullptr;
  QCheckBox* CheckBox_CtrlChTable_ImpType = nullptr;
  QSpinBox* SE_CtrlChTable_Temperature = nullptr;
  QSpinBox* SE_CtrlChTable_DelayOn = nullptr;
  QSpinBox* SE_CtrlChTable_DelayOff = nullptr;
  QSpinBox* SE_CtrlChTable_T1 = nullptr;
  QSpinBox* SE_CtrlChTable_T2 = nullptr;
  QSpinBox* SE_CtrlChTable_T3 = nullptr;
};

// Ticks items by mask bits (bit i = item i) and reads them back.
void SetCheckedMask(QListWidget* list, std::uint32_t mask);
std::uint32_t CheckedMask(const QListWidget* list);

}  // namespace t4700::gui
