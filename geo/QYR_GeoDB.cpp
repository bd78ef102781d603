// The geographic database component: adding, replacing, deleting and reading items,
// the system record's description and revision, and the unit's small routines.
#include "geo/QYR_GeoDB.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>

#include "base/QYR_filesys.h"
#include "base/QYR_guards.h"
#include "base/QYR_stringl.h"
#include "geo/internal/QYR_GeoDB_impl.h"
#include "internal/QYR_cpudispatch.h"
#include "math/QYR_math1.h"

namespace qyr {

using namespace gdbimpl;

const std::array<std::string_view, 9> GDB_ITEMNAMES = {"Border", "Town", "City", "Lake", "River",
                                                       "Road", "Route", "BLOB", "Undefined"};

// ---------------------------------------------------------------- unit routines

void ClearGdbData(TgdbData& Data) {
  Data.ItemId = 0;
  Data.Name.clear();
  Data.Altitude = 0.0f;
  Data.ClassFlag = 0;
  Data.Tag = 0;
  Data.BlobOffset = -1;
  Data.Date = Now();
  Data.StateFlag = 0;
  Data.LatLow = Data.LatHigh = Data.LongLow = Data.LongHigh = 0.0f;
  Data.ItemKind = TgdbItem::gitUndefined;
  Data.Closed = false;
}

void ClearMetaInfo(TMetaInfo& MetaInfo) { MetaInfo = TMetaInfo(); }

TSCoords ExtractLocation(const TgdbData& Data) { return {Data.LatLow, Data.LongLow}; }

std::string GeoLatitude(double Latitude, TDegreeFormat Format, int32_t NDecimals) {
  const double v = std::isnan(Latitude) ? Latitude : std::clamp(Latitude, -90.0, 90.0);
  return DegreeToStr(std::fabs(v), Format, NDecimals) + (v < 0 ? " S" : " N");
}

std::string GeoLongitude(double Longitude, TDegreeFormat Format, int32_t NDecimals) {
  const double v = std::isnan(Longitude) ? Longitude : std::clamp(Longitude, -180.0, 180.0);
  return DegreeToStr(std::fabs(v), Format, NDecimals) + (v < 0 ? " W" : " E");
}

namespace {

int32_t Percent(double done, double total) { return static_cast<int32_t>(std::nearbyint(done / total * 100.0)); }

// The box of a polygon's points into D: the smallest and largest latitude and longitude
// (90, -90, 180 and -180 without points; a NaN never becomes an edge).  It is computed
// from the points when the polygon is stored (the caller's box is not used), and neither
// changes afterwards: points that do not give the stored box back are not the item's, as
// where the data file gained or lost bytes in front of them.  The edges are gathered in
// lanes of latitude, longitude, latitude, longitude: two points at a time on x86, whose
// partial edges give the same values.
void SetBoxOfPoints(const TSCoords* P, std::size_t n, TgdbData& D) {
  float lo[4] = {90.0f, 180.0f, 90.0f, 180.0f}, hi[4] = {-90.0f, -180.0f, -90.0f, -180.0f};
  std::size_t j = 0;
#if QYR_X86_KERNELS && defined(__SSE2__)
  {
    static_assert(sizeof(TSCoords) == 8);
    // _mm_min_ps(v, m) is v < m ? v : m in every lane, as the loop below takes it.
    // Two pairs of lanes, so that the steps on one edge do not all wait for each other.
    const float* f = reinterpret_cast<const float*>(P);
    __m128 l0 = _mm_loadu_ps(lo), h0 = _mm_loadu_ps(hi), l1 = l0, h1 = h0;
    for (; j + 4 <= n; j += 4) {
      const __m128 a = _mm_loadu_ps(f + 2 * j), b = _mm_loadu_ps(f + 2 * j + 4);
      l0 = _mm_min_ps(a, l0);
      h0 = _mm_max_ps(a, h0);
      l1 = _mm_min_ps(b, l1);
      h1 = _mm_max_ps(b, h1);
    }
    _mm_storeu_ps(lo, _mm_min_ps(l0, l1));
    _mm_storeu_ps(hi, _mm_max_ps(h0, h1));
  }
#endif
  for (; j < n; ++j) {
    const TSCoords& p = P[j];
    lo[0] = p.Latit < lo[0] ? p.Latit : lo[0];
    hi[0] = p.Latit > hi[0] ? p.Latit : hi[0];
    lo[1] = p.Longit < lo[1] ? p.Longit : lo[1];
    hi[1] = p.Longit > hi[1] ? p.Longit : hi[1];
  }
  D.LatLow = std::min(lo[0], lo[2]);
  D.LatHigh = std::max(hi[0], hi[2]);
  D.LongLow = std::min(lo[1], lo[3]);
  D.LongHigh = std::max(hi[1], hi[3]);
}

bool BoxOfPointsIs(const TSCoords* P, std::size_t n, const TgdbData& D) {
  TgdbData box;
  SetBoxOfPoints(P, n, box);
  return box.LatLow == D.LatLow && box.LatHigh == D.LatHigh && box.LongLow == D.LongLow && box.LongHigh == D.LongHigh;
}

// A path that ends with either separator names a folder.
bool EndsWithSeparator(const std::string& s) { return !s.empty() && (s.back() == '/' || s.back() == '\\'); }

}  // namespace

// ---------------------------------------------------------------- system record

void TGeoDB::WriteSystemRecord(const char* Routine) {
  uint8_t rec[gdbSysRecSize];
  EncodeSysRec(FSystemData, rec);
  TChangeHold hold(*this);
  const auto cannot = [&] { Fail(std::string(Routine) + ": cannot open database."); };
  // The file is opened before the stamp is raised: a data file that cannot be opened
  // refuses the change while nothing has changed.
  std::unique_ptr<TRawFile> f;
  try {
    f = std::make_unique<TRawFile>(FNameGDD, TRawFile::fmReadWrite);
  } catch (const EInOutError&) {
    cannot();
  }
  hold.Writing(TWriteKind::Other);
  try {
    DataWritten(0, gdbSysRecSize);
    f->WriteAt(0, rec, gdbSysRecSize);
    f->Close();
  } catch (const EInOutError&) {
    cannot();
  }
}

void TGeoDB::SetDescription(const std::string& Value) {
  if (!IsOpen()) return;
  TRollback keep(FSystemData.Description, Utf8Truncate(Value, gdbDescriptionMax));
  WriteSystemRecord("SetDescription");
  keep.Keep();
}

void TGeoDB::SetRevision(int32_t Value) {
  if (!IsOpen()) return;
  TRollback keep(FSystemData.Revision, Value);
  WriteSystemRecord("SetRevision");
  keep.Keep();
}

// ---------------------------------------------------------------- storing items

// Adds (DBEntry 0) or replaces an item.  Everything that can be refused is checked
// before the first byte is written; a failure while writing takes the files back to
// their former lengths and the system record back to its former content.
int32_t TGeoDB::StoreItem(int32_t DBEntry, const TgdbName& Name, const TgdbPolygon& Polygon, bool ClosedLine,
                          TgdbItem ItemKind, uint8_t ClassNumber, TDateTime Date, int32_t StateFlag, float LatLow,
                          float LatHigh, float LongLow, float LongHigh, float Altitude, int32_t UserTag,
                          TMetaInfo MInfo, const void* PBLOBData, int32_t SizeOfBLOBData,
                          const std::string& SourceFile) {
  const bool adding = DBEntry == 0;
  const std::string routine = adding ? "AddData" : "ReplaceData";

  TgdbData d;
  d.ItemId = adding ? 0 : FSumData[static_cast<std::size_t>(DBEntry - 1)].ItemId;
  d.Name = Utf8Truncate(Name, gdbNameCapacity);
  d.ClassFlag = ClassNumber;
  d.Tag = UserTag;
  d.ItemKind = ItemKind;
  d.Date = Date;
  d.StateFlag = StateFlag;
  d.Altitude = Altitude;
  d.LatLow = LatLow;
  d.LatHigh = LatHigh;
  d.LongLow = LongLow;
  d.LongHigh = LongHigh;
  d.BlobOffset = -1;
  d.NumPoints = 0;
  d.Closed = false;

  // The payload: Head (points or meta information) and, for a BLOB, its data.
  std::vector<uint8_t> head;
  int64_t dataBytes = 0;
  std::unique_ptr<TRawFile> source;
  if (ItemKind == TgdbItem::gitBLOB) {
    if (!SourceFile.empty()) {
      source = std::make_unique<TRawFile>(SourceFile, TRawFile::fmRead);
      dataBytes = source->Size();
      d.Date = FileModificationTime(SourceFile);
    } else {
      if (SizeOfBLOBData < 0 || (SizeOfBLOBData > 0 && !PBLOBData)) Fail(routine + ": invalid BLOB data.");
      dataBytes = SizeOfBLOBData;
    }
    head.resize(gdbMetaInfoSize);
    EncodeMetaInfo(MInfo, head.data());
  } else if (IsPolygonKind(ItemKind)) {
    if (Polygon.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max() / 8))
      Fail(routine + ": data file would grow beyond 2147483647 bytes.");
    d.Closed = ClosedLine;
    SetBoxOfPoints(Polygon.data(), Polygon.size(), d);
    head.resize(Polygon.size() * 8);
    for (std::size_t j = 0; j < Polygon.size(); ++j) {
      const TSCoords& p = Polygon[j];
      PutF32(&head[j * 8], p.Latit);
      PutF32(&head[j * 8 + 4], p.Longit);
    }
    d.NumPoints = static_cast<int32_t>(Polygon.size());
  }
  const bool hasPayload = HasPayloadKind(ItemKind);
  if (adding && FSystemData.HighestID == std::numeric_limits<int32_t>::max())
    Fail("AddData: no item identifier left.");
  // From here on no other program changes the files, and none has changed them since they
  // were read here.
  TChangeHold hold(*this);

  // The data file takes the system record (adding) and the payload.  While LazyWrite is
  // set the files stay open from one change to the next.
  std::unique_ptr<TRawFile> ownData;
  TRawFile* data = nullptr;
  if (adding || hasPayload) {
    if (FLazyWrite && FHeldData) {
      data = FHeldData.get();
    } else {
      try {
        ownData = std::make_unique<TRawFile>(FNameGDD, TRawFile::fmReadWrite);
      } catch (const EInOutError&) {
        if (adding) Fail("AddData: cannot open database.");
        throw;
      }
      data = ownData.get();
    }
  }
  const int64_t oldDataSize = data ? data->Size() : 0;
  if (hasPayload) {
    if (oldDataSize < gdbSysRecSize || oldDataSize + static_cast<int64_t>(head.size()) + dataBytes > MaxDataFileSize)
      Fail(routine + ": data file would grow beyond 2147483647 bytes.");
    d.BlobOffset = static_cast<int32_t>(oldDataSize);
    if (ItemKind == TgdbItem::gitBLOB) d.NumPoints = static_cast<int32_t>(dataBytes);
  }

  // Room for the new item in memory before anything is written, so that taking it in
  // after the files cannot fail.
  if (adding) {
    auto room = [](auto& v) {
      if (v.capacity() == v.size()) v.reserve(std::max<std::size_t>(v.size() * 2, 16));
    };
    room(FSumData);
    room(FIx0ItemId);
    for (int32_t i = 1; i <= 4; ++i) room(IxLL(i));
  }

  // The summary too is opened, and the record a replace writes over read, before the stamp
  // is raised: a summary that cannot be opened or read refuses the change while nothing has
  // changed.
  const int64_t sumPos = adding ? int64_t(FNumSumItems) * gdbSumRecSize : int64_t(DBEntry - 1) * gdbSumRecSize;
  uint8_t oldSumRec[gdbSumRecSize];
  std::unique_ptr<TRawFile> ownSum;
  TRawFile* sum = FLazyWrite ? FHeldSum.get() : nullptr;
  if (!sum) {
    ownSum = std::make_unique<TRawFile>(FNameGDS, TRawFile::fmReadWrite);
    sum = ownSum.get();
  }
  if (!adding) sum->ReadAt(sumPos, oldSumRec, gdbSumRecSize);

  hold.Writing(TWriteKind::Other);
  Report(0);
  const TgdbSystemData oldSys = FSystemData;
  bool sumTouched = false;
  uint8_t sumRec[gdbSumRecSize];
  try {
    if (adding) {
      ++FSystemData.HighestID;
      d.ItemId = FSystemData.HighestID;
      uint8_t rec[gdbSysRecSize];
      EncodeSysRec(FSystemData, rec);
      data->WriteAt(0, rec, gdbSysRecSize);
      StepDone("add: system record written");
    }
    if (hasPayload) {
      int64_t pos = oldDataSize;
      if (!head.empty()) data->WriteAt(pos, head.data(), static_cast<int64_t>(head.size()));
      pos += static_cast<int64_t>(head.size());
      if (IsPolygonKind(ItemKind)) {
        if (OnPercentDone && FOnPercDoneEnabled)
          for (int32_t j = 0; j < d.NumPoints; ++j) Report(Percent(j, d.NumPoints));
      } else if (source) {
        std::vector<uint8_t> block(CopyBlockSize);
        for (int64_t done = 0; done < dataBytes;) {
          const int64_t m = std::min<int64_t>(dataBytes - done, CopyBlockSize);
          source->ReadAt(done, block.data(), m);
          data->WriteAt(pos + done, block.data(), m);
          done += m;
          Report(Percent(static_cast<double>(done), static_cast<double>(dataBytes)));
        }
      } else {
        const auto* src = static_cast<const uint8_t*>(PBLOBData);
        for (int64_t done = 0; done < dataBytes;) {
          const int64_t m = std::min<int64_t>(dataBytes - done, CopyBlockSize);
          data->WriteAt(pos + done, src + done, m);
          done += m;
          if (m == CopyBlockSize) Report(Percent(static_cast<double>(done), static_cast<double>(dataBytes)));
        }
      }
      StepDone(adding ? "add: payload written" : "replace: payload written");
    }
    const bool sameReader = data && FDataReader && data->SameFile(*FDataReader);
    if (ownData) {
      if (FLazyWrite) {
        FHeldData = std::move(ownData);
      } else {
        ownData->Close();
      }
    }
    if (adding) DataWritten(0, gdbSysRecSize);
    if (hasPayload) {
      if (sameReader) {
        FDataSize = oldDataSize + static_cast<int64_t>(head.size()) + dataBytes;
        DataWritten(oldDataSize, FDataSize);
      } else {
        DropDataReader();
      }
    }

    EncodeSumRec(d, sumRec);
    sumTouched = true;
    sum->WriteAt(sumPos, sumRec, gdbSumRecSize);
    StepDone(adding ? "add: summary record written" : "replace: summary record written");
    // A partial record left at the end of the file by an earlier failure goes away.
    if (adding && sum->Size() > sumPos + gdbSumRecSize) sum->Truncate(sumPos + gdbSumRecSize);
    if (ownSum) {
      if (FLazyWrite) {
        FHeldSum = std::move(ownSum);
      } else {
        ownSum->Close();
      }
    }
    if (!FLazyWrite) ReleaseHeldFiles(true);
    // The last step that may fail: the files go back when the name finds no room.
    FNameIndex->Add(d.Name, adding ? FNumSumItems + 1 : DBEntry);
  } catch (...) {  // any failure: the files and the record go back to what they were, then it goes on
    FSystemData = oldSys;
    // The data file goes back to its former length: the reader keeps the file it reads.  (A
    // change that did not open it, a town's replacement, leaves the reader's size alone.)
    if (data) FDataSize = std::min(FDataSize, oldDataSize);
    if (FDataCache) FDataCache->Clear();
    ReleaseHeldFiles(false);
    // Each file is put back as far as it can be; the first error is the one to report.
    const auto tryUndo = [](auto&& Undo) {
      try {
        Undo();
      } catch (...) {  // a second failure while undoing the first: the first one is reported
      }
    };
    if (data)
      tryUndo([&] {
        TRawFile f(FNameGDD, TRawFile::fmReadWrite);
        if (hasPayload) f.Truncate(oldDataSize);
        if (adding) {
          uint8_t rec[gdbSysRecSize];
          EncodeSysRec(oldSys, rec);
          f.WriteAt(0, rec, gdbSysRecSize);
        }
      });
    if (sumTouched)
      tryUndo([&] {
        TRawFile f(FNameGDS, TRawFile::fmReadWrite);
        if (adding)
          f.Truncate(sumPos);
        else
          f.WriteAt(sumPos, oldSumRec, gdbSumRecSize);
      });
    throw;
  }

  const int32_t k = adding ? FNumSumItems + 1 : DBEntry;
  FSumPrint += RecordPrint(k, sumRec) - (adding ? 0 : RecordPrint(k, oldSumRec));
  if (adding) {
    FSumData.push_back(std::move(d));
    ++FNumSumItems;
    FIx0ItemId.emplace_back();
    for (int32_t i = 1; i <= 4; ++i) IxLL(i).emplace_back();
    InsertIntoIndex(FNumSumItems, FSumData.back());
  } else {
    TgdbData& item = FSumData[static_cast<std::size_t>(DBEntry - 1)];
    FNameIndex->Remove(item.Name, DBEntry);
    RemoveIndexEntries(DBEntry);
    item = std::move(d);
    InsertIntoIndex(DBEntry, item);
  }
  SaveIndexesUnlessLazy();
  Report(100);
  return adding ? FNumSumItems : DBEntry;
}

int32_t TGeoDB::AddData(const TgdbName& Name, const TgdbPolygon& Polygon, bool ClosedLine, TgdbItem ItemKind,
                        uint8_t ClassNumber, TDateTime Date, int32_t StateFlag, float LatLow, float LatHigh,
                        float LongLow, float LongHigh, float Altitude, int32_t UserTag, const TMetaInfo& MInfo,
                        const void* PBLOBData, int32_t SizeOfBLOBData, bool FromFile) {
  if (!IsOpen()) return -1;
  const std::string source = FromFile && ItemKind == TgdbItem::gitBLOB ? MInfo.FilePath : std::string();
  if (FromFile && ItemKind == TgdbItem::gitBLOB && source.empty())
    throw EInOutError("Cannot open file \"\". No file name");
  return StoreItem(0, Name, Polygon, ClosedLine, ItemKind, ClassNumber, Date, StateFlag, LatLow, LatHigh, LongLow,
                   LongHigh, Altitude, UserTag, MInfo, PBLOBData, SizeOfBLOBData, source);
}

void TGeoDB::ReplaceData(int32_t DBEntry, const TgdbName& Name, const TgdbPolygon& Polygon, bool ClosedLine,
                         TgdbItem ItemKind, uint8_t ClassNumber, TDateTime Date, int32_t StateFlag, float LatLow,
                         float LatHigh, float LongLow, float LongHigh, float Altitude, int32_t UserTag,
                         const TMetaInfo& MInfo, const void* PBLOBData, int32_t SizeOfBLOBData, bool FromFile) {
  if (!IsOpen() || DBEntry < 1 || DBEntry > FNumSumItems) return;
  const std::string source = FromFile && ItemKind == TgdbItem::gitBLOB ? MInfo.FilePath : std::string();
  if (FromFile && ItemKind == TgdbItem::gitBLOB && source.empty())
    throw EInOutError("Cannot open file \"\". No file name");
  StoreItem(DBEntry, Name, Polygon, ClosedLine, ItemKind, ClassNumber, Date, StateFlag, LatLow, LatHigh, LongLow,
            LongHigh, Altitude, UserTag, MInfo, PBLOBData, SizeOfBLOBData, source);
}

// ---------------------------------------------------------------- adders

int32_t TGeoDB::AddBorder(const TgdbName& Name, const TgdbPolygon& Polygon, bool ClosedLine, TDateTime Date,
                          int32_t StateFlag, float LatLow, float LatHigh, float LongLow, float LongHigh,
                          float Altitude, uint8_t ClassNumber, int32_t UserTag) {
  return AddData(Name, Polygon, ClosedLine, TgdbItem::gitBorder, ClassNumber, Date, StateFlag, LatLow, LatHigh, LongLow,
                 LongHigh, Altitude, UserTag, TMetaInfo(), nullptr, 0, false);
}

int32_t TGeoDB::AddCity(const TgdbName& Name, const TgdbPolygon& Polygon, bool ClosedLine, TDateTime Date,
                        int32_t StateFlag, float LatLow, float LatHigh, float LongLow, float LongHigh, float Altitude,
                        uint8_t ClassNumber, int32_t UserTag) {
  return AddData(Name, Polygon, ClosedLine, TgdbItem::gitCity, ClassNumber, Date, StateFlag, LatLow, LatHigh, LongLow,
                 LongHigh, Altitude, UserTag, TMetaInfo(), nullptr, 0, false);
}

int32_t TGeoDB::AddLake(const TgdbName& Name, const TgdbPolygon& Polygon, TDateTime Date, int32_t StateFlag,
                        float LatLow, float LatHigh, float LongLow, float LongHigh, float Altitude,
                        uint8_t ClassNumber, int32_t UserTag) {
  return AddData(Name, Polygon, true, TgdbItem::gitLake, ClassNumber, Date, StateFlag, LatLow, LatHigh, LongLow,
                 LongHigh, Altitude, UserTag, TMetaInfo(), nullptr, 0, false);
}

int32_t TGeoDB::AddRiver(const TgdbName& Name, const TgdbPolygon& Polygon, TDateTime Date, int32_t StateFlag,
                         float LatLow, float LatHigh, float LongLow, float LongHigh, float Altitude,
                         uint8_t ClassNumber, int32_t UserTag) {
  return AddData(Name, Polygon, false, TgdbItem::gitRiver, ClassNumber, Date, StateFlag, LatLow, LatHigh, LongLow,
                 LongHigh, Altitude, UserTag, TMetaInfo(), nullptr, 0, false);
}

int32_t TGeoDB::AddRoad(const TgdbName& Name, const TgdbPolygon& Polygon, TDateTime Date, int32_t StateFlag,
                        float LatLow, float LatHigh, float LongLow, float LongHigh, float Altitude,
                        uint8_t ClassNumber, int32_t UserTag) {
  return AddData(Name, Polygon, false, TgdbItem::gitRoad, ClassNumber, Date, StateFlag, LatLow, LatHigh, LongLow,
                 LongHigh, Altitude, UserTag, TMetaInfo(), nullptr, 0, false);
}

int32_t TGeoDB::AddRoute(const TgdbName& Name, const TgdbPolygon& Polygon, TDateTime Date, int32_t StateFlag,
                         float LatLow, float LatHigh, float LongLow, float LongHigh, float Altitude,
                         uint8_t ClassNumber, int32_t UserTag) {
  return AddData(Name, Polygon, false, TgdbItem::gitRoute, ClassNumber, Date, StateFlag, LatLow, LatHigh, LongLow,
                 LongHigh, Altitude, UserTag, TMetaInfo(), nullptr, 0, false);
}

int32_t TGeoDB::AddTown(const TgdbName& Name, TDateTime Date, int32_t StateFlag, TSCoords Location, float Altitude,
                        uint8_t ClassNumber, int32_t UserTag) {
  return AddData(Name, TgdbPolygon(), false, TgdbItem::gitTown, ClassNumber, Date, StateFlag, Location.Latit,
                 Location.Latit, Location.Longit, Location.Longit, Altitude, UserTag, TMetaInfo(), nullptr, 0, false);
}

int32_t TGeoDB::AddBLOB(const std::string& Name, TDateTime Date, int32_t StateFlag, float LatLow, float LatHigh,
                        float LongLow, float LongHigh, float Altitude, uint8_t ClassNumber, int32_t UserTag,
                        const TMetaInfo& MInfo, const void* PBLOBData, int32_t SizeOfBLOBData) {
  return AddData(Name, TgdbPolygon(), false, TgdbItem::gitBLOB, ClassNumber, Date, StateFlag, LatLow, LatHigh, LongLow,
                 LongHigh, Altitude, UserTag, MInfo, PBLOBData, SizeOfBLOBData, false);
}

int32_t TGeoDB::AddBLOB(const std::string& Name, TDateTime Date, int32_t StateFlag, float LatLow, float LatHigh,
                        float LongLow, float LongHigh, float Altitude, uint8_t ClassNumber, int32_t UserTag,
                        const TMetaInfo& MInfo, const TMemoryStream& Data) {
  if (!IsOpen()) return -1;
  if (Data.Bytes().size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
    Fail("AddData: data file would grow beyond 2147483647 bytes.");
  return AddData(Name, TgdbPolygon(), false, TgdbItem::gitBLOB, ClassNumber, Date, StateFlag, LatLow, LatHigh, LongLow,
                 LongHigh, Altitude, UserTag, MInfo, Data.Memory(), static_cast<int32_t>(Data.Bytes().size()), false);
}

// The full FileName is the source even when the meta information keeps only its first
// 127 bytes.
int32_t TGeoDB::AddBLOBFile(const std::string& FileName, const std::string& NameInDB, TDateTime Date,
                            int32_t StateFlag, float LatLow, float LatHigh, float LongLow, float LongHigh,
                            float Altitude, uint8_t ClassNumber, int32_t UserTag, const TMetaInfo& MInfo) {
  if (!IsOpen()) return -1;
  TMetaInfo mi = MInfo;
  mi.FilePath = Utf8Truncate(FileName, 127);
  if (FileName.empty()) throw EInOutError("Cannot open file \"\". No file name");
  return StoreItem(0, StripPath(NameInDB), TgdbPolygon(), false, TgdbItem::gitBLOB, ClassNumber, Date, StateFlag,
                   LatLow, LatHigh, LongLow, LongHigh, Altitude, UserTag, mi, nullptr, 0, FileName);
}

int32_t TGeoDB::AddBLOB(const std::string& FileName, TDateTime Date, int32_t StateFlag, float LatLow, float LatHigh,
                        float LongLow, float LongHigh, float Altitude, uint8_t ClassNumber, int32_t UserTag,
                        const TMetaInfo& MInfo) {
  return AddBLOBFile(FileName, FileName, Date, StateFlag, LatLow, LatHigh, LongLow, LongHigh, Altitude, ClassNumber,
                     UserTag, MInfo);
}

int32_t TGeoDB::AddBLOB(const std::string& FileName, const std::string& FNameInDB, TDateTime Date, int32_t StateFlag,
                        float LatLow, float LatHigh, float LongLow, float LongHigh, float Altitude,
                        uint8_t ClassNumber, int32_t UserTag, const TMetaInfo& MInfo) {
  return AddBLOBFile(FileName, FNameInDB, Date, StateFlag, LatLow, LatHigh, LongLow, LongHigh, Altitude, ClassNumber,
                     UserTag, MInfo);
}

int32_t TGeoDB::AddBLOB(const std::string& FileName, const std::string& FNameInDB, const std::string& OrgFilePath,
                        TDateTime Date, int32_t StateFlag, float LatLow, float LatHigh, float LongLow,
                        float LongHigh, float Altitude, uint8_t ClassNumber, int32_t UserTag,
                        const TMetaInfo& MInfo) {
  const int32_t r = AddBLOBFile(FileName, FNameInDB, Date, StateFlag, LatLow, LatHigh, LongLow, LongHigh, Altitude,
                                ClassNumber, UserTag, MInfo);
  TMetaInfo mi;
  if (r > 0 && GetMetaInfo(r, mi)) {
    mi.FilePath = Utf8Truncate(OrgFilePath, 127);
    UpdateMetaInfo(r, mi);
  }
  return r;
}

// ---------------------------------------------------------------- replacing

void TGeoDB::ReplaceBorder(int32_t DBEntry, const TgdbName& Name, const TgdbPolygon& Polygon, bool ClosedLine,
                           TDateTime Date, int32_t StateFlag, float LatLow, float LatHigh, float LongLow,
                           float LongHigh, float Altitude, uint8_t ClassNumber, int32_t UserTag) {
  ReplaceData(DBEntry, Name, Polygon, ClosedLine, TgdbItem::gitBorder, ClassNumber, Date, StateFlag, LatLow, LatHigh,
              LongLow, LongHigh, Altitude, UserTag, TMetaInfo(), nullptr, 0, false);
}

void TGeoDB::ReplaceCity(int32_t DBEntry, const TgdbName& Name, const TgdbPolygon& Polygon, bool ClosedLine,
                         TDateTime Date, int32_t StateFlag, float LatLow, float LatHigh, float LongLow,
                         float LongHigh, float Altitude, uint8_t ClassNumber, int32_t UserTag) {
  ReplaceData(DBEntry, Name, Polygon, ClosedLine, TgdbItem::gitCity, ClassNumber, Date, StateFlag, LatLow, LatHigh,
              LongLow, LongHigh, Altitude, UserTag, TMetaInfo(), nullptr, 0, false);
}

void TGeoDB::ReplaceLake(int32_t DBEntry, const TgdbName& Name, const TgdbPolygon& Polygon, TDateTime Date,
                         int32_t StateFlag, float LatLow, float LatHigh, float LongLow, float LongHigh,
                         float Altitude, uint8_t ClassNumber, int32_t UserTag) {
  ReplaceData(DBEntry, Name, Polygon, true, TgdbItem::gitLake, ClassNumber, Date, StateFlag, LatLow, LatHigh, LongLow,
              LongHigh, Altitude, UserTag, TMetaInfo(), nullptr, 0, false);
}

void TGeoDB::ReplaceRiver(int32_t DBEntry, const TgdbName& Name, const TgdbPolygon& Polygon, TDateTime Date,
                          int32_t StateFlag, float LatLow, float LatHigh, float LongLow, float LongHigh,
                          float Altitude, uint8_t ClassNumber, int32_t UserTag) {
  ReplaceData(DBEntry, Name, Polygon, false, TgdbItem::gitRiver, ClassNumber, Date, StateFlag, LatLow, LatHigh,
              LongLow, LongHigh, Altitude, UserTag, TMetaInfo(), nullptr, 0, false);
}

void TGeoDB::ReplaceRoad(int32_t DBEntry, const TgdbName& Name, const TgdbPolygon& Polygon, TDateTime Date,
                         int32_t StateFlag, float LatLow, float LatHigh, float LongLow, float LongHigh,
                         float Altitude, uint8_t ClassNumber, int32_t UserTag) {
  ReplaceData(DBEntry, Name, Polygon, false, TgdbItem::gitRoad, ClassNumber, Date, StateFlag, LatLow, LatHigh, LongLow,
              LongHigh, Altitude, UserTag, TMetaInfo(), nullptr, 0, false);
}

void TGeoDB::ReplaceRoute(int32_t DBEntry, const TgdbName& Name, const TgdbPolygon& Polygon, TDateTime Date,
                          int32_t StateFlag, float LatLow, float LatHigh, float LongLow, float LongHigh,
                          float Altitude, uint8_t ClassNumber, int32_t UserTag) {
  ReplaceData(DBEntry, Name, Polygon, false, TgdbItem::gitRoute, ClassNumber, Date, StateFlag, LatLow, LatHigh,
              LongLow, LongHigh, Altitude, UserTag, TMetaInfo(), nullptr, 0, false);
}

void TGeoDB::ReplaceTown(int32_t DBEntry, const TgdbName& Name, TDateTime Date, int32_t StateFlag, TSCoords Location,
                         float Altitude, uint8_t ClassNumber, int32_t UserTag) {
  ReplaceData(DBEntry, Name, TgdbPolygon(), false, TgdbItem::gitTown, ClassNumber, Date, StateFlag, Location.Latit,
              Location.Latit, Location.Longit, Location.Longit, Altitude, UserTag, TMetaInfo(), nullptr, 0, false);
}

void TGeoDB::ReplaceBLOB(int32_t DBEntry, const std::string& Name, TDateTime Date, int32_t StateFlag, float LatLow,
                         float LatHigh, float LongLow, float LongHigh, float Altitude, uint8_t ClassNumber,
                         int32_t UserTag, const TMetaInfo& MInfo, const void* PBLOBData, int32_t SizeOfBLOBData) {
  ReplaceData(DBEntry, Name, TgdbPolygon(), false, TgdbItem::gitBLOB, ClassNumber, Date, StateFlag, LatLow, LatHigh,
              LongLow, LongHigh, Altitude, UserTag, MInfo, PBLOBData, SizeOfBLOBData, false);
}

void TGeoDB::ReplaceBLOB(int32_t DBEntry, const std::string& Name, TDateTime Date, int32_t StateFlag, float LatLow,
                         float LatHigh, float LongLow, float LongHigh, float Altitude, uint8_t ClassNumber,
                         int32_t UserTag, const TMetaInfo& MInfo, const TMemoryStream& Data) {
  if (!IsOpen() || DBEntry < 1 || DBEntry > FNumSumItems) return;
  if (Data.Bytes().size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
    Fail("ReplaceData: data file would grow beyond 2147483647 bytes.");
  ReplaceData(DBEntry, Name, TgdbPolygon(), false, TgdbItem::gitBLOB, ClassNumber, Date, StateFlag, LatLow, LatHigh,
              LongLow, LongHigh, Altitude, UserTag, MInfo, Data.Memory(), static_cast<int32_t>(Data.Bytes().size()),
              false);
}

void TGeoDB::ReplaceBLOB(int32_t DBEntry, const std::string& FileName, TDateTime Date, int32_t StateFlag,
                         float LatLow, float LatHigh, float LongLow, float LongHigh, float Altitude,
                         uint8_t ClassNumber, int32_t UserTag, const TMetaInfo& MInfo) {
  if (!IsOpen() || DBEntry < 1 || DBEntry > FNumSumItems) return;
  if (FileName.empty()) throw EInOutError("Cannot open file \"\". No file name");
  TMetaInfo mi = MInfo;
  mi.FilePath = Utf8Truncate(FileName, 127);
  StoreItem(DBEntry, StripPath(FileName), TgdbPolygon(), false, TgdbItem::gitBLOB, ClassNumber, Date, StateFlag,
            LatLow, LatHigh, LongLow, LongHigh, Altitude, UserTag, mi, nullptr, 0, FileName);
}

// ---------------------------------------------------------------- deleting and updating

// The last record is written over the deleted one and the file cut by one record.  A
// journal naming the summary (its count, both records and a fingerprint of the others)
// comes first, so that the next opening completes a deletion that a crash stopped between
// the two writes (which would leave one item twice and another one gone), and only on
// that summary.  The order of the writes keeps a killed program's files sound without a
// wait for the disk; while LazyWrite is set none is made, and switching it off makes one
// for all the deletions.  While it is set the journal is not created and removed each time:
// one file (TKeptJournal) holds the journal of the last deletion, which is complete
// whenever this component does not hold the database's lock.
void TGeoDB::DeleteData(int32_t DbEntry) {
  if (FNameGDS.empty() || DbEntry < 1 || DbEntry > FNumSumItems) return;
  TChangeHold hold(*this);
  // While LazyWrite is set the summary stays open and one journal file serves the
  // deletions, written over for each; neither waits for the disk.
  const bool lazy = FLazyWrite;
  if (!lazy) ReleaseHeldFiles(true);
  const int32_t n = FNumSumItems;
  // The former last item takes the number of the deleted one: filed under its new number
  // first (the one step that may fail), under the old one no longer once the file agrees.
  const std::string& lastName = FSumData[static_cast<std::size_t>(n - 1)].Name;
  if (DbEntry != n) FNameIndex->Add(lastName, DbEntry);
  std::unique_ptr<TRawFile> own;
  TRawFile* f = nullptr;
  uint8_t deleted[gdbSumRecSize], last[gdbSumRecSize];
  uint64_t others = 0;
  try {
    if (lazy) {
      if (!FHeldSum) FHeldSum = std::make_unique<TRawFile>(FNameGDS, TRawFile::fmReadWrite);
      f = FHeldSum.get();
    } else {
      own = std::make_unique<TRawFile>(FNameGDS, TRawFile::fmReadWrite);
      f = own.get();
    }
    // Records are moved by their place in the file, which must still be the one read.
    if (f->Size() != int64_t(n) * gdbSumRecSize)
      throw EInOutError("Cannot write file \"" + FNameGDS + "\". It no longer holds the " + IntToStr(n) +
                        " records read when the database was opened");
    f->ReadAt(int64_t(n - 1) * gdbSumRecSize, last, gdbSumRecSize);
    others = FSumPrint - RecordPrint(n, last);
    if (DbEntry != n) {
      f->ReadAt(int64_t(DbEntry - 1) * gdbSumRecSize, deleted, gdbSumRecSize);
      others -= RecordPrint(DbEntry, deleted);
    } else {
      std::memcpy(deleted, last, gdbSumRecSize);
    }
    // A file at the journal's name refuses the deletion before the stamp is raised, unless
    // it is a journal that deletions keep (which this one writes over, or removes first).
    if (!FKeptJournal && !FKeptFlag) RefuseJournalInTheWay(GetGDBName());
    hold.Writing(TWriteKind::Deletion);
    const std::string journal = DeleteJournal(DbEntry, n, others, deleted, last);
    if (lazy) {
      // (No other program took it away: that would have been a change, which the hold saw.)
      if (!FKeptJournal) {
        FKeptJournal = std::make_unique<TKeptJournal>(GetGDBName());
        if (FLock && FLock->Writable() && !FKeptFlag) FLock->SetKeptJournal(true);
        FKeptFlag = true;
      }
      FKeptJournal->Write(journal);
    } else {
      WriteJournal(GetGDBName(), journal, true);
    }
  } catch (...) {  // nothing is changed yet: the name index goes back to what it was, then it goes on
    if (DbEntry != n) FNameIndex->Remove(lastName, DbEntry);
    if (FKeptJournal && !FKeptJournal->Open()) FKeptJournal.reset();
    throw;
  }
  StepDone("delete: journal written");
  CompleteChange([&] {
    if (lazy)
      MoveLastRecord(*f, DbEntry, n, last, false);
    else
      FinishDeletion(GetGDBName(), *f, DbEntry, n, last, true);
  });
  // What follows changes memory alone: other programs need not wait for it.
  if (lazy) hold.Release();
  FSumPrint = others + (DbEntry != n ? RecordPrint(DbEntry, last) : 0);
  FNameIndex->Remove(FSumData[static_cast<std::size_t>(DbEntry - 1)].Name, DbEntry);
  if (DbEntry != n) FNameIndex->Remove(lastName, n);
  // The indexes first, found through the keys of the deleted and the last item.
  RemoveIndexEntries(DbEntry);
  if (DbEntry != n) {
    const std::size_t lim = static_cast<std::size_t>(n - 1);
    auto repoint = [&](auto& a, int32_t i) {
      const std::size_t p = IndexRecordOf(i, lim, n - 1);
      if (p < lim) a[p].index = DbEntry - 1;
    };
    repoint(FIx0ItemId, 0);
    for (int32_t i = 1; i <= 4; ++i) repoint(IxLL(i), i);
  }
  FSumData[static_cast<std::size_t>(DbEntry - 1)] = std::move(FSumData[static_cast<std::size_t>(n - 1)]);
  FSumData.pop_back();
  FNumSumItems = n - 1;
  FIx0ItemId.resize(static_cast<std::size_t>(n - 1));
  for (int32_t i = 1; i <= 4; ++i) IxLL(i).resize(static_cast<std::size_t>(n - 1));
  for (auto& s : FIxSorted) s = std::min(s, n - 1);
  SaveIndexesUnlessLazy();
}

void TGeoDB::UpdateBasicData(int32_t DbEntry, const TgdbData& GdbData) {
  if (!IsOpen() || DbEntry < 1 || DbEntry > FNumSumItems) return;
  TChangeHold hold(*this);
  TgdbData d = FSumData[static_cast<std::size_t>(DbEntry - 1)];
  d.Name = Utf8Truncate(GdbData.Name, gdbNameCapacity);
  d.Altitude = GdbData.Altitude;
  d.ClassFlag = GdbData.ClassFlag;
  d.Tag = GdbData.Tag;
  d.Date = GdbData.Date;
  d.StateFlag = GdbData.StateFlag;
  if (d.ItemKind == TgdbItem::gitTown) {
    d.LatLow = GdbData.LatLow;
    d.LatHigh = GdbData.LatHigh;
    d.LongLow = GdbData.LongLow;
    d.LongHigh = GdbData.LongHigh;
  }
  uint8_t rec[gdbSumRecSize];
  EncodeSumRec(d, rec);
  // Filed under the new name first (the one step that may fail), under the old one no
  // longer once the file agrees.
  FNameIndex->Add(d.Name, DbEntry);
  uint8_t old[gdbSumRecSize];
  try {
    // Opened and read before the stamp is raised: a summary that cannot be refuses the
    // change while nothing has changed.
    TRawFile f(FNameGDS, TRawFile::fmReadWrite);
    f.ReadAt(int64_t(DbEntry - 1) * gdbSumRecSize, old, gdbSumRecSize);
    hold.Writing(TWriteKind::Other);
    f.WriteAt(int64_t(DbEntry - 1) * gdbSumRecSize, rec, gdbSumRecSize);
    f.Close();
  } catch (...) {  // a failed file write: the index goes back to what it was, then it goes on
    FNameIndex->Remove(d.Name, DbEntry);
    throw;
  }
  FSumPrint += RecordPrint(DbEntry, rec) - RecordPrint(DbEntry, old);
  TgdbData& item = FSumData[static_cast<std::size_t>(DbEntry - 1)];
  FNameIndex->Remove(item.Name, DbEntry);
  RemoveIndexEntries(DbEntry);
  item = std::move(d);
  InsertIntoIndex(DbEntry, item);
  SaveIndexesUnlessLazy();
}

// ---------------------------------------------------------------- reading payloads

// True when item DBEntry is a BLOB whose meta information and data lie inside the data
// file; D and FileSize receive the record and the file's size.
bool TGeoDB::BlobRange(int32_t DBEntry, TgdbData& D) {
  if (DBEntry < 1 || DBEntry > FNumSumItems) return false;
  D = FSumData[static_cast<std::size_t>(DBEntry - 1)];
  if (D.ItemKind != TgdbItem::gitBLOB || D.BlobOffset < gdbSysRecSize || D.NumPoints < 0) return false;
  DataReader();
  return int64_t(D.BlobOffset) + gdbMetaInfoSize + D.NumPoints <= FDataSize;
}

bool TGeoDB::RetrievePolygon(int32_t DBEntry, TgdbPolygon& Polygon) {
  if (!IsOpen()) return false;
  Report(0);
  bool ok = false;
  if (DBEntry < 1) DBEntry = 1;
  if (DBEntry <= FNumSumItems) {
    const TgdbData& d = FSumData[static_cast<std::size_t>(DBEntry - 1)];
    if (IsPolygonKind(d.ItemKind) && d.BlobOffset >= gdbSysRecSize && d.NumPoints >= 0) {
      DataReader();
      const int32_t n = d.NumPoints;
      if (int64_t(d.BlobOffset) + int64_t(n) * 8 <= FDataSize) {
        // The points are checked before Polygon changes.  Those of most polygons go through a
        // buffer the thread keeps, and are copied into Polygon's own storage, which the
        // caller's next read may reuse; a large polygon gets storage of its own.
        thread_local TgdbPolygon kept;
        TgdbPolygon own;
        const std::size_t cnt = static_cast<std::size_t>(n);
        TgdbPolygon& poly = cnt > 65536 ? own : kept;
        if (poly.size() < cnt) poly.resize(cnt);
        static_assert(sizeof(TSCoords) == 8);
        if constexpr (std::endian::native == std::endian::little) {
          ReadData(d.BlobOffset, poly.data(), int64_t(n) * 8);
        } else {
          std::vector<uint8_t> buf(cnt * 8);
          ReadData(d.BlobOffset, buf.data(), int64_t(n) * 8);
          for (std::size_t j = 0; j < cnt; ++j) poly[j] = {GetF32(&buf[j * 8]), GetF32(&buf[j * 8 + 4])};
        }
        if (OnPercentDone && FOnPercDoneEnabled) {
          const int32_t step = n / 100 + 1;
          for (int32_t read = step; read <= n; read += step) Report(Percent(read, n));
        }
        if (BoxOfPointsIs(poly.data(), cnt, d)) {
          if (&poly == &own)
            Polygon = std::move(own);
          else
            Polygon.assign(poly.begin(), poly.begin() + static_cast<std::ptrdiff_t>(cnt));
          ok = true;
        }
      }
    }
  }
  Report(100);
  return ok;
}

bool TGeoDB::RetrieveBLOB(int32_t DBEntry, const std::string& Filepath, TMetaInfo& MetaInfo) {
  if (!IsOpen()) return false;
  TgdbData d;
  if (!BlobRange(DBEntry, d)) return false;
  Report(0);
  uint8_t meta[gdbMetaInfoSize];
  ReadData(d.BlobOffset, meta, gdbMetaInfoSize);
  TMetaInfo mi;
  DecodeMetaInfo(meta, mi);

  std::string path = Filepath;
  if (path.empty() || EndsWithSeparator(path)) {
    const std::string derived = ReduceStringToFN83CompliantChars(d.Name);
    if (derived.empty() || derived == "." || derived == "..") Fail("RetrieveBLOB: invalid filename.");
    if (!path.empty()) path.back() = '/';
    path += derived;
  }
  TFileStream out(path, fmCreate);
  std::vector<uint8_t> block(CopyBlockSize);
  const int64_t size = d.NumPoints;
  for (int64_t done = 0; done < size;) {
    const int64_t m = std::min<int64_t>(size - done, CopyBlockSize);
    ReadData(d.BlobOffset + gdbMetaInfoSize + done, block.data(), m);
    out.WriteBuffer(block.data(), m);
    done += m;
    Report(Percent(static_cast<double>(done), static_cast<double>(size)));
  }
  out.Commit();
  MetaInfo = mi;
  Report(100);
  return true;
}

bool TGeoDB::RetrieveBLOB(int32_t DBEntry, TMetaInfo& MetaInfo, void* PBLOBData, int32_t SizeOfBLOBData) {
  if (!IsOpen()) return false;
  Report(0);
  bool ok = false;
  TgdbData d;
  if (BlobRange(DBEntry, d)) {
    uint8_t meta[gdbMetaInfoSize];
    ReadData(d.BlobOffset, meta, gdbMetaInfoSize);
    const int64_t size = d.NumPoints;
    if (SizeOfBLOBData < size || (size > 0 && !PBLOBData))
      Fail("RetrieveBLOB: BLOB to be retrieved is larger than SizeOfBlobData.");
    auto* dst = static_cast<uint8_t*>(PBLOBData);
    for (int64_t done = 0; done < size;) {
      const int64_t m = std::min<int64_t>(size - done, CopyBlockSize);
      ReadData(d.BlobOffset + gdbMetaInfoSize + done, dst + done, m);
      done += m;
      Report(Percent(static_cast<double>(done), static_cast<double>(size)));
    }
    DecodeMetaInfo(meta, MetaInfo);
    ok = true;
  }
  Report(100);
  return ok;
}

bool TGeoDB::RetrieveBLOB(int32_t DBEntry, TMetaInfo& MetaInfo, TMemoryStream& BlobStream) {
  if (!IsOpen()) return false;
  Report(0);
  bool ok = false;
  TgdbData d;
  if (BlobRange(DBEntry, d)) {
    uint8_t meta[gdbMetaInfoSize];
    ReadData(d.BlobOffset, meta, gdbMetaInfoSize);
    const int64_t size = d.NumPoints;
    std::vector<uint8_t> buf(static_cast<std::size_t>(size));
    for (int64_t done = 0; done < size;) {
      const int64_t m = std::min<int64_t>(size - done, CopyBlockSize);
      ReadData(d.BlobOffset + gdbMetaInfoSize + done, buf.data() + done, m);
      done += m;
      Report(Percent(static_cast<double>(done), static_cast<double>(size)));
    }
    BlobStream.SetSize(size);
    BlobStream.SetPosition(0);
    if (size > 0) BlobStream.WriteBuffer(buf.data(), size);
    DecodeMetaInfo(meta, MetaInfo);
    ok = true;
  }
  Report(100);
  return ok;
}

bool TGeoDB::GetMetaInfo(int32_t DBEntry, TMetaInfo& MetaInfo) {
  if (!IsOpen() || DBEntry < 1 || DBEntry > FNumSumItems) return false;
  const TgdbData& d = FSumData[static_cast<std::size_t>(DBEntry - 1)];
  if (d.ItemKind != TgdbItem::gitBLOB || d.BlobOffset < gdbSysRecSize) return false;
  DataReader();
  if (int64_t(d.BlobOffset) + gdbMetaInfoSize > FDataSize) return false;
  uint8_t meta[gdbMetaInfoSize];
  ReadData(d.BlobOffset, meta, gdbMetaInfoSize);
  DecodeMetaInfo(meta, MetaInfo);
  return true;
}

bool TGeoDB::UpdateMetaInfo(int32_t DBEntry, const TMetaInfo& MetaInfo) {
  if (!IsOpen() || DBEntry < 1 || DBEntry > FNumSumItems) return false;
  const TgdbData& d = FSumData[static_cast<std::size_t>(DBEntry - 1)];
  if (d.ItemKind != TgdbItem::gitBLOB || d.BlobOffset < gdbSysRecSize) return false;
  TChangeHold hold(*this);
  TRawFile f(FNameGDD, TRawFile::fmReadWrite);
  if (int64_t(d.BlobOffset) + gdbMetaInfoSize > f.Size()) return false;
  uint8_t meta[gdbMetaInfoSize];
  EncodeMetaInfo(MetaInfo, meta);
  hold.Writing(TWriteKind::Other);
  DataWritten(d.BlobOffset, int64_t(d.BlobOffset) + gdbMetaInfoSize);
  f.WriteAt(d.BlobOffset, meta, gdbMetaInfoSize);
  f.Close();
  return true;
}

// ---------------------------------------------------------------- searching by name

namespace {
char FoldedChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
}  // namespace

std::size_t TNameIndex::TFoldedHash::operator()(std::string_view s) const noexcept {
  uint64_t h = 14695981039346656037ull;  // FNV-1a over the folded bytes
  for (const char c : s) h = (h ^ static_cast<uint8_t>(FoldedChar(c))) * 1099511628211ull;
  return static_cast<std::size_t>(h);
}

bool TNameIndex::TFoldedEqual::operator()(std::string_view a, std::string_view b) const noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldedChar(a[i]) != FoldedChar(b[i])) return false;
  return true;
}

void TNameIndex::Build(const std::vector<TgdbData>& Items) {
  FLists.clear();
  // Item numbers arrive ascending, so each list is built in order.
  for (std::size_t k = 0; k < Items.size(); ++k) {
    auto it = FLists.find(std::string_view(Items[k].Name));
    if (it == FLists.end()) it = FLists.emplace(Items[k].Name, std::vector<int32_t>()).first;
    it->second.push_back(static_cast<int32_t>(k + 1));
  }
}

void TNameIndex::Add(std::string_view Name, int32_t k) {
  // Either step leaves the index as it was when it fails: a new name goes in with its
  // number, and inserting one number into a vector has no effect when it throws.
  const auto it = FLists.find(Name);
  if (it == FLists.end()) {
    FLists.emplace(std::string(Name), std::vector<int32_t>{k});
    return;
  }
  auto& v = it->second;
  v.insert(std::lower_bound(v.begin(), v.end(), k), k);
}

void TNameIndex::Remove(std::string_view Name, int32_t k) noexcept {
  auto it = FLists.find(Name);
  if (it == FLists.end()) return;
  auto& v = it->second;
  const auto p = std::lower_bound(v.begin(), v.end(), k);
  if (p != v.end() && *p == k) v.erase(p);
  if (v.empty()) FLists.erase(it);
}

const std::vector<int32_t>& TNameIndex::Items(std::string_view Name) const {
  static const std::vector<int32_t> none;
  const auto it = FLists.find(Name);
  return it == FLists.end() ? none : it->second;
}

// A stored name matches the name cut as a stored name is.  Fits is called with the
// ascending item numbers under that name from StartAt on and answers whether one fits;
// the first that fits is the result, 0 when none does.
template <class TFits>
int32_t TGeoDB::FirstNamed(const TgdbName& Name, int32_t StartAt, TFits Fits) const {
  const std::vector<int32_t>& v = FNameIndex->Items(Utf8Truncate(Name, gdbNameCapacity));
  for (auto p = std::lower_bound(v.begin(), v.end(), StartAt); p != v.end(); ++p)
    if (Fits(FSumData[static_cast<std::size_t>(*p - 1)])) return *p;
  return 0;
}

int32_t TGeoDB::SearchData(const TgdbName& Name) {
  return FirstNamed(Name, 1, [](const TgdbData&) { return true; });
}

int32_t TGeoDB::SearchData(const TgdbName& Name, TgdbItem ItemType, int32_t StartSearchAt, uint8_t ClassNumber) {
  return FirstNamed(Name, std::max(StartSearchAt, 1),
                    [&](const TgdbData& d) { return d.ItemKind == ItemType && d.ClassFlag == ClassNumber; });
}

}  // namespace qyr
