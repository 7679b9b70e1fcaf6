// TFormTProg2 on real widgets, and the two editors created in their start-up
// order over one element table.
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "app/form_tprog.h"
#include "app/form_tprog2.h"
#include "editor_fixture.h"
#include "settings/value_model.h"
#include "support/fake_backend.h"
#include "window_fixture.h"

using t4700::ElementTable;
using t4700::StructProgrammTable2Type;
using t4700::StructProgrammTableType;
using t4700::gui::TFormTProg;
using t4700::gui::TFormTProg2;
using t4700::gui::test::Element;

namespace {

using Editor2 = t4700::gui::test::OwnEditor<TFormTProg2, StructProgrammTable2Type>;

void TypeInto(QLineEdit* edit, const QString& text) {
  edit->clear();
  QTest::keyClicks(edit, text);
}

}  // namespace

class FormTProg2Test : public QObject {
  Q_OBJECT

 private slots:
  void WindowHasItsPageAndElements() {
    Editor2 e;
    QCOMPARE(e.form.windowTitle(), QStringLiteral("Таблица программирования 2"));
    QCOMPARE(e.form.size(), QSize(813, 412));
    QCOMPARE(e.form.Edit1()->geometry(), QRect(0, 0, 29, 15));
    // The header first, then the VIN edit at CurValueX - 40.
    QCOMPARE(e.form.ControlElem(512)->geometry(), QRect(30, 33, 93, e.form.ControlElem(512)->height()));
    QCOMPARE(e.form.Widgets().Caption(512)->text(), QStringLiteral("VIN"));
    QCOMPARE(e.form.Widgets().Headers().front()->text(), QStringLiteral("Настройки сообщений для сервиса"));
    for (std::uint16_t n = 512; n <= 516; ++n) QVERIFY(e.form.ControlElem(n) != nullptr);
  }

  // Created in start-up order over one element table, each editor fills its
  // own range of slots and keeps its own layout.
  void BothEditorsShareTheElementTable() {
    StructProgrammTableType tprog;
    StructProgrammTable2Type tprog2;
    ElementTable elements;
    TFormTProg first(nullptr, tprog, elements);
    TFormTProg2 second(nullptr, tprog2, elements);
    QCOMPARE(elements.ControlElems[0].kind, t4700::CtrlElemSpinByte);
    QCOMPARE(elements.ControlElems[212].kind, t4700::CtrlElemCheck);
    QCOMPARE(elements.ControlElems[213].kind, t4700::CtrlElemNone);
    QCOMPARE(elements.ControlElems[512].kind, t4700::CtrlElemText);
    QCOMPARE(elements.ControlElems[516].kind, t4700::CtrlElemPhone);
    QCOMPARE(first.ControlElem(0)->pos(), QPoint(70, 36));
    QCOMPARE(second.ControlElem(512)->pos(), QPoint(30, 33));
  }

  // The windows of a run edit the records of the main window's session.
  void EditorsOfTheRunEditTheSessionRecords() {
    t4700::test::FakeHid hid;
    t4700::gui::test::WindowFixture f(hid.MakeBackend());
    t4700::Session& session = f.fMain().session();
    QCOMPARE(session.TProgEditor, static_cast<t4700::TableEditor*>(&f.windows().FormTProg()));
    QCOMPARE(session.Elements.ControlElems[0].kind, t4700::CtrlElemSpinByte);
    QCOMPARE(session.Elements.ControlElems[512].kind, t4700::CtrlElemText);
    session.TProg.SetU8(131, 42);
    session.TProg2.SetU32(18, 1234);
    session.TProgEditor->PutDataToAllControlElem();
    session.TProg2Editor->PutDataToAllControlElem();
    auto* level = qobject_cast<QSpinBox*>(f.windows().FormTProg().ControlElem(0));
    QCOMPARE(level->value(), 42);
    QCOMPARE(Element<QSpinBox>(f.windows().FormTProg2(), 513)->value(), 1234);
    level->setValue(43);
    Element<QSpinBox>(f.windows().FormTProg2(), 513)->setValue(4321);
    session.TProgEditor->GetDataFromAllControlElem();
    session.TProg2Editor->GetDataFromAllControlElem();
    QCOMPARE(session.TProg.U8(131), 43);
    QCOMPARE(session.TProg2.U32(18), 4321u);
  }

  void UneditedRecordComesBackAsTheModelStoresIt() {
    Editor2 e;
    for (std::uint8_t fill : {std::uint8_t{0xFF}, std::uint8_t{0x00}, std::uint8_t{0x41}}) {
      StructProgrammTable2Type original;
      original.bytes.fill(fill);
      e.record = original;
      e.form.PutDataToAllControlElem();
      e.form.GetDataFromAllControlElem();
      StructProgrammTable2Type expected = original;
      t4700::TProg2EditorModel model;
      model.PutDataToAllControlElem(expected);
      model.GetDataFromAllControlElem(expected);
      QVERIFY(e.record == expected);
      for (std::size_t i = 46; i < 64; ++i) QCOMPARE(e.record.bytes[i], original.bytes[i]);
    }
  }

  void TypedValuesReachTheRecord() {
    Editor2 e;
    e.form.PutDataToAllControlElem();
    TypeInto(Element<QLineEdit>(e.form, 512), "XTA21099012345678901");
    Element<QSpinBox>(e.form, 513)->setValue(150000);
    auto* interval = Element<QSpinBox>(e.form, 515);
    interval->clear();
    QTest::keyClicks(interval, "2000001");
    interval->clearFocus();
    QTest::keyClick(interval, Qt::Key_Enter);
    TypeInto(Element<QLineEdit>(e.form, 516), "+74951112233");
    e.form.GetDataFromAllControlElem();
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(e.record.bytes.data()), 18),
             QByteArray("XTA21099012345678\0", 18));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(&e.record.bytes[18]), 4), QByteArray("\xF0\x49\x02\x00", 4));
    QVERIFY(e.record.U32(26) <= 2000000);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(&e.record.bytes[30]), 13), QByteArray("+74951112233\0", 13));
  }

  void MileageAboveTheRangeIsClamped() {
    Editor2 e;
    e.record.SetU32(18, 2000001);
    e.record.SetU32(22, 0xFFFFFFFF);
    e.form.PutDataToAllControlElem();
    QCOMPARE(Element<QSpinBox>(e.form, 513)->value(), 2000000);
    QCOMPARE(Element<QSpinBox>(e.form, 514)->value(), 2000000);
    e.form.GetDataFromAllControlElem();
    QCOMPARE(e.record.U32(18), 2000000u);
    QCOMPARE(e.record.U32(22), 2000000u);
  }

  void ButtonsCloseWithTheirResults() {
    Editor2 e;
    for (const auto& [button, saved] : {std::pair{"ButtonClose", false}, std::pair{"ButtonSave", true}}) {
      auto* push = e.form.findChild<QPushButton*>(QString::fromLatin1(button));
      QVERIFY(push != nullptr);
      QTimer::singleShot(0, push, [push] { QTest::mouseClick(push, Qt::LeftButton); });
      QCOMPARE(e.form.ShowModal(), saved);
      QCOMPARE(e.form.result(), saved ? 1 : 2);
    }
  }
};

QTEST_MAIN(FormTProg2Test)
#include "form_tprog2_test.moc"
