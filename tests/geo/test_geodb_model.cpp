// A seeded random run of adds of every kind, replaces, deletes, updates, LazyWrite
// switches, reopenings and garbage collections, checked after every step against a plain
// in-memory model of the database.
#include <algorithm>
#include <cctype>
#include <memory>
#include <random>

#include "geodb_test_util.h"

using namespace qyr;
using namespace gdbtest;

namespace {

// The model's record of one item, compared in Check against SumData, RetrievePolygon and
// RetrieveBLOB; box is kept in the same order as the four coordinate indexes that Check walks with
// e = 0..3.
struct ModelItem {
  int32_t id = 0;
  std::string name;
  TgdbItem kind = TgdbItem::gitUndefined;
  float box[4] = {0, 0, 0, 0};  // LatLow, LatHigh, LongLow, LongHigh
  uint8_t cls = 0;
  int32_t tag = 0;
  TgdbPolygon poly;
  Bytes blob;
  TMetaInfo meta;
};

// The model keeps items[k-1] matching database entry k, and highest matching HighestID(). Every
// operation in the test updates both sides in the same way before Check runs.
class Model : public GeoDBTest {
 protected:
  // A fixed seed, so a failing run repeats step for step.
  std::mt19937 rng{20261213};
  std::unique_ptr<TGeoDB> db;
  std::vector<ModelItem> items;
  int32_t highest = 0;

  // Gives 0..n-1; n must be positive, since the modulo by zero is undefined.
  int Rand(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
  // Coordinates from a small set, so that equal keys are common.
  float Coord() { return static_cast<float>(Rand(9) - 4) * 2.5f; }

  // Each call makes a new component on the same base name; the test closes the previous one first
  // (SetDBName("")) before reopening this way.
  void Open() {
    db = std::make_unique<TGeoDB>(nullptr);
    db->SetDBName(Base());
  }

  // Builds a random item of the given kind without touching the database; id stays 0 until Store
  // assigns it.
  ModelItem MakeItem(TgdbItem kind) {
    ModelItem m;
    m.kind = kind;
    // Names repeat, in either case.
    const int name = Rand(2000);
    // For example 1234 gives "ITEM 234" and 234 gives "item 234", so the same number turns up in
    // both cases.
    m.name = (name < 1000 ? "item " : "ITEM ") + std::to_string(name % 1000);
    m.cls = static_cast<uint8_t>(Rand(4));
    m.tag = Rand(100000) - 50000;
    // A town is a point, so its box has low equal to high in both axes.
    if (kind == TgdbItem::gitTown) {
      const float la = Coord(), lo = Coord();
      m.box[0] = m.box[1] = la;
      m.box[2] = m.box[3] = lo;
    } else if (kind == TgdbItem::gitBLOB) {
      for (float& b : m.box) b = Coord();
      // One BLOB in three gets up to 39999 bytes, the others fewer than 50; zero bytes is
      // possible.
      m.blob.resize(static_cast<std::size_t>(Rand(3) == 0 ? Rand(40000) : Rand(50)));
      for (auto& b : m.blob) b = static_cast<uint8_t>(Rand(256));
      m.meta.Caption = "cap" + std::to_string(Rand(100));
      m.meta.Comment = "comment";
    } else {
      // 0..5 points. The box starts inverted so the first point sets both bounds; with no points
      // it stays {90, -90, 180, -180}, and the model expects that inverted box back.
      const int n = Rand(6);
      float box[4] = {90, -90, 180, -180};
      for (int i = 0; i < n; ++i) {
        const TSCoords p{Coord(), Coord()};
        m.poly.push_back(p);
        box[0] = std::min(box[0], p.Latit);
        box[1] = std::max(box[1], p.Latit);
        box[2] = std::min(box[2], p.Longit);
        box[3] = std::max(box[3], p.Longit);
      }
      std::copy(box, box + 4, m.box);
    }
    return m;
  }

  // Stores m as item `entry` (0: a new item) through the matching adder or replacer.
  void Store(ModelItem& m, int entry) {
    const float* b = m.box;
    const bool closed = Rand(2) == 1;
    const int way = Rand(3);
    // r starts at entry and is only checked for adds; the replacers' results are not used.
    int r = entry;
    switch (m.kind) {
      case TgdbItem::gitTown:
        if (entry == 0) r = db->AddTown(m.name, 1.5, 0, {b[0], b[2]}, 0, m.cls, m.tag);
        else db->ReplaceTown(entry, m.name, 1.5, 0, {b[0], b[2]}, 0, m.cls, m.tag);
        break;
      case TgdbItem::gitBorder:
      case TgdbItem::gitCity:
        if (entry == 0)
          r = m.kind == TgdbItem::gitBorder ? db->AddBorder(m.name, m.poly, closed, 0, 0, 9, 9, 9, 9, 0, m.cls, m.tag)
                                            : db->AddCity(m.name, m.poly, closed, 0, 0, 9, 9, 9, 9, 0, m.cls, m.tag);
        else if (m.kind == TgdbItem::gitBorder)
          db->ReplaceBorder(entry, m.name, m.poly, closed, 0, 0, 9, 9, 9, 9, 0, m.cls, m.tag);
        else
          db->ReplaceCity(entry, m.name, m.poly, closed, 0, 0, 9, 9, 9, 9, 0, m.cls, m.tag);
        break;
      case TgdbItem::gitLake:
        if (entry == 0) r = db->AddLake(m.name, m.poly, 0, 0, 9, 9, 9, 9, 0, m.cls, m.tag);
        else db->ReplaceLake(entry, m.name, m.poly, 0, 0, 9, 9, 9, 9, 0, m.cls, m.tag);
        break;
      case TgdbItem::gitRiver:
        if (entry == 0) r = db->AddRiver(m.name, m.poly, 0, 0, 9, 9, 9, 9, 0, m.cls, m.tag);
        else db->ReplaceRiver(entry, m.name, m.poly, 0, 0, 9, 9, 9, 9, 0, m.cls, m.tag);
        break;
      case TgdbItem::gitRoad:
        if (entry == 0) r = db->AddRoad(m.name, m.poly, 0, 0, 9, 9, 9, 9, 0, m.cls, m.tag);
        else db->ReplaceRoad(entry, m.name, m.poly, 0, 0, 9, 9, 9, 9, 0, m.cls, m.tag);
        break;
      case TgdbItem::gitRoute:
        if (entry == 0) r = db->AddRoute(m.name, m.poly, 0, 0, 9, 9, 9, 9, 0, m.cls, m.tag);
        else db->ReplaceRoute(entry, m.name, m.poly, 0, 0, 9, 9, 9, 9, 0, m.cls, m.tag);
        break;
      case TgdbItem::gitBLOB: {
        // way picks one of three BLOB paths: a raw buffer, a memory stream, or a source file on
        // disk.
        if (way == 0) {
          if (entry == 0)
            r = db->AddBLOB(m.name, 0, 0, b[0], b[1], b[2], b[3], 0, m.cls, m.tag, m.meta, m.blob.data(),
                            static_cast<int32_t>(m.blob.size()));
          else
            db->ReplaceBLOB(entry, m.name, 0, 0, b[0], b[1], b[2], b[3], 0, m.cls, m.tag, m.meta, m.blob.data(),
                            static_cast<int32_t>(m.blob.size()));
        } else if (way == 1) {
          TMemoryStream s;
          // An empty blob writes nothing, leaving the stream empty.
          if (!m.blob.empty()) s.WriteBuffer(m.blob.data(), static_cast<int64_t>(m.blob.size()));
          if (entry == 0)
            r = db->AddBLOB(m.name, 0, 0, b[0], b[1], b[2], b[3], 0, m.cls, m.tag, m.meta, s);
          else
            db->ReplaceBLOB(entry, m.name, 0, 0, b[0], b[1], b[2], b[3], 0, m.cls, m.tag, m.meta, s);
        } else {
          // The data goes to a file named after the item, and the model then expects the stored
          // name and FilePath to be the source's: "item 7" is stored as "src item 7".
          const std::string src = Path("src " + m.name);
          WriteFile(src, m.blob);
          m.name = "src " + m.name;
          m.meta.FilePath = src;
          if (entry == 0)
            r = db->AddBLOB(src, 0, 0, b[0], b[1], b[2], b[3], 0, m.cls, m.tag, m.meta);
          else
            db->ReplaceBLOB(entry, src, 0, 0, b[0], b[1], b[2], b[3], 0, m.cls, m.tag, m.meta);
        }
        break;
      }
      default:
        break;
    }
    // An add must get the next identifier and land at the end, so its returned index must equal
    // the new items.size(). A replace keeps the old identifier and position.
    if (entry == 0) {
      m.id = ++highest;
      items.push_back(m);
      ASSERT_EQ(r, static_cast<int>(items.size()));
    } else {
      m.id = items[static_cast<std::size_t>(entry - 1)].id;
      items[static_cast<std::size_t>(entry - 1)] = m;
    }
  }

  // Compares everything a user can read: counts, each entry's data, the identifier lookup, polygon
  // and BLOB retrieval, the name searches and the five indexes.
  void Check(int step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const int n = static_cast<int>(items.size());
    ASSERT_EQ(db->NumEntries(), n);
    ASSERT_EQ(db->HighestID(), highest);
    for (int k = 1; k <= n; ++k) {
      const ModelItem& m = items[static_cast<std::size_t>(k - 1)];
      const TgdbData d = db->SumData(k);
      // ASSERT rather than EXPECT: once an entry holds the wrong item, every later comparison for
      // it would fail too.
      ASSERT_EQ(d.ItemId, m.id) << k;
      EXPECT_EQ(d.Name, m.name);
      EXPECT_EQ(d.ItemKind, m.kind);
      EXPECT_EQ(d.ClassFlag, m.cls);
      EXPECT_EQ(d.Tag, m.tag);
      EXPECT_EQ((std::array{d.LatLow, d.LatHigh, d.LongLow, d.LongHigh}),
                (std::array{m.box[0], m.box[1], m.box[2], m.box[3]}));
      EXPECT_EQ(db->SearchForItemID(m.id), k);
      TgdbPolygon p;
      // Towns and BLOBs have no polygon, so RetrievePolygon must answer false for them.
      // RetrieveBLOB must answer true only for BLOBs.
      const bool isPoly = m.kind != TgdbItem::gitTown && m.kind != TgdbItem::gitBLOB;
      ASSERT_EQ(db->RetrievePolygon(k, p), isPoly);
      if (isPoly) {
        EXPECT_EQ(p, m.poly);
      }
      TMetaInfo mi;
      TMemoryStream s;
      ASSERT_EQ(db->RetrieveBLOB(k, mi, s), m.kind == TgdbItem::gitBLOB);
      if (m.kind == TgdbItem::gitBLOB) {
        EXPECT_EQ(s.Bytes(), m.blob);
        EXPECT_EQ(mi, m.meta);
      }
    }
    // The searches by name answer what a scan of the items in order does, for stored
    // names in other cases and for names that are stored by no item.
    auto scan = [&](const std::string& name, int kind, int start, int cls) {
      // The expected answer is the first k from max(start, 1) whose name matches. With kind < 0
      // only the name counts; otherwise kind and class must match too. 0 means no item matches.
      for (int k = std::max(start, 1); k <= n; ++k) {
        const ModelItem& m = items[static_cast<std::size_t>(k - 1)];
        if (SameText(m.name, name) && (kind < 0 || (int(m.kind) == kind && m.cls == cls))) return k;
      }
      return 0;
    };
    // A generator of its own, seeded by the step, so the queries differ per step yet repeat across
    // runs and leave rng untouched.
    std::mt19937 qrng(static_cast<unsigned>(step));
    for (int q = 0; q < 20; ++q) {
      // Three queries in four take a stored name when there is one; every fourth takes "item N",
      // which may belong to no item.
      std::string name = n > 0 && q % 4 != 3 ? items[qrng() % static_cast<unsigned>(n)].name
                                              : "item " + std::to_string(qrng() % 1000);
      for (char& c : name)
        if (qrng() % 2) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      // start runs from -1 to n; with n = 5, qrng() % 7 - 1 gives -1..5.
      const int kind = static_cast<int>(qrng() % 9), start = static_cast<int>(qrng() % (n + 2)) - 1,
                cls = static_cast<int>(qrng() % 4);
      EXPECT_EQ(db->SearchData(name), scan(name, -1, 1, 0)) << name;
      EXPECT_EQ(db->SearchData(name, TgdbItem(kind), start, uint8_t(cls)), scan(name, kind, start, cls))
          << name << " " << kind << " " << start << " " << cls;
    }
    // Every index ascending, each item once, under its own key.
    std::vector<int> seen(static_cast<std::size_t>(n) + 1);
    for (int i = 1; i <= n; ++i) {
      const TIxItemIDRec r = db->IxItemID(i);
      ASSERT_TRUE(r.index >= 1 && r.index <= n);
      ++seen[static_cast<std::size_t>(r.index)];
      EXPECT_EQ(r.ItemID, items[static_cast<std::size_t>(r.index - 1)].id);
      if (i > 1) {
        // Strictly ascending, because identifiers are unique.
        EXPECT_LT(db->IxItemID(i - 1).ItemID, r.ItemID);
      }
    }
    for (int e = 0; e < 4; ++e) {
      auto get = [&](int i) {
        switch (e) {
          case 0: return db->IxLatLow(i);
          case 1: return db->IxLatHigh(i);
          case 2: return db->IxLongLow(i);
          default: return db->IxLongHigh(i);
        }
      };
      for (int i = 1; i <= n; ++i) {
        const TIxLLRec r = get(i);
        ASSERT_TRUE(r.index >= 1 && r.index <= n);
        ++seen[static_cast<std::size_t>(r.index)];
        EXPECT_EQ(r.LLValue, items[static_cast<std::size_t>(r.index - 1)].box[e]);
        if (i > 1) {
          // Only non-decreasing, since Coord makes equal coordinates common.
          EXPECT_LE(get(i - 1).LLValue, r.LLValue);
        }
      }
    }
    for (int k = 1; k <= n; ++k) EXPECT_EQ(seen[static_cast<std::size_t>(k)], 5) << k;
  }
};

}  // namespace

TEST_F(Model, RandomOperationsAgreeWithThePlainModel) {
  const NoDiskWaits fast;
  Open();
  const TgdbItem kinds[] = {TgdbItem::gitBorder, TgdbItem::gitTown,  TgdbItem::gitCity, TgdbItem::gitLake,
                            TgdbItem::gitRiver,  TgdbItem::gitRoad,  TgdbItem::gitRoute, TgdbItem::gitBLOB};
  int lazySwitches = 0, reopenings = 0, deletes = 0, replaces = 0;
  // op picks the step: 0–44 add (also whenever the database is empty), 45–59 replace, 60–74
  // delete, 75–79 update basic data, 80–89 toggle LazyWrite, 90–94 reopen, 95–96 garbage
  // collection, 97–99 close and open a new component.
  for (int step = 0; step < 400; ++step) {
    const int op = Rand(100);
    const int n = static_cast<int>(items.size());
    if (op < 45 || n == 0) {
      ModelItem m = MakeItem(kinds[Rand(8)]);
      Store(m, 0);
    } else if (op < 60) {
      ModelItem m = MakeItem(kinds[Rand(8)]);
      Store(m, 1 + Rand(n));
      ++replaces;
    } else if (op < 75) {
      const int k = 1 + Rand(n);
      db->DeleteData(k);
      // The model expects DeleteData to move the last item into slot k. When k is the last slot
      // this is a self-assignment followed by the pop.
      items[static_cast<std::size_t>(k - 1)] = items.back();
      items.pop_back();
      ++deletes;
    } else if (op < 80) {
      const int k = 1 + Rand(n);
      // Only name, tag and the latitude bounds change. The model moves the box only for towns, so
      // for other kinds Check expects the stored box to stay as it was.
      TgdbData u = db->SumData(k);
      u.Name = "updated " + std::to_string(step);
      u.Tag = step;
      u.LatLow = u.LatHigh = Coord();
      db->UpdateBasicData(k, u);
      ModelItem& m = items[static_cast<std::size_t>(k - 1)];
      m.name = u.Name;
      m.tag = u.Tag;
      if (m.kind == TgdbItem::gitTown) m.box[0] = m.box[1] = u.LatLow;
    } else if (op < 90) {
      db->SetLazyWrite(!db->LazyWrite());
      ++lazySwitches;
    } else if (op < 95) {
      // Reopening, sometimes by a fresh component while the old one's lazy indexes are
      // not written (they are repaired when opened).
      if (Rand(2) == 0) {
        // Opening the same name again on the component that already holds it.
        db->SetDBName(Base());
      } else {
        auto fresh = std::make_unique<TGeoDB>(nullptr);
        fresh->SetDBName(Base());
        // The new component opens while the old one still has the database open, then takes over
        // its LazyWrite setting before the old one is closed.
        fresh->SetLazyWrite(db->LazyWrite());
        db->SetLazyWrite(false);
        db->SetDBName("");
        db = std::move(fresh);
      }
      ++reopenings;
    } else if (op < 97) {
      db->GarbageCollection();
    } else {
      db->SetDBName("");
      Open();
      ++reopenings;
    }
    Check(step);
    // Stops at the first failure so one mismatch is not followed by hundreds of follow-on ones.
    if (HasFatalFailure() || HasFailure()) return;
  }
  // Checks that the random mix really exercised each kind of operation enough times.
  EXPECT_GT(lazySwitches, 10);
  EXPECT_GT(reopenings, 10);
  EXPECT_GT(deletes, 20);
  EXPECT_GT(replaces, 20);
}
