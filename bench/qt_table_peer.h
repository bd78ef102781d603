// The QTableView peer of the grid benchmarks at its best: fixed row heights (25) and
// column widths (65), so that it never measures its contents.
#pragma once

#include <QAbstractItemModel>
#include <QApplication>
#include <QHeaderView>
#include <QTableView>

namespace qyr::bench {

// Shows Model in View with fixed cell sizes, W x H pixels, and lets the first layout run.
inline void ShowFixedCellTable(QTableView& View, QAbstractItemModel* Model, int W, int H) {
  View.setModel(Model);
  View.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  View.verticalHeader()->setDefaultSectionSize(25);
  View.horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  View.horizontalHeader()->setDefaultSectionSize(65);
  View.resize(W, H);
  View.show();
  QApplication::processEvents();
}

}  // namespace qyr::bench
