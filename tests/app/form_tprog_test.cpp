// TFormTProg on real widgets: the walk places every element where the layout
// cursor says, values travel record -> widgets -> record as the core converts
// them, the grids keep their hidden columns, and the block page edits the
// block that is shown.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <random>

#include "app/form_tprog.h"
#include "editor_fixture.h"
#include "settings/value_model.h"

using t4700::BuildMode;
using t4700::ElementCreation;
using t4700::ElementTable;
using t4700::LayoutItem;
using t4700::StructProgrammTableType;
using t4700::TProgEditorModel;
using t4700::WidgetValue;
using t4700::gui::TFormTProg;
using t4700::gui::test::Element;

namespace {

using Editor = t4700::gui::test::OwnEditor<TFormTProg, StructProgrammTableType>;

// Records where the placements of a create walk would go.
class PlacementRecorder : public t4700::ControlElemSink {
 public:
  void CreateControlElem(const ElementCreation& creation) override { created.push_back(creation); }
  void PlaceLayoutItem(const LayoutItem&) override {}
  void ShowValue(std::uint16_t, t4700::CtrlElemKind, const WidgetValue&) override {}
  WidgetValue CurrentValue(std::uint16_t, t4700::CtrlElemKind) override { return {}; }
  std::vector<ElementCreation> created;
};

StructProgrammTableType Filled(std::uint8_t value) {
  StructProgrammTableType record;
  record.bytes.fill(value);
  return record;
}

StructProgrammTableType Random(unsigned seed) {
  StructProgrammTableType record;
  std::mt19937 random(seed);
  for (std::uint8_t& byte : record.bytes) byte = static_cast<std::uint8_t>(random());
  return record;
}

// What the editor stores after showing the record with no change by the user.
StructProgrammTableType ModelRoundTrip(StructProgrammTableType record) {
  TProgEditorModel model;
  model.PutDataToAllControlElem(record);
  model.GetDataFromAllControlElem(record);
  return record;
}

StructProgrammTableType WindowRoundTrip(Editor& e, const StructProgrammTableType& record) {
  e.record = record;
  e.form.PutDataToAllControlElem();
  e.form.GetDataFromAllControlElem();
  return e.record;
}

void ChooseBlock(TFormTProg& form, int block) {
  QComboBox* selector = form.BlockPage().CB_CtrlChTable_Bl_Select;
  selector->setCurrentIndex(block);
  emit selector->activated(block);
}

void Tick(QListWidget* list, int item, bool ticked = true) {
  list->item(item)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

// Types into a masked or plain edit as the user would, from its first
// position (text beyond ASCII as an input method would insert it).
void TypeInto(QLineEdit* edit, const QString& text) {
  edit->clear();
  edit->setCursorPosition(0);
  bool ascii = true;
  for (QChar c : text) ascii = ascii && c.unicode() < 0x80;
  if (ascii) {
    QTest::keyClicks(edit, text);
  } else {
    edit->insert(text);
  }
}

void ClickCell(QTableWidget* grid, int row, int column) {
  const QRect cell = grid->visualItemRect(grid->item(row, column));
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

// Offsets of TProg the editor never binds.
const std::vector<std::pair<int, int>> kUnboundRanges = {
    {101, 103}, {144, 145}, {182, 209}, {254, 273}, {275, 275}, {286, 292}, {550, 555},
    {580, 587}, {701, 701}, {703, 703}, {705, 705}, {707, 715},
};

}  // namespace

class FormTProgTest : public QObject {
  Q_OBJECT

 private slots:
  void WindowHasItsPagesAndParts() {
    Editor e;
    QCOMPARE(e.form.windowTitle(), QStringLiteral("Таблица программирования"));
    QCOMPARE(e.form.size(), QSize(781, 562));
    const QStringList captions = {"Настройки", "Настройки входов", "Настройки выходов", "Бл.упр.CH"};
    QCOMPARE(e.form.PageControl1()->count(), captions.size());
    for (int i = 0; i < captions.size(); ++i) QCOMPARE(e.form.PageControl1()->tabText(i), captions[i]);
    QCOMPARE(e.form.PageControl1()->geometry(), QRect(0, 0, 781, 562 - 41));
    for (int page = 1; page <= 3; ++page) {
      QLineEdit* holder = e.form.FocusHolder(page);
      QCOMPARE(holder->objectName(), QStringLiteral("Edit%1").arg(page));
      QCOMPARE(holder->geometry(), QRect(0, 0, 29, 15));
      QVERIFY(holder->isReadOnly());
    }
    QCOMPARE(e.form.StringGrid1()->columnCount(), 9);
    QCOMPARE(e.form.StringGrid1()->rowCount(), 18);
    QCOMPARE(e.form.StringGrid1()->size(), QSize(10 * 55 + 50, 22 * 19 + 30));
    QCOMPARE(e.form.StringGrid2()->columnCount(), 13);
    QCOMPARE(e.form.StringGrid2()->rowCount(), 22);
    QCOMPARE(e.form.StringGrid2()->size(), QSize(120 + 13 * 55 + 50, 22 * 23 + 40));
    QCOMPARE(e.form.StringGrid2()->horizontalHeaderItem(12)->text(), QStringLiteral("ZTK_K5"));
    QCOMPARE(e.form.StringGrid2()->verticalHeaderItem(21)->text(), QStringLiteral("Сирена"));
    QCOMPARE(e.form.BlockPage().CLB_CtrlChTable_RealChMask->count(), 16);
    QCOMPARE(e.form.BlockPage().CLB_CtrlChTable_RealChMask->item(12)->text(), QStringLiteral("ZTK_K5"));
    QCOMPARE(e.form.BlockPage().CLB_CtrlChTable_EvOff->count(), 25);
    QCOMPARE(e.form.BlockPage().CB_CtrlChTable_Bl_Select->count(), 10);
  }

  // The widgets stand where a create walk of the core places them.
  void ElementsStandWhereTheLayoutCursorPutsThem() {
    Editor e;
    ElementTable fresh;
    StructProgrammTableType scratch;
    PlacementRecorder recorder;
    t4700::BuildTProgControlElems(BuildMode::Create, fresh, scratch, recorder);
    QCOMPARE(recorder.created.size(), std::size_t{213});
    for (const ElementCreation& c : recorder.created) {
      QWidget* widget = e.form.ControlElem(c.number);
      QVERIFY(widget != nullptr);
      QCOMPARE(widget->parentWidget(), e.form.ScrollBox(c.page + 1)->Page());
      const t4700::Rect& r = c.placement.widget;
      QCOMPARE(widget->pos(), QPoint(r.left, r.top));
      // A check box may grow to show the whole of its caption in the font at hand.
      if (c.desc->kind == t4700::CtrlElemCheck) {
        QVERIFY(widget->width() >= r.width);
      } else {
        QCOMPARE(widget->width(), r.width);
      }
      if (r.height > 0) QCOMPARE(widget->height(), r.height);
      QLabel* caption = e.form.Widgets().Caption(c.number);
      QCOMPARE(caption != nullptr, c.placement.caption.has_value());
      if (caption) QCOMPARE(caption->pos(), QPoint(c.placement.caption->left, c.placement.caption->top));
      QCOMPARE(e.elements.ControlElems[c.number].kind, c.desc->kind);
    }
    // The first spin edit follows the first section header: 5 + 28 + 3.
    QCOMPARE(e.form.ControlElem(0)->geometry().topLeft(), QPoint(70, 36));
  }

  // On each page no two controls or captions overlap, none reaches past the
  // page the scroll box scrolls over, and no caption is cut.
  void NothingOverlapsOrIsCut() {
    Editor e;
    for (int number = 1; number <= 4; ++number) {
      QWidget* page = e.form.ScrollBox(number)->Page();
      QList<QWidget*> parts = page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
      parts.removeIf([](QWidget* w) { return w->objectName().startsWith(QStringLiteral("Edit")) || w->isHidden(); });
      for (QWidget* part : parts) {
        QVERIFY2(QRect(QPoint(0, 0), page->minimumSize()).contains(part->geometry()), qPrintable(part->objectName()));
        if (auto* box = qobject_cast<QCheckBox*>(part)) QVERIFY2(box->sizeHint().width() <= box->width(), qPrintable(box->text()));
        if (auto* label = qobject_cast<QLabel*>(part)) {
          QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(), qPrintable(label->text()));
        }
      }
      for (int i = 0; i < parts.size(); ++i) {
        for (int j = i + 1; j < parts.size(); ++j) {
          QVERIFY2(!parts[i]->geometry().intersects(parts[j]->geometry()),
                   qPrintable(QStringLiteral("page %1: %2 / %3").arg(number).arg(parts[i]->objectName(), parts[j]->objectName())));
        }
      }
    }
  }

  // Put then get with no change by the user stores what the core's editor
  // model stores (its normalisations only), and never touches unbound bytes.
  void UneditedRecordComesBackAsTheModelStoresIt() {
    Editor e;
    for (const StructProgrammTableType& original : {Filled(0xFF), Filled(0x00), Random(1), Random(2)}) {
      const StructProgrammTableType got = WindowRoundTrip(e, original);
      const StructProgrammTableType expected = ModelRoundTrip(original);
      for (std::size_t i = 0; i < got.bytes.size(); ++i) {
        QVERIFY2(got.bytes[i] == expected.bytes[i], qPrintable(QStringLiteral("offset %1: %2, model %3")
                                                                     .arg(i)
                                                                     .arg(got.bytes[i])
                                                                     .arg(expected.bytes[i])));
      }
      for (auto [first, last] : kUnboundRanges) {
        for (int i = first; i <= last; ++i) QCOMPARE(got.bytes[static_cast<std::size_t>(i)], original.bytes[static_cast<std::size_t>(i)]);
      }
      // A second pass changes nothing more.
      QVERIFY(WindowRoundTrip(e, got) == got);
    }
  }

  void ValuesShowAsTheEditorShowsThem() {
    Editor e;
    e.record.SetU16(113, 0x171E);  // 23:30
    e.record.SetU8(277, 0xA5);
    e.record.SetU8(120, 0x81);     // signed spin: -127
    e.record.SetU8(570, 8);        // combo item 8
    e.record.SetU16(284, 0x8001);  // check list of 16 items
    const char vin[] = "\xD2\xE5\xF1\xF2";  // "Тест" in the Cyrillic code page
    std::copy(vin, vin + 4, e.record.bytes.begin() + 604);
    e.form.PutDataToAllControlElem();
    QCOMPARE(Element<QLineEdit>(e.form, 91)->displayText(), QStringLiteral("23:30"));
    QCOMPARE(Element<QLineEdit>(e.form, 163)->displayText(), QStringLiteral("A5"));
    QCOMPARE(Element<QSpinBox>(e.form, 95)->value(), -127);
    QCOMPARE(Element<QComboBox>(e.form, 46)->currentText(), QStringLiteral("Датчик салона по CAN"));
    auto* list = Element<QListWidget>(e.form, 193);
    QCOMPARE(list->item(0)->checkState(), Qt::Checked);
    QCOMPARE(list->item(15)->checkState(), Qt::Checked);
    QCOMPARE(list->item(15)->text(), QStringLiteral("ZTK_K5"));
    QCOMPARE(Element<QLineEdit>(e.form, 197)->text(), QStringLiteral("Тест"));
  }

  // What the user types reaches the record as the masks' notation says: the
  // time's four digits without the colon, blanks for empty positions.
  void TypedValuesReachTheRecord() {
    Editor e;
    e.form.PutDataToAllControlElem();
    TypeInto(Element<QLineEdit>(e.form, 91), "0730");
    TypeInto(Element<QLineEdit>(e.form, 79), "12");
    TypeInto(Element<QLineEdit>(e.form, 163), "25");
    TypeInto(Element<QLineEdit>(e.form, 164), "");
    TypeInto(Element<QLineEdit>(e.form, 51), "  +79161234567890123  ");
    TypeInto(Element<QLineEdit>(e.form, 197), QStringLiteral("Ж中"));
    Element<QComboBox>(e.form, 142)->setCurrentIndex(2);
    e.form.GetDataFromAllControlElem();
    QCOMPARE(e.record.U8(113), 0x1E);  // minutes, 30
    QCOMPARE(e.record.U8(114), 0x07);  // hours
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(&e.record.bytes[104]), 3), QByteArray("12\0", 3));
    QCOMPARE(e.record.U8(277), 0x25);
    QCOMPARE(e.record.U8(278), 0x11);  // an empty hex byte
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(&e.record.bytes[0]), 16), QByteArray("+79161234567890\0", 16));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(&e.record.bytes[604]), 3), QByteArray("\xC6?\0", 3));
    QCOMPARE(e.record.U8(576), 2);

    TypeInto(Element<QLineEdit>(e.form, 91), "12");  // "12:__" reads "12  "
    e.form.GetDataFromAllControlElem();
    QCOMPARE(e.record.U16(113), 12);
  }

  // A hex byte with the letters A-F shows as the unit stores it and reads
  // back unchanged, untouched or typed (in either letter case).
  void HexByteWithLettersShowsAndReadsBack() {
    struct Case {
      std::uint8_t stored;
      const char* shown;
      const char* typed;  // nullptr: left as shown
      std::uint8_t read;
    };
    for (const Case& c : {Case{0x2A, "2A", nullptr, 0x2A}, Case{0xA5, "A5", nullptr, 0xA5},
                          Case{0x00, "00", "2A", 0x2A}, Case{0x00, "00", "a5", 0xA5}, Case{0x11, "11", "Fc", 0xFC}}) {
      Editor e;
      e.record.SetU8(277, c.stored);
      e.form.PutDataToAllControlElem();
      auto* edit = Element<QLineEdit>(e.form, 163);
      QCOMPARE(edit->displayText(), QString::fromLatin1(c.shown));
      if (c.typed != nullptr) {
        TypeInto(edit, QString::fromLatin1(c.typed));
        QCOMPARE(edit->displayText(), QString::fromLatin1(c.typed).toUpper());
      }
      e.form.GetDataFromAllControlElem();
      QCOMPARE(e.record.U8(277), c.read);
    }
  }

  // The block is chosen as the user chooses it, with the arrow keys on the
  // closed selector and from its popup; each edit lands in the bytes of the
  // block shown when it was made.
  void BlockChosenByKeyboardAndPopupTakesItsEdits() {
    Editor e;
    for (int block = 0; block < 10; ++block) e.record.SetU16(static_cast<std::size_t>(313 + 2 * block), static_cast<std::uint16_t>(100 + block));
    const StructProgrammTableType before = e.record;
    e.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&e.form));
    e.form.PageControl1()->setCurrentIndex(3);
    e.form.PutDataToAllControlElem();
    t4700::gui::CtrlChPage& page = e.form.BlockPage();
    QComboBox* selector = page.CB_CtrlChTable_Bl_Select;

    selector->setFocus();
    QTest::keyClick(selector, Qt::Key_Down);
    QTest::keyClick(selector, Qt::Key_Down);
    QCOMPARE(selector->currentText(), QStringLiteral("Блок 3"));
    QCOMPARE(e.form.CurCtrlChBlock(), 2);
    QCOMPARE(page.SE_CtrlChTable_DelayOn->value(), 102);
    page.SE_CtrlChTable_DelayOn->setValue(222);

    selector->showPopup();
    QAbstractItemView* popup = selector->view();
    QVERIFY(QTest::qWaitForWindowExposed(popup->window()));
    const QPoint sixth = popup->visualRect(selector->model()->index(5, 0)).center();
    QTest::mouseMove(popup->viewport(), sixth);
    QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, sixth);
    QTRY_VERIFY(!popup->isVisible());
    QCOMPARE(selector->currentText(), QStringLiteral("Блок 6"));
    QCOMPARE(e.form.CurCtrlChBlock(), 5);
    QCOMPARE(page.SE_CtrlChTable_DelayOn->value(), 105);
    page.SE_CtrlChTable_DelayOn->setValue(555);

    QTest::keyClick(selector, Qt::Key_Up);  // to block 5 and its own value
    QCOMPARE(page.SE_CtrlChTable_DelayOn->value(), 104);

    e.form.GetDataFromAllControlElem();
    StructProgrammTableType expected = ModelRoundTrip(before);
    expected.SetU16(313 + 2 * 2, 222);
    expected.SetU16(313 + 2 * 5, 555);
    for (std::size_t i = 0; i < expected.bytes.size(); ++i) {
      QVERIFY2(e.record.bytes[i] == expected.bytes[i], qPrintable(QStringLiteral("offset %1").arg(i)));
    }
  }

  void ByteSpinEditChangesByArrowsOnly() {
    Editor e;
    e.record.SetU8(131, 7);
    e.form.PutDataToAllControlElem();
    auto* spin = Element<QSpinBox>(e.form, 0);
    QTest::keyClicks(spin, "55");
    QCOMPARE(spin->value(), 7);
    QTest::keyClick(spin, Qt::Key_Up);
    QCOMPARE(spin->value(), 8);
    e.record.SetU8(131, 200);  // above the range 0..100
    e.form.PutDataToAllControlElem();
    QCOMPARE(spin->value(), 100);
  }

  void GridClickTogglesOneBit() {
    Editor e;
    e.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&e.form));
    e.form.PageControl1()->setCurrentIndex(1);
    e.form.PutDataToAllControlElem();
    QTableWidget* grid = e.form.StringGrid1();
    ClickCell(grid, 2, 3);  // "Нейтраль" on "INP4-/CH4"
    QCOMPARE(grid->item(2, 3)->text(), QStringLiteral("Нейтраль"));
    e.form.GetDataFromAllControlElem();
    QCOMPARE(e.record.U16(146 + 2 * 2), 0x0008);
    ClickCell(grid, 2, 3);
    QCOMPARE(grid->item(2, 3)->text(), QString());
    e.form.GetDataFromAllControlElem();
    QCOMPARE(e.record.U16(146 + 2 * 2), 0x0000);

    e.form.PageControl1()->setCurrentIndex(2);
    ClickCell(e.form.StringGrid2(), 21, 12);  // "Сирена" on "ZTK_K5"
    e.form.GetDataFromAllControlElem();
    QCOMPARE(e.record.U16(210 + 2 * 21), 0x1000);
  }

  // Bits 9 and 10 of an inputs row have no shown column but are kept; bits 11
  // to 15 have none and are dropped. Outputs keep bits 13 to 15 unshown.
  void GridsKeepTheirHiddenColumns() {
    Editor e;
    e.record.SetU16(146, 0x0600);
    e.record.SetU16(148, 0x8001);
    e.record.SetU16(210, 0xE000);
    e.form.PutDataToAllControlElem();
    for (int c = 0; c < 9; ++c) QCOMPARE(e.form.StringGrid1()->item(0, c)->text(), QString());
    QCOMPARE(e.form.StringGrid1()->item(1, 0)->text(), QStringLiteral("Тормоз"));
    for (int c = 0; c < 13; ++c) QCOMPARE(e.form.StringGrid2()->item(0, c)->text(), QString());
    e.form.GetDataFromAllControlElem();
    QCOMPARE(e.record.U16(146), 0x0600);
    QCOMPARE(e.record.U16(148), 0x0001);
    QCOMPARE(e.record.U16(210), 0xE000);
  }

  void BlockSwitchingKeepsEdits() {
    Editor e;
    e.record.SetU16(313, 10);  // block 1 delay on
    e.record.SetU16(315, 20);  // block 2 delay on
    e.form.PutDataToAllControlElem();
    t4700::gui::CtrlChPage& page = e.form.BlockPage();
    QCOMPARE(page.SE_CtrlChTable_DelayOn->value(), 10);
    page.SE_CtrlChTable_DelayOn->setValue(11);
    Tick(page.CLB_CtrlChTable_RealChMask, 15);
    Tick(page.CLB_CtrlChTable_EvOff, 24);
    page.SE_CtrlChTable_Temperature->setValue(-40);

    ChooseBlock(e.form, 1);
    QCOMPARE(e.form.CurCtrlChBlock(), 1);
    QCOMPARE(page.SE_CtrlChTable_DelayOn->value(), 20);
    QCOMPARE(page.CLB_CtrlChTable_RealChMask->item(15)->checkState(), Qt::Unchecked);
    ChooseBlock(e.form, 0);
    QCOMPARE(page.SE_CtrlChTable_DelayOn->value(), 11);
    QCOMPARE(page.CLB_CtrlChTable_RealChMask->item(15)->checkState(), Qt::Checked);
    QCOMPARE(page.CLB_CtrlChTable_EvOff->item(24)->checkState(), Qt::Checked);
    QCOMPARE(page.SE_CtrlChTable_Temperature->value(), -40);

    e.form.GetDataFromAllControlElem();
    QCOMPARE(e.record.U16(313), 11);
    QCOMPARE(e.record.U16(293), 0x8000);
    QCOMPARE(e.record.U16(437 + 4 * 24), 0x0001);
    QCOMPARE(e.record.I8(535), -40);
  }

  void ConditionOnBlock4SetsOneBit() {
    Editor e;
    e.record = Random(7);
    e.form.PutDataToAllControlElem();
    e.form.GetDataFromAllControlElem();
    const StructProgrammTableType before = e.record;
    e.form.PutDataToAllControlElem();
    ChooseBlock(e.form, 3);
    Tick(e.form.BlockPage().CLB_CtrlChTable_ConditionOn, 2, false);
    e.form.GetDataFromAllControlElem();
    StructProgrammTableType cleared = before;
    cleared.SetU16(423, static_cast<std::uint16_t>(before.U16(423) & ~0x0008));
    QVERIFY(e.record == cleared);

    e.form.PutDataToAllControlElem();
    ChooseBlock(e.form, 3);
    Tick(e.form.BlockPage().CLB_CtrlChTable_ConditionOn, 2);
    e.form.GetDataFromAllControlElem();
    StructProgrammTableType set = before;
    set.SetU16(423, static_cast<std::uint16_t>(before.U16(423) | 0x0008));
    QVERIFY(e.record == set);
  }

  void Block10ShowsTheWarningAndPutReturnsToBlock1() {
    Editor e;
    e.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&e.form));
    e.form.PageControl1()->setCurrentIndex(3);
    e.form.PutDataToAllControlElem();
    QLabel* warning = e.form.BlockPage().Label35;
    QVERIFY(!warning->isVisible());
    ChooseBlock(e.form, 9);
    QVERIFY(warning->isVisible());
    QCOMPARE(warning->text(), QStringLiteral("Канал будет работать как кодовый!!!"));
    QCOMPARE(warning->palette().color(QPalette::WindowText), QColor(Qt::red));
    ChooseBlock(e.form, 8);
    QVERIFY(!warning->isVisible());
    ChooseBlock(e.form, 9);
    e.form.PutDataToAllControlElem();
    QCOMPARE(e.form.BlockPage().CB_CtrlChTable_Bl_Select->currentText(), QStringLiteral("Блок 1"));
    QCOMPARE(e.form.CurCtrlChBlock(), 0);
    QVERIFY(!warning->isVisible());
  }

  void WheelScrollsThePageTwentyPixelsANotch() {
    Editor e;
    e.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&e.form));
    t4700::gui::EditorScrollBox* box = e.form.ScrollBox(1);
    QScrollBar* bar = box->verticalScrollBar();
    QVERIFY(bar->maximum() > 100);
    auto turn = [](QWidget* target, int angle) {
      QWheelEvent wheel(QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, angle), Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(target, &wheel);
    };
    turn(box->viewport(), -120);
    QCOMPARE(bar->value(), 20);
    turn(box->viewport(), -240);
    QCOMPARE(bar->value(), 60);
    turn(box->viewport(), 120);
    QCOMPARE(bar->value(), 40);
    // Over an unfocused spin edit the page scrolls and the value stays.
    auto* spin = Element<QSpinBox>(e.form, 1);
    const int value = spin->value();
    turn(spin, -120);
    QCOMPARE(bar->value(), 60);
    QCOMPARE(spin->value(), value);
  }

  void ShowingFocusesTheHolderOfThePage() {
    Editor e;
    e.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&e.form));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(e.form.FocusHolder(1)));
    e.form.PageControl1()->setCurrentIndex(2);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(e.form.FocusHolder(3)));
  }

  void ButtonsCloseWithTheirResults() {
    Editor e;
    for (const auto& [button, saved] : {std::pair{"ButtonClose", false}, std::pair{"ButtonSave", true}}) {
      auto* push = e.form.findChild<QPushButton*>(QString::fromLatin1(button));
      QVERIFY(push != nullptr);
      QVERIFY(!push->autoDefault());
      QTimer::singleShot(0, push, [push] { QTest::mouseClick(push, Qt::LeftButton); });
      QCOMPARE(e.form.ShowModal(), saved);
      QCOMPARE(e.form.result(), saved ? 1 : 2);
    }
  }

  // "Закрыть" takes nothing from the widgets.
  void CloseLeavesTheRecordAsPutLeftIt() {
    Editor e;
    e.record = Random(3);
    e.form.PutDataToAllControlElem();
    const StructProgrammTableType afterPut = e.record;
    Element<QSpinBox>(e.form, 99)->setValue(1);
    auto* close = e.form.findChild<QPushButton*>(QStringLiteral("ButtonClose"));
    QTimer::singleShot(0, close, [close] { QTest::mouseClick(close, Qt::LeftButton); });
    QVERIFY(!e.form.ShowModal());
    QVERIFY(e.record == afterPut);
  }
};

QTEST_MAIN(FormTProgTest)
#include "form_tprog_test.moc"
