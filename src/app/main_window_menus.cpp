// The main window's menu bar, built from one table, and the states of its
// items, which follow the connection.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <iterator>

#include "app/main_window.h"

namespace t4700::gui {

void TfMain::BuildMenus() {
  enum MenuIndex { kConnect, kSettings, kFirmware, kVoice, kSpecial };
  struct Menu {
    const char* name;
    const char* title;
  };
  static constexpr Menu kMenus[] = {
      {"MenuConnect", "Соединение"},   {"MenuNastr", "Настройки"},          {"MenuFirmware", "Основное ПО"},
      {"MenuVoice", "Голосовое ПО"}, {"MenuSpecFunction", "Спец.функции"},
  };
  // Items are added in the order of the table. The installer's additions
  // come last in their menu, after a separator, marked with the property
  // "addition".
  struct Item {
    MenuIndex menu;
    const char* name;
    const char* caption;
    void (TfMain::*onClick)() = nullptr;
    void (TfMain::*onCheck)(bool) = nullptr;  // a switch, told its new state
    ItemNeeds needs = ItemNeeds::Nothing;
    bool addition = false;
    bool checkable = false;
    QAction* TfMain::*keptIn = nullptr;  // for an item the window changes later
  };
  static const Item kItems[] = {
      {.menu = kConnect, .name = "MenuConnectPodmenuQRT", .caption = "Соединение через QRT по 2400MHz",
       .onClick = &TfMain::MenuConnectPodmenuQRTClick},
      {.menu = kConnect, .name = "MenuConnectPodmenuQRTExit", .caption = "Выход из режима соединения по 2400MHz",
       .onClick = &TfMain::MenuConnectPodmenuQRTExitClick, .needs = ItemNeeds::RadioLink},
      {.menu = kConnect, .name = "MenuConnectPodmenuUSB", .caption = "Соединение через USB",
       .onClick = &TfMain::MenuConnectPodmenuUSBClick},
      {.menu = kConnect, .name = "MenuConnectPodmenuMonitoringMsg", .caption = "Режим мониторинга служебных сообщений",
       .onClick = &TfMain::MenuConnectPodmenuMonitoringMsgClick, .keptIn = &TfMain::monitoringItem_},

      {.menu = kSettings, .name = "MenuNastrPodmenuReadTProg",
       .caption = "Прочитать таблицу программирования из устройства",
       .onClick = &TfMain::MenuNastrPodmenuReadTProgClick, .needs = ItemNeeds::ConfigMode},
      {.menu = kSettings, .name = "MenuNastrPodmenuWriteTProg",
       .caption = "Записать таблицу программирования в устройство",
       .onClick = &TfMain::MenuNastrPodmenuWriteTProgClick, .needs = ItemNeeds::ConfigMode},
      {.menu = kSettings, .name = "MenuNastrPodmenuLoadFile", .caption = "Загрузить таблицу программирования из файла",
       .onClick = &TfMain::MenuNastrPodmenuLoadFileClick},
      {.menu = kSettings, .name = "MenuNastrPodmenuSaveFile", .caption = "Сохранить таблицу программирования в файл",
       .onClick = &TfMain::MenuNastrPodmenuSaveFileClick},
      // Off at the start: a write behaves as the menu always did.
      {.menu = kSettings, .name = "MenuNastrPodmenuVerifyAfterWrite", .caption = "Проверять после записи",
       .onCheck = &TfMain::MenuNastrPodmenuVerifyAfterWriteClick, .addition = true, .checkable = true},
      {.menu = kSettings, .name = "MenuNastrPodmenuShowChanges", .caption = "Показывать изменения перед записью",
       .onCheck = &TfMain::MenuNastrPodmenuShowChangesClick, .addition = true, .checkable = true,
       .keptIn = &TfMain::showChangesItem_},
      {.menu = kSettings, .name = "MenuNastrPodmenuRestoreBackup",
       .caption = "Восстановить таблицу из резервной копии...", .onClick = &TfMain::MenuNastrPodmenuRestoreBackupClick,
       .needs = ItemNeeds::ConfigMode, .addition = true},

      {.menu = kFirmware, .name = "MenuFirmwarePodmenuGotoBoot", .caption = "Перейти в режим обновления основного ПО",
       .onClick = &TfMain::MenuFirmwarePodmenuGotoBootClick, .needs = ItemNeeds::ConfigMode},
      {.menu = kFirmware, .name = "MenuFirmwarePodmenuUpload", .caption = "Загрузка файла ПО (*.pld)",
       .onClick = &TfMain::MenuFirmwarePodmenuUploadClick, .needs = ItemNeeds::BootMode},
      {.menu = kFirmware, .name = "MenuFirmwarePodmenuDeviceInfo", .caption = "Информация об устройстве",
       .onClick = &TfMain::MenuFirmwarePodmenuDeviceInfoClick, .needs = ItemNeeds::AnyMode},

      {.menu = kVoice, .name = "MenuVoicePodmenuUpload", .caption = "Загрузка файла Голоса (*.bin)",
       .onClick = &TfMain::MenuVoicePodmenuUploadClick, .needs = ItemNeeds::ConfigMode},
      {.menu = kVoice, .name = "MenuVoicePodmenuCheckCRC", .caption = "Проверка CRC голоса в системе",
       .onClick = &TfMain::MenuVoicePodmenuCheckCRCClick, .needs = ItemNeeds::ConfigMode},
      {.menu = kVoice, .name = "MenuVoicePodmenuVoiceInfo", .caption = "Информация о голосовом ПО",
       .onClick = &TfMain::MenuVoicePodmenuVoiceInfoClick, .needs = ItemNeeds::ConfigMode},

      {.menu = kSpecial, .name = "MenuSpecFunctionPodmenuCalibrationUfeed",
       .caption = "Калибровать показания напряжения",
       .onClick = &TfMain::MenuSpecFunctionPodmenuCalibrationUfeedClick, .needs = ItemNeeds::ConfigMode},
      {.menu = kSpecial, .name = "MenuSpecFunctionPodmenuReadDataLog", .caption = "Прочитать DataLog",
       .onClick = &TfMain::MenuSpecFunctionPodmenuReadDataLogClick, .needs = ItemNeeds::ConfigMode},
      {.menu = kSpecial, .name = "MenuSpecFunctionPodmenuReadTProg2",
       .caption = "Прочитать таблицу программирования 2 из устройства",
       .onClick = &TfMain::MenuSpecFunctionPodmenuReadTProg2Click, .needs = ItemNeeds::ConfigMode},
      {.menu = kSpecial, .name = "MenuSpecFunctionPodmenuWriteTProg2",
       .caption = "Записать таблицу программирования 2 в устройство",
       .onClick = &TfMain::MenuSpecFunctionPodmenuWriteTProg2Click, .needs = ItemNeeds::ConfigMode},
      {.menu = kSpecial, .name = "MenuSpecFunctionPodmenuReset", .caption = "Сброс устройства",
       .onClick = &TfMain::MenuSpecFunctionPodmenuResetClick, .needs = ItemNeeds::ConfigMode},
      {.menu = kSpecial, .name = "MenuSpecFunctionPodmenuFactoryDefaultTProg",
       .caption = "Установить заводские установки таблицы программирования",
       .onClick = &TfMain::MenuSpecFunctionPodmenuFactoryDefaultTProgClick, .needs = ItemNeeds::ConfigMode},
      {.menu = kSpecial, .name = "MenuSpecFunctionPodmenuTrace", .caption = "Записывать обмен с устройством в файл...",
       .onClick = &TfMain::MenuSpecFunctionPodmenuTraceClick, .addition = true, .checkable = true,
       .keptIn = &TfMain::traceItem_},
  };

  QMenuBar* bar = menuBar();
  QMenu* menus[std::size(kMenus)] = {};
  for (std::size_t i = 0; i < std::size(kMenus); ++i) {
    menus[i] = bar->addMenu(QString::fromUtf8(kMenus[i].title));
    menus[i]->setObjectName(QString::fromLatin1(kMenus[i].name));
  }
  bool additionsStarted[std::size(kMenus)] = {};
  for (const Item& item : kItems) {
    QMenu* menu = menus[item.menu];
    if (item.addition && !additionsStarted[item.menu]) {
      menu->addSeparator()->setProperty("addition", true);
      additionsStarted[item.menu] = true;
    }
    QAction* action = menu->addAction(QString::fromUtf8(item.caption));
    action->setObjectName(QString::fromLatin1(item.name));
    if (item.addition) action->setProperty("addition", true);
    action->setCheckable(item.checkable);
    if (item.onClick != nullptr) connect(action, &QAction::triggered, this, item.onClick);
    if (item.onCheck != nullptr) connect(action, &QAction::triggered, this, item.onCheck);
    if (item.needs != ItemNeeds::Nothing) deviceItems_.push_back({action, item.needs});
    if (item.keptIn != nullptr) this->*item.keptIn = action;
  }
}

QAction* TfMain::MenuItem(const QString& name) const { return findChild<QAction*>(name); }

void TfMain::EnableMenus(bool connected) {
  if (!OnGuiThread()) {
    RunOnGuiThread([this, connected] { EnableMenus(connected); });
    return;
  }
  const LinkState& state = session_->link.State();
  for (const DeviceItem& item : deviceItems_) {
    bool on = false;
    switch (item.needs) {
      case ItemNeeds::Nothing: on = true; break;
      case ItemNeeds::RadioLink: on = state.RadioConnected; break;
      case ItemNeeds::AnyMode: on = state.BootMode || state.ConfigMode; break;
      case ItemNeeds::BootMode: on = state.BootMode; break;
      case ItemNeeds::ConfigMode: on = state.ConfigMode; break;
    }
    item.action->setEnabled(connected && on);
  }
  buttonBreak_->setEnabled(connected && state.ConfigMode);
}

}  // namespace t4700::gui
