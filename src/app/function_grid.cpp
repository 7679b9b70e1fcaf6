#include "app/function_grid.h"

#include <QHeaderView>

#include "app/editor_look.h"
#include "app/utf8_text.h"

namespace t4700::gui {
namespace {

QStringList Titles(std::span<const std::string_view> titles) {
  QStringList list;
  for (std::string_view title : titles) list << FromUtf8(title);
  return list;
}

}  // namespace

FunctionGrid::FunctionGrid(const GridDesc& desc, QWidget* parent)
    : QTableWidget(desc.RowCount() - 1, desc.ColumnCount() - 1, parent),
      desc_(desc),
      rowMasks_(static_cast<std::size_t>(desc.RowCount() - 1), 0) {
  setObjectName(FromUtf8(desc.name));
  setFrameShape(QFrame::NoFrame);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setCornerButtonEnabled(false);
  setWordWrap(false);

  setHorizontalHeaderLabels(Titles(desc.columnTitles));
  setVerticalHeaderLabels(Titles(desc.rowTitles));
  QHeaderView* columns = horizontalHeader();
  columns->setSectionResizeMode(QHeaderView::Fixed);
  columns->setMinimumSectionSize(10);
  columns->setDefaultSectionSize(desc.columnWidth);
  columns->setFixedHeight(desc.rowHeight);
  columns->setHighlightSections(false);
  QHeaderView* rows = verticalHeader();
  rows->setSectionResizeMode(QHeaderView::Fixed);
  rows->setMinimumSectionSize(10);
  rows->setDefaultSectionSize(desc.rowHeight);
  rows->setFixedWidth(desc.firstColumnWidth);
  rows->setHighlightSections(false);

  // Blue cells, navy title cells, white text; a point smaller than the
  // window, so the titles fit the 55-pixel columns.
  StyleCaption(this);
  QFont small = font();
  small.setPointSizeF(small.pointSizeF() - 1);
  setFont(small);
  columns->setFont(small);
  rows->setFont(small);
  setStyleSheet(QStringLiteral("QHeaderView { background-color: #0000ff; }"
                               "QHeaderView::section { background-color: #000080; color: white; "
                               "border: 1px solid #0000c0; padding: 0px 1px; }"
                               "QTableCornerButton::section { background-color: #000080; border: 1px solid #0000c0; }"));

  for (int r = 0; r < rowCount(); ++r) {
    for (int c = 0; c < columnCount(); ++c) {
      auto* item = new QTableWidgetItem;
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      setItem(r, c, item);
    }
  }
  connect(this, &QTableWidget::cellClicked, this, &FunctionGrid::ToggleCell);
}

void FunctionGrid::Fill(const StructProgrammTableType& record) {
  for (int r = 0; r < rowCount(); ++r) {
    const std::uint16_t mask = ReadGridRow(record, desc_, r) & desc_.StoredMask();
    rowMasks_[static_cast<std::size_t>(r)] = mask;
    for (int c = 0; c < columnCount(); ++c) item(r, c)->setText(FromUtf8(GridCellText(desc_, r, (mask >> c) & 1)));
  }
}

void FunctionGrid::Read(StructProgrammTableType& record) const {
  const auto shown = static_cast<std::uint16_t>((1u << columnCount()) - 1u);
  for (int r = 0; r < rowCount(); ++r) {
    auto mask = static_cast<std::uint16_t>(rowMasks_[static_cast<std::size_t>(r)] & ~shown);
    for (int c = 0; c < columnCount(); ++c) {
      if (GridCellMarked(item(r, c)->text().toStdString())) mask = static_cast<std::uint16_t>(mask | (1u << c));
    }
    WriteGridRow(record, desc_, r, mask);
  }
}

void FunctionGrid::ToggleCell(int row, int column) {
  QTableWidgetItem* cell = item(row, column);
  if (cell == nullptr) return;
  const std::string text = cell->text().toStdString();
  cell->setText(FromUtf8(ToggledGridCellText(desc_, row, text)));
}

}  // namespace t4700::gui
