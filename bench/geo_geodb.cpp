// The geographic database side by side with SQLite: one table with the summary fields and
// a payload column, indexed on the identifier (the row key) and the four box edges.
//   - bulk load of 10^5 towns and 10^4 polygons of 100 points: LazyWrite against inserts
//     in one transaction;
//   - 10^6 SearchForItemID and 10^6 GetClosestLatLowIx against prepared point queries;
//   - RetrievePolygon of all 10^4 polygons against reads of the payload column;
//   - 10^4 adds with LazyWrite off (five index rewrites per add) against 10^4 inserts
//     that each commit;
//   - 10^4 SearchData by name in mixed case (one in ten absent) against a query on an
//     index of the name with NOCASE collation, the first item by number;
//   - 10^4 area look-ups (2 x 2 degree boxes) through the southern-edge index, testing
//     each candidate's western edge, against a range query on the same kind of index;
//   - bulk deletions under LazyWrite: 1000 items from 10^4 and from 10^5 towns, taken from
//     the front (item 1 each time), the back (the last item) and at random, 100 at random
//     from 10^6 towns, and switching LazyWrite off afterwards (timed apart); and 20
//     deletions from 10^5 towns with LazyWrite off; against the component as it was at
//     18b73b9, before deletions wrote a journal (bench/peers/former_geodb.h): both on copies
//     of the same files, brought to the disk before the clock runs.
// SQLite runs with synchronous=OFF, as the database component does not flush to the disk
// either, with a page cache and memory map large enough for the whole file, as the
// component holds its summary and indexes in memory, and in exclusive locking mode, as
// only one program uses the files.  Each benchmark is repeated with random interleaving; medians are compared.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#ifdef QYR_HAVE_SQLITE3
#include <sqlite3.h>
#endif

#include "base/QYR_dstruct.h"
#include "bench/bench_main.h"
#include "geo/QYR_GeoDB.h"
#ifdef QYR_HAVE_FORMER_GEODB
#include "bench/peers/former_geodb.h"
#endif

using namespace qyr;

namespace {

constexpr int kTowns = 100000;
constexpr int kPolygons = 10000;
constexpr int kPoints = 100;
constexpr int kLookups = 1000000;
constexpr int kNameLookups = 10000;
constexpr int kAreaLookups = 10000;

// What both sides found, to be compared once both have run.
int64_t NamesFound[2] = {-1, -1}, AreaFound[2] = {-1, -1};

std::string ScratchDir() {
  static const std::string dir = [] {
    std::string t = (std::filesystem::temp_directory_path() / "qyr-bench-geodb-XXXXXX").string();
    if (!mkdtemp(t.data())) std::abort();
    return t;
  }();
  return dir;
}

struct Town {
  std::string name;
  float lat, lon, alt;
};

const std::vector<Town>& Towns() {
  static const std::vector<Town> v = [] {
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> la(-90, 90), lo(-180, 180), al(0, 4000);
    std::vector<Town> r(kTowns);
    for (int i = 0; i < kTowns; ++i) r[i] = {"town " + std::to_string(i), la(rng), lo(rng), al(rng)};
    return r;
  }();
  return v;
}

const std::vector<TgdbPolygon>& Polygons() {
  static const std::vector<TgdbPolygon> v = [] {
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> la(-89, 89), lo(-179, 179), d(-1, 1);
    std::vector<TgdbPolygon> r(kPolygons);
    for (auto& p : r) {
      const float a = la(rng), b = lo(rng);
      for (int j = 0; j < kPoints; ++j) p.push_back({a + d(rng), b + d(rng)});
    }
    return r;
  }();
  return v;
}

void Box(const TgdbPolygon& p, float box[4]) {
  box[0] = 90, box[1] = -90, box[2] = 180, box[3] = -180;
  for (const auto& c : p) {
    box[0] = std::min(box[0], c.Latit);
    box[1] = std::max(box[1], c.Latit);
    box[2] = std::min(box[2], c.Longit);
    box[3] = std::max(box[3], c.Longit);
  }
}

void RemoveSet(const std::string& base) {
  for (const char* e : {".qyrgds", ".qyrgdd", ".qyrgi0", ".qyrgi1", ".qyrgi2", ".qyrgi3", ".qyrgi4", ".sqlite"})
    std::filesystem::remove(base + e);
}

void LoadOurs(const std::string& base, int towns, int polygons, bool lazy) {
  RemoveSet(base);
  TGeoDB db(nullptr);
  db.SetDBName(base);
  db.SetLazyWrite(lazy);
  for (int i = 0; i < towns; ++i) {
    const Town& t = Towns()[i];
    db.AddTown(t.name, 46000.0, 0, {t.lat, t.lon}, t.alt, 1, i);
  }
  for (int i = 0; i < polygons; ++i) db.AddRiver("river", Polygons()[i], 46000.0, 0, 0, 0, 0, 0, 0, 2, i);
  db.SetLazyWrite(false);
}

std::vector<int32_t> LookupIds() {
  std::mt19937 rng(3);
  std::uniform_int_distribution<int32_t> id(1, kTowns + kPolygons);
  std::vector<int32_t> r(kLookups);
  for (auto& x : r) x = id(rng);
  return r;
}

std::vector<double> LookupLats() {
  std::mt19937 rng(4);
  std::uniform_real_distribution<double> la(-95, 95);
  std::vector<double> r(kLookups);
  for (auto& x : r) x = la(rng);
  return r;
}

// Town names in random case; one in ten names no town.
std::vector<std::string> LookupNames() {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> town(0, kTowns - 1);
  std::vector<std::string> r(kNameLookups);
  for (auto& x : r) {
    x = rng() % 10 == 0 ? "town " + std::to_string(kTowns + town(rng)) : Towns()[town(rng)].name;
    for (char& c : x)
      if (rng() % 2) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return r;
}

// Boxes of 2 x 2 degrees: south, north, west, east.
std::vector<std::array<float, 4>> LookupBoxes() {
  std::mt19937 rng(6);
  std::uniform_real_distribution<float> la(-90, 88), lo(-180, 178);
  std::vector<std::array<float, 4>> r(kAreaLookups);
  for (auto& b : r) {
    const float s = la(rng), w = lo(rng);
    b = {s, s + 2, w, w + 2};
  }
  return r;
}

// The loaded database for the reading benchmarks.
TGeoDB& OurDB() {
  static TGeoDB* db = [] {
    const std::string base = ScratchDir() + "/read";
    LoadOurs(base, kTowns, kPolygons, true);
    auto* d = new TGeoDB(nullptr);
    d->SetDBName(base);
    return d;
  }();
  return *db;
}

void BM_BulkLoad_Qyr(benchmark::State& st) {
  for (auto _ : st) LoadOurs(ScratchDir() + "/bulk", kTowns, kPolygons, true);
}
BENCHMARK(BM_BulkLoad_Qyr)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_AddsNotLazy_Qyr(benchmark::State& st) {
  for (auto _ : st) LoadOurs(ScratchDir() + "/eager", kPolygons, 0, false);
}
BENCHMARK(BM_AddsNotLazy_Qyr)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SearchForItemID_Qyr(benchmark::State& st) {
  TGeoDB& db = OurDB();
  const auto ids = LookupIds();
  for (auto _ : st) {
    int64_t sum = 0;
    for (int32_t id : ids) sum += db.SearchForItemID(id);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_SearchForItemID_Qyr)->Unit(benchmark::kMillisecond);

void BM_ClosestLatLow_Qyr(benchmark::State& st) {
  TGeoDB& db = OurDB();
  const auto lats = LookupLats();
  for (auto _ : st) {
    int64_t sum = 0;
    for (double la : lats) sum += db.GetClosestLatLowIx(la);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_ClosestLatLow_Qyr)->Unit(benchmark::kMillisecond);

void BM_RetrievePolygons_Qyr(benchmark::State& st) {
  TGeoDB& db = OurDB();
  TgdbPolygon p;
  for (auto _ : st) {
    int64_t n = 0;
    for (int k = kTowns + 1; k <= kTowns + kPolygons; ++k) {
      if (!db.RetrievePolygon(k, p)) std::abort();
      n += static_cast<int64_t>(p.size());
    }
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_RetrievePolygons_Qyr)->Unit(benchmark::kMillisecond);

void BM_SearchByName_Qyr(benchmark::State& st) {
  TGeoDB& db = OurDB();
  const auto names = LookupNames();
  for (auto _ : st) {
    int64_t sum = 0;
    for (const std::string& n : names) sum += db.SearchData(n);
    benchmark::DoNotOptimize(sum);
    NamesFound[0] = sum;
  }
}
BENCHMARK(BM_SearchByName_Qyr)->Unit(benchmark::kMillisecond);

void BM_AreaLookups_Qyr(benchmark::State& st) {
  TGeoDB& db = OurDB();
  const auto boxes = LookupBoxes();
  const int32_t n = db.NumEntries();
  for (auto _ : st) {
    int64_t found = 0;
    for (const auto& b : boxes) {
      for (int32_t i = db.GetClosestLatLowIx(b[0]); i <= n; ++i) {
        const TIxLLRec r = db.IxLatLow(i);
        if (r.LLValue > b[1]) break;
        const TgdbData d = db.SumData(r.index);
        found += d.LongLow >= b[2] && d.LongLow <= b[3];
      }
    }
    benchmark::DoNotOptimize(found);
    AreaFound[0] = found;
  }
}
BENCHMARK(BM_AreaLookups_Qyr)->Unit(benchmark::kMillisecond);

// ---- bulk deletions, the present component against the former one

const char* const kExtensions[7] = {".qyrgds", ".qyrgdd", ".qyrgi0", ".qyrgi1", ".qyrgi2", ".qyrgi3", ".qyrgi4"};

// The database of Towns towns that every deletion run starts from, made once.
std::string DeletionSource(int Towns) {
  static std::map<int, std::string> made;
  auto it = made.find(Towns);
  if (it != made.end()) return it->second;
  const std::string base = ScratchDir() + "/del_source_" + std::to_string(Towns);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> la(-90, 90), lo(-180, 180);
  RemoveSet(base);
  {
    TGeoDB db(nullptr);
    db.SetDBName(base);
    db.SetLazyWrite(true);
    for (int i = 0; i < Towns; ++i) db.AddTown("town " + std::to_string(i), 46000.0, 0, {la(rng), lo(rng)}, 0, 1, i);
  }
  return made[Towns] = base;
}

// A fresh copy of the source database, brought to the disk so that neither side pays for
// writing the copy out.
std::string DeletionCopy(int Towns) {
  const std::string src = DeletionSource(Towns), base = ScratchDir() + "/del_work";
  for (const char* e : kExtensions) {
    std::filesystem::copy_file(src + e, base + e, std::filesystem::copy_options::overwrite_existing);
    const int h = ::open((base + e).c_str(), O_RDONLY | O_CLOEXEC);
    if (h < 0 || ::fsync(h) != 0) std::abort();
    ::close(h);
  }
  std::filesystem::remove(base + ".qyrgdj");
  return base;
}

// The item numbers deleted, the same for both sides: D of them from Towns items, in the
// order Order: 0 at random, 1 from the front (item 1 each time), 2 from the back.
std::vector<int32_t> DeletedItems(int Towns, int D, int Order) {
  std::mt19937 rng(8);
  std::vector<int32_t> r;
  for (int i = 0; i < D; ++i)
    r.push_back(Order == 1 ? 1 : Order == 2 ? Towns - i : std::uniform_int_distribution<int32_t>(1, Towns - i)(rng));
  return r;
}

// The count and the summary's CRC-32 each side left, to be compared once both have run.
std::map<std::string, std::pair<int32_t, int32_t>> DeletionResults[2];

void RememberDeletionResult(int Side, const benchmark::State& St, const std::string& Base, int32_t Count) {
  const std::string args = std::to_string(St.range(0)) + "/" + std::to_string(St.range(1)) + "/" +
                           std::to_string(St.range(2)) + "/" + std::to_string(St.range(3)) + "/" +
                           std::to_string(St.range(4));
  DeletionResults[Side][args] = {Count, CalcCRC32ofFile(Base + ".qyrgds")};
}

// Args: towns, deletions, LazyWrite set around them, what the clock times (0 the
// deletions, with setting LazyWrite; 1 switching LazyWrite off after them: the indexes
// saved, and the present component also brings the files to the disk there, once), and
// the order (DeletedItems).
void DeletionArgs(benchmark::internal::Benchmark* B) {
  for (int64_t towns : {10000, 100000})
    for (int64_t order : {0, 1, 2}) B->Args({towns, 1000, 1, 0, order});
  B->Args({100000, 1000, 1, 1, 0})->Args({1000000, 100, 1, 0, 0})->Args({1000000, 100, 1, 1, 0});
  B->Args({100000, 20, 0, 0, 0})->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
}

// The present and the former component behind the calls the deletion runs make.
struct TPresentSide {
  TGeoDB DB{nullptr};
  explicit TPresentSide(const std::string& Base) { DB.SetDBName(Base); }
  void SetLazyWrite(bool Value) { DB.SetLazyWrite(Value); }
  void DeleteData(int32_t k) { DB.DeleteData(k); }
  int32_t NumEntries() const { return DB.NumEntries(); }
};

#ifdef QYR_HAVE_FORMER_GEODB
struct TFormerSide {
  qyr::bench::former::TFormerGeoDB* DB;
  explicit TFormerSide(const std::string& Base) : DB(qyr::bench::former::OpenGeoDB(Base)) {}
  ~TFormerSide() { qyr::bench::former::CloseGeoDB(DB); }
  TFormerSide(const TFormerSide&) = delete;
  TFormerSide& operator=(const TFormerSide&) = delete;
  void SetLazyWrite(bool Value) { qyr::bench::former::SetLazyWrite(DB, Value); }
  void DeleteData(int32_t k) { qyr::bench::former::DeleteData(DB, k); }
  int32_t NumEntries() const { return qyr::bench::former::NumEntries(DB); }
};
#endif

template <class TSide>
void RunDeletions(benchmark::State& st, int Side) {
  const int towns = static_cast<int>(st.range(0)), d = static_cast<int>(st.range(1));
  const bool lazy = st.range(2) != 0, timeSwitchingOff = st.range(3) != 0;
  const std::vector<int32_t> items = DeletedItems(towns, d, static_cast<int>(st.range(4)));
  for (auto _ : st) {
    st.PauseTiming();
    const std::string base = DeletionCopy(towns);
    {
      TSide db(base);
      if (!timeSwitchingOff) st.ResumeTiming();
      db.SetLazyWrite(lazy);
      for (int32_t k : items) db.DeleteData(k);
      if (timeSwitchingOff)
        st.ResumeTiming();
      else
        st.PauseTiming();
      db.SetLazyWrite(false);
      if (timeSwitchingOff) st.PauseTiming();
      RememberDeletionResult(Side, st, base, db.NumEntries());
    }
    st.ResumeTiming();
  }
}

void BM_Delete_Qyr(benchmark::State& st) { RunDeletions<TPresentSide>(st, 0); }
BENCHMARK(BM_Delete_Qyr)->Apply(DeletionArgs);

#ifdef QYR_HAVE_FORMER_GEODB
void BM_Delete_Former(benchmark::State& st) { RunDeletions<TFormerSide>(st, 1); }
BENCHMARK(BM_Delete_Former)->Apply(DeletionArgs);
#endif

#ifdef QYR_HAVE_SQLITE3

void Check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::abort();
  }
}

sqlite3* OpenSqlite(const std::string& file) {
  sqlite3* db = nullptr;
  Check(sqlite3_open(file.c_str(), &db), db);
  // At its best: no flushing, a page cache and memory map that hold the whole file, and
  // the lock kept, so that a query does not revalidate its cache against the file.
  Check(sqlite3_exec(db,
                     "PRAGMA synchronous=OFF; PRAGMA cache_size=-262144; PRAGMA mmap_size=268435456;"
                     " PRAGMA locking_mode=EXCLUSIVE",
                     nullptr, nullptr, nullptr),
        db);
  return db;
}

void LoadSqlite(const std::string& file, int towns, int polygons, bool oneTransaction) {
  std::filesystem::remove(file);
  std::filesystem::remove(file + "-journal");
  sqlite3* db = OpenSqlite(file);
  Check(sqlite3_exec(db,
                     "CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT, altitude REAL, class INTEGER, tag INTEGER,"
                     " date REAL, state INTEGER, latlo REAL, lathi REAL, longlo REAL, longhi REAL, kind INTEGER,"
                     " numpoints INTEGER, closed INTEGER, payload BLOB);"
                     "CREATE INDEX ix1 ON items(latlo); CREATE INDEX ix2 ON items(lathi);"
                     "CREATE INDEX ix3 ON items(longlo); CREATE INDEX ix4 ON items(longhi);"
                     "CREATE INDEX ix5 ON items(name COLLATE NOCASE);",
                     nullptr, nullptr, nullptr),
        db);
  sqlite3_stmt* ins = nullptr;
  Check(sqlite3_prepare_v2(db, "INSERT INTO items VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)", -1, &ins, nullptr), db);
  if (oneTransaction) Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
  int id = 0;
  std::vector<uint8_t> payload;
  auto insert = [&](const std::string& name, float alt, int cls, int tag, const float box[4], int kind, int n) {
    sqlite3_bind_int(ins, 1, ++id);
    sqlite3_bind_text(ins, 2, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_double(ins, 3, alt);
    sqlite3_bind_int(ins, 4, cls);
    sqlite3_bind_int(ins, 5, tag);
    sqlite3_bind_double(ins, 6, 46000.0);
    sqlite3_bind_int(ins, 7, 0);
    for (int e = 0; e < 4; ++e) sqlite3_bind_double(ins, 8 + e, box[e]);
    sqlite3_bind_int(ins, 12, kind);
    sqlite3_bind_int(ins, 13, n);
    sqlite3_bind_int(ins, 14, 0);
    if (payload.empty())
      sqlite3_bind_null(ins, 15);
    else
      sqlite3_bind_blob(ins, 15, payload.data(), static_cast<int>(payload.size()), SQLITE_STATIC);
    Check(sqlite3_step(ins), db);
    sqlite3_reset(ins);
  };
  for (int i = 0; i < towns; ++i) {
    const Town& t = Towns()[i];
    const float box[4] = {t.lat, t.lat, t.lon, t.lon};
    payload.clear();
    insert(t.name, t.alt, 1, i, box, 1, 0);
  }
  for (int i = 0; i < polygons; ++i) {
    const TgdbPolygon& p = Polygons()[i];
    float box[4];
    Box(p, box);
    payload.resize(p.size() * 8);
    std::memcpy(payload.data(), p.data(), payload.size());  // two singles per point
    insert("river", 0, 2, i, box, 4, static_cast<int>(p.size()));
  }
  if (oneTransaction) Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
  sqlite3_finalize(ins);
  sqlite3_close(db);
}

sqlite3* SqliteDB() {
  static sqlite3* db = [] {
    const std::string file = ScratchDir() + "/read.sqlite";
    LoadSqlite(file, kTowns, kPolygons, true);
    return OpenSqlite(file);
  }();
  return db;
}

void BM_BulkLoad_SQLite(benchmark::State& st) {
  for (auto _ : st) LoadSqlite(ScratchDir() + "/bulk.sqlite", kTowns, kPolygons, true);
}
BENCHMARK(BM_BulkLoad_SQLite)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_AddsNotLazy_SQLite(benchmark::State& st) {
  for (auto _ : st) LoadSqlite(ScratchDir() + "/eager.sqlite", kPolygons, 0, false);
}
BENCHMARK(BM_AddsNotLazy_SQLite)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SearchForItemID_SQLite(benchmark::State& st) {
  sqlite3* db = SqliteDB();
  sqlite3_stmt* q = nullptr;
  Check(sqlite3_prepare_v2(db, "SELECT rowid FROM items WHERE id = ?", -1, &q, nullptr), db);
  const auto ids = LookupIds();
  for (auto _ : st) {
    int64_t sum = 0;
    for (int32_t id : ids) {
      sqlite3_bind_int(q, 1, id);
      if (sqlite3_step(q) == SQLITE_ROW) sum += sqlite3_column_int(q, 0);
      sqlite3_reset(q);
    }
    benchmark::DoNotOptimize(sum);
  }
  sqlite3_finalize(q);
}
BENCHMARK(BM_SearchForItemID_SQLite)->Unit(benchmark::kMillisecond);

void BM_ClosestLatLow_SQLite(benchmark::State& st) {
  sqlite3* db = SqliteDB();
  sqlite3_stmt* q = nullptr;
  Check(sqlite3_prepare_v2(db, "SELECT rowid FROM items WHERE latlo >= ? ORDER BY latlo LIMIT 1", -1, &q, nullptr),
        db);
  const auto lats = LookupLats();
  for (auto _ : st) {
    int64_t sum = 0;
    for (double la : lats) {
      sqlite3_bind_double(q, 1, la);
      if (sqlite3_step(q) == SQLITE_ROW) sum += sqlite3_column_int(q, 0);
      sqlite3_reset(q);
    }
    benchmark::DoNotOptimize(sum);
  }
  sqlite3_finalize(q);
}
BENCHMARK(BM_ClosestLatLow_SQLite)->Unit(benchmark::kMillisecond);

void BM_RetrievePolygons_SQLite(benchmark::State& st) {
  sqlite3* db = SqliteDB();
  sqlite3_stmt* q = nullptr;
  Check(sqlite3_prepare_v2(db, "SELECT payload FROM items WHERE id = ?", -1, &q, nullptr), db);
  TgdbPolygon p;
  for (auto _ : st) {
    int64_t n = 0;
    for (int k = kTowns + 1; k <= kTowns + kPolygons; ++k) {
      sqlite3_bind_int(q, 1, k);
      if (sqlite3_step(q) != SQLITE_ROW) std::abort();
      const int bytes = sqlite3_column_bytes(q, 0);
      p.resize(static_cast<std::size_t>(bytes / 8));
      std::memcpy(p.data(), sqlite3_column_blob(q, 0), p.size() * 8);
      sqlite3_reset(q);
      n += static_cast<int64_t>(p.size());
    }
    benchmark::DoNotOptimize(n);
  }
  sqlite3_finalize(q);
}
BENCHMARK(BM_RetrievePolygons_SQLite)->Unit(benchmark::kMillisecond);

void BM_SearchByName_SQLite(benchmark::State& st) {
  sqlite3* db = SqliteDB();
  sqlite3_stmt* q = nullptr;
  Check(sqlite3_prepare_v2(db, "SELECT id FROM items WHERE name = ? COLLATE NOCASE ORDER BY id LIMIT 1", -1, &q,
                           nullptr),
        db);
  const auto names = LookupNames();
  for (auto _ : st) {
    int64_t sum = 0;
    for (const std::string& n : names) {
      sqlite3_bind_text(q, 1, n.c_str(), static_cast<int>(n.size()), SQLITE_STATIC);
      if (sqlite3_step(q) == SQLITE_ROW) sum += sqlite3_column_int(q, 0);
      sqlite3_reset(q);
    }
    benchmark::DoNotOptimize(sum);
    NamesFound[1] = sum;
  }
  sqlite3_finalize(q);
}
BENCHMARK(BM_SearchByName_SQLite)->Unit(benchmark::kMillisecond);

void BM_AreaLookups_SQLite(benchmark::State& st) {
  sqlite3* db = SqliteDB();
  sqlite3_stmt* q = nullptr;
  Check(sqlite3_prepare_v2(db,
                           "SELECT count(*) FROM items INDEXED BY ix1 WHERE latlo BETWEEN ?1 AND ?2"
                           " AND longlo BETWEEN ?3 AND ?4",
                           -1, &q, nullptr),
        db);
  const auto boxes = LookupBoxes();
  for (auto _ : st) {
    int64_t found = 0;
    for (const auto& b : boxes) {
      for (int e = 0; e < 4; ++e) sqlite3_bind_double(q, e + 1, b[static_cast<std::size_t>(e)]);
      if (sqlite3_step(q) == SQLITE_ROW) found += sqlite3_column_int(q, 0);
      sqlite3_reset(q);
    }
    benchmark::DoNotOptimize(found);
    AreaFound[1] = found;
  }
  sqlite3_finalize(q);
}
BENCHMARK(BM_AreaLookups_SQLite)->Unit(benchmark::kMillisecond);

#endif  // QYR_HAVE_SQLITE3

}  // namespace

int main(int argc, char** argv) {
  qyr::bench::Initialize(argc, argv);
  qyr::bench::TMedianReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  benchmark::Shutdown();
  qyr::bench::PrintRatios(rep, "Library / SQLite (medians; target in brackets):",
                          {{"bulk load, LazyWrite (<= 3)", "BM_BulkLoad_Qyr", "BM_BulkLoad_SQLite"},
                           {"10^6 SearchForItemID (< 1)", "BM_SearchForItemID_Qyr", "BM_SearchForItemID_SQLite"},
                           {"10^6 GetClosestLatLowIx (< 1)", "BM_ClosestLatLow_Qyr", "BM_ClosestLatLow_SQLite"},
                           {"RetrievePolygon x 10^4 (<= 2)", "BM_RetrievePolygons_Qyr", "BM_RetrievePolygons_SQLite"},
                           {"10^4 adds, LazyWrite off", "BM_AddsNotLazy_Qyr", "BM_AddsNotLazy_SQLite"},
                           {"10^4 SearchData by name (<= 1.5)", "BM_SearchByName_Qyr", "BM_SearchByName_SQLite"},
                           {"10^4 area look-ups, southern-edge index", "BM_AreaLookups_Qyr", "BM_AreaLookups_SQLite"}});
  qyr::bench::PrintRatios(
      rep, "Library / the component at 18b73b9, before deletions wrote a journal (medians; target in brackets):",
      {{"10^4 towns: 1000 deletions at random, LazyWrite set (<= 1.5)", "BM_Delete_Qyr/10000/1000/1/0/0",
        "BM_Delete_Former/10000/1000/1/0/0"},
       {"10^4 towns: 1000 deletions from the front (<= 1.5)", "BM_Delete_Qyr/10000/1000/1/0/1",
        "BM_Delete_Former/10000/1000/1/0/1"},
       {"10^4 towns: 1000 deletions from the back (<= 1.5)", "BM_Delete_Qyr/10000/1000/1/0/2",
        "BM_Delete_Former/10000/1000/1/0/2"},
       {"10^5 towns: 1000 deletions at random, LazyWrite set (<= 1.5)", "BM_Delete_Qyr/100000/1000/1/0/0",
        "BM_Delete_Former/100000/1000/1/0/0"},
       {"10^5 towns: 1000 deletions from the front (<= 1.5)", "BM_Delete_Qyr/100000/1000/1/0/1",
        "BM_Delete_Former/100000/1000/1/0/1"},
       {"10^5 towns: 1000 deletions from the back (<= 1.5)", "BM_Delete_Qyr/100000/1000/1/0/2",
        "BM_Delete_Former/100000/1000/1/0/2"},
       {"  then LazyWrite off (indexes saved, files to the disk)", "BM_Delete_Qyr/100000/1000/1/1/0",
        "BM_Delete_Former/100000/1000/1/1/0"},
       {"10^6 towns: 100 deletions at random, LazyWrite set (<= 1.5)", "BM_Delete_Qyr/1000000/100/1/0/0",
        "BM_Delete_Former/1000000/100/1/0/0"},
       {"  then LazyWrite off (indexes saved, files to the disk)", "BM_Delete_Qyr/1000000/100/1/1/0",
        "BM_Delete_Former/1000000/100/1/1/0"},
       {"10^5 towns: 20 deletions, LazyWrite off", "BM_Delete_Qyr/100000/20/0/0/0",
        "BM_Delete_Former/100000/20/0/0/0"}});
  // The whole of each bulk deletion: the deletions and switching LazyWrite off.
  for (const char* args : {"100000/1000/1", "1000000/100/1"}) {
    const auto whole = [&](const char* Side) {
      const std::string name = std::string("BM_Delete_") + Side + "/" + args;
      return rep.Real(name + "/0/0") + rep.Real(name + "/1/0");
    };
    if (whole("Qyr") > 0 && whole("Former") > 0)
      std::printf("  %-58s %12.4f %12.4f %8.2f\n", (std::string("whole bulk deletion ") + args).c_str(), whole("Qyr"),
                  whole("Former"), whole("Qyr") / whole("Former"));
  }
  for (const auto& [args, result] : DeletionResults[0])
    if (DeletionResults[1].count(args) && DeletionResults[1][args] != result)
      std::printf("The deletions %s left other files than the former component's\n", args.c_str());
  // Both sides must have found the same items.
  for (auto [what, found] : {std::pair{"names", NamesFound}, std::pair{"areas", AreaFound}})
    if (found[0] >= 0 && found[1] >= 0 && found[0] != found[1])
      std::printf("The %s found differ: %lld against %lld\n", what, static_cast<long long>(found[0]),
                  static_cast<long long>(found[1]));
  std::filesystem::remove_all(ScratchDir());
  return 0;
}
