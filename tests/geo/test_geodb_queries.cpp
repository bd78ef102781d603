// The examples of docs/geodb.md ("Finding items by place"): towns inside a box, items whose
// boxes meet a box and the town nearest a point, found through the sorted indexes and
// checked against a look at every item.
#include <cmath>
#include <numbers>
#include <random>
#include <set>

#include "geodb_test_util.h"
#include "math/QYR_math2.h"

using namespace gdbtest;

namespace {

// --- the examples, as the documentation shows them

// The towns inside the box South..North, West..East (degrees), by item number.
std::vector<int32_t> TownsInBox(qyr::TGeoDB& db, float South, float North, float West, float East) {
  std::vector<int32_t> found;
  const int32_t n = db.NumEntries();
  // The first position of the LatLow index whose key is South or more: the search gives
  // one position among equal keys, so step back over those before it.
  int32_t i = db.GetClosestLatLowIx(South);
  while (i > 1 && db.IxLatLow(i - 1).LLValue >= South) --i;
  for (; i <= n; ++i) {
    const qyr::TIxLLRec r = db.IxLatLow(i);  // r.index is the item number
    if (r.LLValue > North) break;
    const qyr::TgdbData d = db.SumData(r.index);
    if (d.ItemKind == qyr::TgdbItem::gitTown && d.LongLow >= West && d.LongLow <= East) found.push_back(r.index);
  }
  return found;
}

// The items of any kind whose boxes meet the box South..North, West..East.  Such an item
// begins south of North, so the LatLow index is walked from its start up to North.
std::vector<int32_t> ItemsMeetingBox(qyr::TGeoDB& db, float South, float North, float West, float East) {
  std::vector<int32_t> found;
  for (int32_t i = 1; i <= db.NumEntries(); ++i) {
    const qyr::TIxLLRec r = db.IxLatLow(i);
    if (r.LLValue > North) break;
    const qyr::TgdbData d = db.SumData(r.index);
    if (d.LatHigh >= South && d.LongLow <= East && d.LongHigh >= West) found.push_back(r.index);
  }
  return found;
}

// The town nearest to (Lat, Long) along the Earth's surface, and its distance in km; 0
// when the database holds no town.
int32_t NearestTown(qyr::TGeoDB& db, double Lat, double Long, double& Km) {
  const double R = 6371.0, KmPerDegree = R * std::numbers::pi / 180;
  int32_t best = 0;
  Km = INFINITY;
  // From Lat outwards through the LatLow index, up and then down: a town whose latitude
  // differs by d degrees is at least d * KmPerDegree away, so each side ends there.
  const auto visit = [&](int32_t i) {
    const qyr::TIxLLRec r = db.IxLatLow(i);
    if (std::fabs(r.LLValue - Lat) * KmPerDegree > Km) return false;
    const qyr::TgdbData d = db.SumData(r.index);
    if (d.ItemKind == qyr::TgdbItem::gitTown) {
      const double km = qyr::SphereGreatCircleDist(R, Lat, Long, d.LatLow, d.LongLow);
      if (km < Km) Km = km, best = r.index;
    }
    return true;
  };
  const int32_t start = db.GetClosestLatLowIx(Lat);
  for (int32_t i = start; i <= db.NumEntries() && visit(i); ++i) {
  }
  for (int32_t i = start - 1; i >= 1 && visit(i); --i) {
  }
  return best;
}

// --- the checks

class GeoDBQueries : public GeoDBTest {
 protected:
  qyr::TGeoDB db{nullptr};
  std::mt19937 rng{77};
  void SetUp() override {
    db.SetDBName(Base());
    db.SetLazyWrite(true);
    // Coordinates on a coarse grid, so that equal keys and items on the box's edges are
    // common; towns and polygons mixed.
    std::uniform_int_distribution<int> lat(-40, 40), lon(-80, 80), kind(0, 3);
    for (int k = 0; k < 600; ++k) {
      const float la = float(lat(rng)) / 2, lo = float(lon(rng)) / 2;
      if (kind(rng) != 0)
        db.AddTown("t", 0, 0, {la, lo}, 0, 0, 0);
      else
        db.AddLake("l", Poly({{la, lo}, {la + float(kind(rng)), lo + float(kind(rng)) * 2}}), 0, 0, 0, 0, 0, 0, 0, 0,
                   0);
    }
    db.SetLazyWrite(false);
  }
};

}  // namespace

TEST_F(GeoDBQueries, BoxesFoundThroughTheIndexAgreeWithEveryItem) {
  std::uniform_int_distribution<int> lat(-44, 44), lon(-84, 84), size(0, 12);
  for (int q = 0; q < 200; ++q) {
    const float s = float(lat(rng)) / 2, w = float(lon(rng)) / 2;
    const float n = s + float(size(rng)) / 2, e = w + float(size(rng));
    std::set<int32_t> towns, meeting;
    for (int32_t k = 1; k <= db.NumEntries(); ++k) {
      const qyr::TgdbData d = db.SumData(k);
      if (d.ItemKind == qyr::TgdbItem::gitTown && d.LatLow >= s && d.LatLow <= n && d.LongLow >= w && d.LongLow <= e)
        towns.insert(k);
      if (d.LatLow <= n && d.LatHigh >= s && d.LongLow <= e && d.LongHigh >= w) meeting.insert(k);
    }
    SCOPED_TRACE(std::to_string(s) + ".." + std::to_string(n) + " x " + std::to_string(w) + ".." + std::to_string(e));
    const std::vector<int32_t> t = TownsInBox(db, s, n, w, e), m = ItemsMeetingBox(db, s, n, w, e);
    EXPECT_EQ(std::set<int32_t>(t.begin(), t.end()), towns);
    EXPECT_EQ(t.size(), towns.size());
    EXPECT_EQ(std::set<int32_t>(m.begin(), m.end()), meeting);
    EXPECT_EQ(m.size(), meeting.size());
  }
  // An empty database finds nothing.
  qyr::TGeoDB none(nullptr);
  none.SetDBName(Path("none"));
  EXPECT_TRUE(TownsInBox(none, -90, 90, -180, 180).empty());
  EXPECT_TRUE(ItemsMeetingBox(none, -90, 90, -180, 180).empty());
  double km = 0;
  EXPECT_EQ(NearestTown(none, 0, 0, km), 0);
}

TEST_F(GeoDBQueries, NearestTownAgreesWithEveryTown) {
  std::uniform_real_distribution<double> lat(-60, 60), lon(-60, 60);
  for (int q = 0; q < 200; ++q) {
    const double la = lat(rng), lo = lon(rng);
    double bestKm = INFINITY;
    for (int32_t k = 1; k <= db.NumEntries(); ++k) {
      const qyr::TgdbData d = db.SumData(k);
      if (d.ItemKind == qyr::TgdbItem::gitTown)
        bestKm = std::min(bestKm, qyr::SphereGreatCircleDist(6371.0, la, lo, d.LatLow, d.LongLow));
    }
    double km = 0;
    const int32_t k = NearestTown(db, la, lo, km);
    ASSERT_GE(k, 1);
    EXPECT_EQ(db.SumData(k).ItemKind, qyr::TgdbItem::gitTown);
    EXPECT_NEAR(km, bestKm, 1e-6) << la << " " << lo;
    EXPECT_NEAR(qyr::SphereGreatCircleDist(6371.0, la, lo, db.SumData(k).LatLow, db.SumData(k).LongLow), km, 1e-9);
  }
}
