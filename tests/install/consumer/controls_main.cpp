// A program outside the source tree that links the two static control libraries: a chart
// and a 3-D plot made off screen.
#include <QApplication>

#include "chart/QYR_vexa.h"
#include "plot3d/QYR_plot3d.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  qyr::TVexa chart(nullptr);
  chart.AddMark(1.0, 2.0, 1);
  qyr::TPlot3D plot(nullptr);
  plot.SetRangeXLow(-2.5);
  return chart.NumItems() == 1 && plot.RangeXLow() == -2.5 ? 0 : 1;
}
