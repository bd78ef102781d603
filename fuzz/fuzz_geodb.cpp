// The geographic database's files.  The input holds the seven files of one database
// (summary, data file, identifier index, four coordinate indexes) and then the journal of
// an unfinished change and the two files a garbage collection renames into place, each as
// a 32-bit little-endian length and its bytes; a length of 0xFFFFFFFF leaves the file away
// and an input that ends early leaves the rest away.  An opening that succeeds has
// completed the journal's change and removed it; one that is refused while the journal is
// still there has changed no file.  They are written under one base name in the temporary
// folder and the database is opened; then every item is read (record,
// polygon, meta information, BLOB into a stream, a buffer and a file), the name, kind,
// identifier and coordinate searches run, the indexed reads and the diagnostic listing
// are made.  The first byte chooses what follows:
//   bits 0-1: 0 reading only; 1 garbage collection, after which every payload must read
//             as before; 2 changes (add, replace, update, delete, meta information), after
//             which the database must open again with the expected number of items;
//             3 the input alone is a data file given to ReadSystemInformation
//   bit 2:    LazyWrite set before the work
//   bit 3:    the BLOBs are also written to files
//   bits 4-7: a copy of the database opened, whose summary file is cut short (by 1 to 15
//             bytes more than whole records) or whose first record has a kind byte beyond
//             the nine kinds, is refused and leaves the open database as it was
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "geo/QYR_GeoDB.h"
#include "geo/internal/QYR_GeoDB_impl.h"
#include "platform/Classes.h"

namespace {

using namespace qyr;

const char* const kExt[7] = {".qyrgds", ".qyrgdd", ".qyrgi0", ".qyrgi1", ".qyrgi2", ".qyrgi3", ".qyrgi4"};
// The journal and a garbage collection's new data and summary files.
const char* const kPending[3] = {".qyrgdj", ".qyrgdd.new", ".qyrgds.new"};

// The database's folder, in the process's own (removed when the process ends).
const std::string& Folder() {
  static const std::string dir = [] {
    std::string d = fuzz::ProcessFolder() + "/geodb";
    std::filesystem::create_directories(d + "/blobs");
    return d;
  }();
  return dir;
}

std::string Base() { return Folder() + "/db"; }

void WriteFile(const std::string& Name, const uint8_t* Data, std::size_t Size) {
  std::FILE* f = std::fopen(Name.c_str(), "wb");
  if (!f) std::abort();
  if (Size && std::fwrite(Data, 1, Size, f) != Size) std::abort();
  std::fclose(f);
}

std::string FileName(int i) { return Base() + (i < 7 ? kExt[i] : kPending[i - 7]); }

// What the ten files hold: the content, or nothing for a file that is not there.
struct TFiles {
  bool There[10] = {};
  std::string Bytes[10];
  bool operator==(const TFiles& o) const {
    for (int i = 0; i < 10; ++i)
      if (There[i] != o.There[i] || Bytes[i] != o.Bytes[i]) return false;
    return true;
  }
};

TFiles FilesNow() {
  TFiles r;
  for (int i = 0; i < 10; ++i) {
    struct stat st {};
    r.There[i] = ::stat(FileName(i).c_str(), &st) == 0;
    if (r.There[i]) r.Bytes[i] = ReadWholeFile(FileName(i));
  }
  return r;
}

// Writes the files of the input; every file that is not given is removed.
void WriteDatabase(const uint8_t* Data, std::size_t Size) {
  for (int i = 0; i < 10; ++i) {
    const std::string name = FileName(i);
    std::remove(name.c_str());
    if (Size < 4) continue;
    const uint32_t len =
        uint32_t(Data[0]) | (uint32_t(Data[1]) << 8) | (uint32_t(Data[2]) << 16) | (uint32_t(Data[3]) << 24);
    Data += 4;
    Size -= 4;
    if (len == 0xFFFFFFFFu) continue;
    const std::size_t n = std::min<std::size_t>(len, Size);
    WriteFile(name, Data, n);
    Data += n;
    Size -= n;
  }
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(Folder() + "/blobs", ec))
    std::filesystem::remove(e.path(), ec);
}

int64_t DataFileSize() {
  struct stat st {};
  return ::stat((Base() + ".qyrgdd").c_str(), &st) == 0 ? int64_t(st.st_size) : 0;
}

// What reading item k gives: the polygon, or the meta information and the BLOB's bytes.
struct TItemRead {
  bool Polygon = false;
  TgdbPolygon Points;
  bool Blob = false;
  TMetaInfo Meta;
  std::string Bytes;
  // Points compare by their bytes: a NaN read is the same NaN again.
  bool operator==(const TItemRead& o) const {
    return Polygon == o.Polygon && Points.size() == o.Points.size() &&
           (Points.empty() || std::memcmp(Points.data(), o.Points.data(), Points.size() * sizeof(TSCoords)) == 0) &&
           Blob == o.Blob && Meta == o.Meta && Bytes == o.Bytes;
  }
};

TItemRead ReadItem(TGeoDB& db, int32_t k, bool ToFile) {
  TItemRead r;
  QYR_FUZZ_GUARD(r.Polygon = db.RetrievePolygon(k, r.Points));
  TMetaInfo mi;
  QYR_FUZZ_GUARD(db.GetMetaInfo(k, mi));
  TMemoryStream s;
  QYR_FUZZ_GUARD(r.Blob = db.RetrieveBLOB(k, r.Meta, s));
  if (r.Blob) {
    r.Bytes.assign(reinterpret_cast<const char*>(s.Memory()), s.Bytes().size());
    if (!(mi == r.Meta)) std::abort();
  }
  // Into a buffer of the size the record announces, as a caller does; a record that
  // announces more than the data file holds gets no buffer that large.
  const TgdbData d = db.SumData(k);
  if (d.Size() >= 0 && d.Size() <= DataFileSize()) {
    std::vector<uint8_t> buf(static_cast<std::size_t>(d.Size()) + 1);
    TMetaInfo m2;
    bool ok = false;
    QYR_FUZZ_GUARD(ok = db.RetrieveBLOB(k, m2, buf.data(), d.Size()));
    if (ok != r.Blob) std::abort();
    if (ok && (std::memcmp(buf.data(), r.Bytes.data(), r.Bytes.size()) != 0 || !(m2 == r.Meta))) std::abort();
  }
  if (ToFile) {
    TMetaInfo m3;
    QYR_FUZZ_GUARD(db.RetrieveBLOB(k, Folder() + "/blobs/", m3));
    QYR_FUZZ_GUARD(db.RetrieveBLOB(k, Folder() + "/blobs/named.bin", m3));
  }
  return r;
}

// The names of all items, in order.
std::vector<std::string> AllNames(const TGeoDB& db) {
  std::vector<std::string> r;
  for (int32_t k = 1; k <= db.NumEntries(); ++k) r.push_back(db.SumData(k).Name);
  return r;
}

std::vector<TItemRead> ReadAll(TGeoDB& db, bool ToFile) {
  std::vector<TItemRead> r;
  const int32_t n = db.NumEntries();
  for (int32_t k = 1; k <= n; ++k) r.push_back(ReadItem(db, k, ToFile));
  return r;
}

void Searches(TGeoDB& db) {
  const int32_t n = db.NumEntries();
  for (int32_t k = 0; k <= n + 1; ++k) {
    const TgdbData d = db.SumData(k);
    if (k >= 1 && k <= n) {
      const int32_t found = db.SearchData(d.Name);
      if (found < 1 || found > k) std::abort();
      const int32_t typed = db.SearchData(d.Name, d.ItemKind, 1, d.ClassFlag);
      if (typed < 1 || typed > k) std::abort();
      const int32_t byId = db.SearchForItemID(d.ItemId);
      if (byId < 1 || byId > n || db.SumData(byId).ItemId != d.ItemId) std::abort();
    }
    db.SearchData(d.Name, TgdbItem::gitBLOB, k, 0);
    db.GetClosestItemIDIx(d.ItemId);
    db.GetClosestLatLowIx(d.LatLow);
    db.GetClosestLatHighIx(d.LatHigh);
    db.GetClosestLongLowIx(d.LongLow);
    db.GetClosestLongHighIx(d.LongHigh);
    db.IxItemID(k);
    db.IxLatLow(k);
    db.IxLatHigh(k);
    db.IxLongLow(k);
    db.IxLongHigh(k);
  }
  for (double v : {-1e300, -90.0, 0.0, 45.5, 1e300, std::nan("")}) {
    const int32_t p = db.GetClosestLatLowIx(v);
    if (p < 1 || p > n + 1) std::abort();
    db.GetClosestLongHighIx(v);
  }
  db.SearchForItemID(-1);
  db.SearchForItemID(0x7FFFFFFF);
}

// A copy of the open database whose summary file is damaged (cut short, or with the first
// record's kind byte beyond the kinds) is refused, and db keeps what it has open.
void DamagedCopyIsRefused(TGeoDB& db, uint8_t How) {
  const int32_t n = db.NumEntries();
  if (n == 0) return;
  const std::string copy = Folder() + "/copy";
  for (const char* e : kExt) {
    // The copy goes through sendfile, which the fuzzer's timer signal may interrupt: then
    // it is made again.
    std::error_code ec;
    do {
      ec.clear();
      std::filesystem::copy_file(Base() + e, copy + e, std::filesystem::copy_options::overwrite_existing, ec);
    } while (ec == std::errc::interrupted);
    if (ec) fuzz::Finding("copying the database", ec.message());
  }
  std::string sum = ReadWholeFile(copy + ".qyrgds");
  if (How & 1)
    sum[108] = static_cast<char>(9 + How);
  else
    sum.resize(sum.size() - 1 - How % 15);
  WriteFile(copy + ".qyrgds", reinterpret_cast<const uint8_t*>(sum.data()), sum.size());
  const std::string name = db.DBName();
  bool opened = false;
  QYR_FUZZ_GUARD(db.SetDBName(copy); opened = true);
  if (opened) fuzz::Finding("damaged summary file", "opened");
  if (db.DBName() != name || db.NumEntries() != n) fuzz::Finding("damaged summary file", "the open database changed");
}

// Adds one item of every kind, replaces, updates and deletes; every call may be refused by
// the library's exceptions, and the count of items follows the calls that succeeded.
void Changes(TGeoDB& db) {
  int32_t expected = db.NumEntries();
  const TgdbPolygon poly = {{47.0f, 8.0f}, {47.5f, 8.5f}, {46.5f, 9.0f}};
  int32_t r = 0;
  r = 0;
  QYR_FUZZ_GUARD(r = db.AddTown("Fuzz town", 45000.0, 1, {46.0f, 7.0f}, 500.0f, 3, 9));
  if (r > 0) ++expected;
  r = 0;
  QYR_FUZZ_GUARD(r = db.AddRiver("Fuzz river", poly, 45000.0, 0, 0, 0, 0, 0, 0.0f, 1, 2));
  if (r > 0) ++expected;
  TMetaInfo mi;
  mi.Caption = "caption";
  const char blob[] = "blob data";
  r = 0;
  QYR_FUZZ_GUARD(r = db.AddBLOB("Fuzz blob", 45000.0, 0, 1, 2, 3, 4, 0.0f, 7, 1, mi, blob, 9));
  if (r > 0) ++expected;
  if (db.NumEntries() != expected) std::abort();
  const int32_t n = db.NumEntries();
  if (n >= 1) {
    QYR_FUZZ_GUARD(db.ReplaceCity(1, "Replaced", poly, true, 45000.0, 0, 0, 0, 0, 0, 0.0f, 1, 2));
    TgdbData d = db.SumData(n);
    d.Name = "Updated";
    QYR_FUZZ_GUARD(db.UpdateBasicData(n, d));
    QYR_FUZZ_GUARD(db.UpdateMetaInfo(n, mi));
    QYR_FUZZ_GUARD(db.DeleteData(1); --expected);
  }
  if (db.NumEntries() != expected) std::abort();
  QYR_FUZZ_GUARD(db.SetDescription("fuzzed"));
  QYR_FUZZ_GUARD(db.SetRevision(17));
  QYR_FUZZ_GUARD(db.SetLazyWrite(false));
  // What was written opens again with the same items.
  TGeoDB back(nullptr);
  bool opened = false;
  QYR_FUZZ_GUARD(back.SetDBName(Base()); opened = true);
  if (opened && back.NumEntries() != expected) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  using namespace qyr;
  // Nothing here stops the computer, so the writers need not wait for the disk.
  gdbimpl::SetSyncToDisk(false);
  const uint8_t mode = fuzz::TakeByte(Data, Size);
  if ((mode & 3) == 3) {
    // The input alone as a data file, named by its summary file's name.
    WriteDatabase(nullptr, 0);
    WriteFile(Base() + ".qyrgdd", Data, Size);
    QYR_FUZZ_GUARD(TGeoDB::ReadSystemInformation(Base() + ".qyrgds"));
    return 0;
  }
  WriteDatabase(Data, Size);
  const TFiles given = FilesNow();
  QYR_FUZZ_GUARD(TGeoDB::ReadSystemInformation(Base()));
  TGeoDB db(nullptr);
  db.SetName("FuzzDB");
  int32_t reports = 0;
  db.OnPercentDone = [&reports](TObject*, int32_t) { ++reports; };
  try {
    db.SetDBName(Base());
  } catch (const qyr::Exception&) {
    // A refused opening leaves the component closed, and one that kept the journal (it is
    // no journal, or the files are not the ones it was written for) changed no file.
    if (!db.DBName().empty() || db.NumEntries() != 0) std::abort();
    const TFiles now = FilesNow();
    if (now.There[7] && !(now == given)) fuzz::Finding("refused opening", "changed the files but kept the journal");
    return 0;
  }
  struct stat st {};
  if (::stat((Base() + kPending[0]).c_str(), &st) == 0) fuzz::Finding("journal", "left after opening");
  DamagedCopyIsRefused(db, static_cast<uint8_t>(mode >> 4));
  if (mode & 4) db.SetLazyWrite(true);
  const bool toFile = (mode & 8) != 0;
  const std::vector<TItemRead> before = ReadAll(db, toFile);
  Searches(db);
  QYR_FUZZ_GUARD(db.ExportDataDebug(Folder() + "/listing.txt"));
  switch (mode & 3) {
    case 1: {
      bool collected = false;
      const std::vector<std::string> names = AllNames(db);
      QYR_FUZZ_GUARD(db.GarbageCollection(); collected = true);
      // Every payload and every name reads as before, from the open component and after
      // opening again.
      if (ReadAll(db, false) != before || AllNames(db) != names) std::abort();
      if (collected) {
        TGeoDB again(nullptr);
        again.SetDBName(Base());
        if (again.NumEntries() != db.NumEntries() || ReadAll(again, false) != before) std::abort();
        if (AllNames(again) != names) fuzz::Finding("names changed by rewriting their records", "");
      }
      QYR_FUZZ_GUARD(db.RecalcIndexes());
      Searches(db);
      break;
    }
    case 2: Changes(db); break;
    default: break;
  }
  QYR_FUZZ_GUARD(db.SetDBName(""));
  return 0;
}
