// A calibrated map with the report list of its landmarks: a map of a region generated in
// memory (calibrated by nine points of its frame), a few towns on it, and a list of their
// names and positions beside it.  Selecting a row highlights the town on the map.
#include <QApplication>

#include <cstdio>
#include <iterator>
#include <memory>
#include <string>

#include "geo/QYR_geomap.h"
#include "gui/QYR_replist.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/Grids.h"
#include "../run_form.h"

using namespace qyr;

namespace {

struct TTown {
  const char* Name;
  double Lat, Long;
};
constexpr TTown kTowns[] = {
    {"Alderby", 46.4, 9.6}, {"Brenholm", 47.1, 11.8}, {"Corvask", 48.3, 10.4},
    {"Dunmere", 47.7, 13.2}, {"Elstow", 46.9, 12.9},
};

std::string Degrees(double Value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", Value);
  return text;
}

class TMapForm : public TForm {
 public:
  explicit TMapForm(TComponent* AOwner) : TForm(AOwner) {
    SetCaption("Towns of the region");
    SetClientWidth(860);
    SetClientHeight(460);

    List = new TReportListView(this);
    List->SetName("Towns");
    List->SetParent(this);
    List->SetAlign(TAlign::alRight);
    List->SetWidth(260);
    List->SetNrOfColumns(3);
    List->SetNrOfRows(static_cast<int32_t>(std::size(kTowns)));
    List->SetColName(1, "Town");
    List->SetColName(2, "Latitude");
    List->SetColName(3, "Longitude");

    Map = new TGeoMap(this);
    Map->SetName("Map");
    Map->SetParent(this);
    Map->SetAlign(TAlign::alClient);
    // A map picture of 45.5..49.5 N, 8.5..14.5 E with a graticule every degree; the
    // corners, the middles of the edges and the centre of its frame calibrate it.
    Map->CreateEmptyMapInMemory(45.5, 8.5, 49.5, 14.5, 1.0, 1.0, 600, 460, true, nullptr);

    int32_t row = 1;
    for (const TTown& t : kTowns) {
      Map->AddLandMark(t.Lat, t.Long, 0, t.Name, 9, clNavy);
      List->SetElem(1, row, t.Name);
      List->SetElem(2, row, Degrees(t.Lat));
      List->SetElem(3, row, Degrees(t.Long));
      ++row;
    }

    // The event gives the grid's row, which counts the header rows too.  Data rows and
    // landmarks are numbered alike (both from 1).
    List->OnSelectCell = [this](TObject*, int32_t, int32_t GridRow, bool&) {
      const int32_t headers = (List->CommonHeaderVisible() ? 1 : 0) + (List->ColumnHeadersVisible() ? 1 : 0);
      const int32_t row = GridRow - headers + 1;
      if (row >= 1 && row <= Map->NumLandMarks()) Map->SetHighLightLandMark(row);
    };
  }

 private:
  TGeoMap* Map;
  TReportListView* List;
};

}  // namespace

int main(int argc, char** argv) {
  const examples::TCommandLine args = examples::ParseCommandLine(argc, argv);
  if (!args.Valid || !args.Files.empty()) {
    std::fputs("usage: map_landmarks [--screenshot FILE]\n", stderr);
    return 2;
  }
  QApplication app(argc, argv);
  // The form goes before the application object.
  auto form = std::make_unique<TMapForm>(nullptr);
  return examples::RunForm(form.get(), args.Screenshot);
}
