// The calibration document of the map control: writers for text files and streams, the
// readers of the control and of ParseCalibData, saving a map with its document.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/QYR_filesys.h"
#include "geo/QYR_geomap.h"
#include "geo/internal/QYR_geomap_docs.h"
#include "internal/QYR_liveguards.h"
#include "internal/QYR_scansep.h"
#include "internal/QYR_writewhole.h"
#include "platform/Rollback.h"

namespace qyr {

using namespace geodoc;

const std::vector<std::string> GeoMapXMLTags = {
    "geomap",   "/geomap",   "calline",    "corners", "resolution", "gmlandmarks", "/gmlandmarks", "landmark",
    "calquads", "lmsymbols", "/lmsymbols", "symbol",  "utmzone",    "utmsouth",    "ellipsoid",    "invalidtag"};

const std::array<std::string_view, 7> CalibModelNames = {"parabolicip",       "biquadraticpn", "conicconformal",
                                                          "millercylindrical", "equirect",      "utm",
                                                          "undefined"};

namespace {

constexpr const char* kSignature = "Korvantix";

std::string Quoted(const TComponent* c) { return "Component \"" + c->Name() + "\": "; }

// ---------------------------------------------------------------- writing

// The lines of one document; the two writers differ only in the items they write.
struct TCalDocWriter {
  bool StreamForm = false;
  std::vector<std::string> Lines;

  void Build(bool Declaration, const std::string& DataID, const TCalibData& D, TCalibModel Model,
             const std::string& MapName) {
    if (Declaration || StreamForm) Lines.emplace_back("<?xml version=\"1.0\"?>");
    Lines.emplace_back();
    Lines.emplace_back("<!-- TGeoMap Calibration / QYR Component Suite -->");
    Lines.push_back("<geomap" + Attr("sig", kSignature) + Attr("vers", "1.0") + Attr("id", EscapeRootValue(DataID)) +
                    Attr("model", std::string(CalibModelNames[static_cast<std::size_t>(Model)])) +
                    Attr("map", EscapeRootValue(MapName)) + Attr("caption", EscapeRootValue(D.Caption)) + ">");
    Lines.emplace_back("<corners>");
    std::string c;
    for (TCorners k : {TCorners::gcoTopLeft, TCorners::gcoBottomLeft, TCorners::gcoBottomRight, TCorners::gcoTopRight})
      c += "[" + Fixed(D.Corners[k].Latit, 5) + "," + Fixed(D.Corners[k].Longit, 5) + "] ";
    Lines.push_back(c);
    Lines.emplace_back("</corners>");
    if (StreamForm || D.Resolution > 0.0) Lines.push_back("<resolution>" + Fixed(D.Resolution, 3) + "</resolution>");
    if (!StreamForm && D.UTMZone >= 1 && D.UTMZone <= 60) {
      Lines.push_back("<utmzone>" + std::to_string(D.UTMZone) + "</utmzone>");
      Lines.push_back("<utmsouth>" + BoolText(D.UTMSouth) + "</utmsouth>");
    }
    if (!StreamForm) Lines.push_back("<ellipsoid>" + std::string(GeoEllipsoidId[D.Ellipsoid]) + "</ellipsoid>");
    const int32_t nLines = std::clamp(D.NumCalLines, 0, MaxCalLines);
    for (int32_t i = 1; i <= nLines; ++i) {
      const TCalibLine& L = D.CalLines[i];
      const int32_t np = std::clamp(L.NumPoints, 0, MaxCalPointsPerLine);
      Lines.push_back("<calline" +
                      Attr("type", L.LineType == TGratLineKind::gtlParallel ? "parallel" : "meridian") +
                      Attr("value", GeneralFloat(L.LineValue)) + Attr("npoints", std::to_string(np)) + ">");
      std::string p;
      for (int32_t k = 1; k <= np; ++k)
        p += "[" + std::to_string(L.CalPoints[k].X) + "," + std::to_string(L.CalPoints[k].Y) + "] ";
      Lines.push_back(p);
      Lines.emplace_back("</calline>");
    }
    const int32_t nq = std::clamp(D.NumCalQuads, 0, MaxCalQuads);
    if (StreamForm || nq > 0) {
      Lines.push_back("<calquads" + Attr("npoints", std::to_string(nq)) + ">");
      std::string q;
      for (int32_t i = 1; i <= nq; ++i) {
        const TCalQuad& Q = D.CalQuads[i];
        q += "[" + Fixed(Q.Latitude, 5) + "," + Fixed(Q.Longitude, 5) + "," + std::to_string(Q.MapX) + "," +
             std::to_string(Q.MapY) + "] ";
      }
      Lines.push_back(q);
      Lines.emplace_back("</calquads>");
    }
    Lines.emplace_back("</geomap>");
  }
};

// ---------------------------------------------------------------- reading

struct TRootInfo {
  bool HasModel = false;
  TCalibModel Model = TCalibModel::cmUndefined;
  std::string MapFName;
  std::string Caption;
};

// Reads lines up to the root line of the document with the identifier (empty: any); false
// at the end of the input.
bool FindRoot(TLineSource& Src, const std::string& WantId, TRootInfo& Info) {
  std::string text;
  if (!FindDocumentRoot(Src, "geomap", WantId, text)) return false;
  const TAttribs att(text);
  bool found = false;
  const std::string model = LowerCase(StripLTBlanks(att.Get("model", found)));
  Info.HasModel = found;
  Info.Model = TCalibModel::cmUndefined;
  for (std::size_t k = 0; k < CalibModelNames.size(); ++k)
    if (found && model == CalibModelNames[k]) Info.Model = static_cast<TCalibModel>(k);
  // File names keep their case, as captions do.
  Info.MapFName = Unescape(StripLTBlanks(att.Get("map")));
  Info.Caption = Unescape(StripLTBlanks(att.Get("caption")));
  return true;
}

// The bracketed groups of an element's content, in order.
std::vector<std::string> Groups(const std::string& Content) {
  std::vector<std::string> r;
  std::size_t pos = 0;
  for (;;) {
    std::size_t o = Content.find('[', pos);
    std::size_t c = Content.find(']', pos);
    if (o == std::string::npos || c == std::string::npos || o > c) break;
    r.push_back(Content.substr(o + 1, c - o - 1));
    pos = c + 1;
  }
  return r;
}

// Reads the tags of one document into D.  DropShortLines: lines with fewer than three
// points are not kept.  Prefix starts the error messages.
void ReadCalTags(TLineSource& Src, TCalibData& D, bool DropShortLines, const std::string& Prefix) {
  const std::string mismatch = Prefix + "specified number of calibration points and actual number does not match";
  std::string att, content;
  for (;;) {
    const auto tag = static_cast<TGeoMapXmlTag>(Src.NextTag(GeoMapXMLTags, att, content));
    if (tag == TGeoMapXmlTag::xmlGeoMapEnd || tag == TGeoMapXmlTag::xmlInvalid) break;
    switch (tag) {
      case TGeoMapXmlTag::xmlCalLine: {
        std::string type = LowerCase(ScanForXMLAttrib(att, "type"));
        TGratLineKind kind;
        if (type == "parallel")
          kind = TGratLineKind::gtlParallel;
        else if (type == "meridian")
          kind = TGratLineKind::gtlMeridian;
        else
          throw EQYRGeoMapError(Prefix + "invalid type of graticule line: type=\"" + type + "\"");
        int32_t ix = 1;
        double value = ScanFPNum(ScanForXMLAttrib(att, "value"), true, ssEither, ix);
        ix = 1;
        int32_t npoints = ScanDecimal(ScanForXMLAttrib(att, "npoints"), ix);
        std::vector<std::string> g = Groups(content);
        TCalibLine L{kind, value, 0, {}};
        for (const std::string& s : g) {
          if (L.NumPoints >= MaxCalPointsPerLine) break;  // an 11th point is not kept
          int32_t k = 1;
          int32_t x = ScanDecimal(s, k);
          std::size_t comma = s.find(',');
          k = comma == std::string::npos ? static_cast<int32_t>(s.size()) + 1 : static_cast<int32_t>(comma) + 2;
          int32_t y = ScanDecimal(s, k);
          L.CalPoints[++L.NumPoints] = TPoint{x, y};
        }
        if (static_cast<int64_t>(g.size()) != npoints) throw EQYRGeoMapError(mismatch);
        if (D.NumCalLines >= MaxCalLines) break;  // a 26th line is not kept
        if (DropShortLines && L.NumPoints < 3) break;
        D.CalLines[++D.NumCalLines] = L;
        break;
      }
      case TGeoMapXmlTag::xmlCorners: {
        std::vector<std::string> g = Groups(content);
        const TCorners order[4] = {TCorners::gcoTopLeft, TCorners::gcoBottomLeft, TCorners::gcoBottomRight,
                                   TCorners::gcoTopRight};
        for (std::size_t i = 0; i < g.size() && i < 4; ++i) {
          std::size_t comma = g[i].find(',');
          std::string a = comma == std::string::npos ? g[i] : g[i].substr(0, comma);
          std::string b = comma == std::string::npos ? std::string() : g[i].substr(comma + 1);
          int32_t k = 1;
          D.Corners[order[i]].Latit = ScanFPNum(a, true, ssEither, k);
          k = 1;
          D.Corners[order[i]].Longit = ScanFPNum(b, true, ssEither, k);
        }
        break;
      }
      case TGeoMapXmlTag::xmlResolution: {
        int32_t k = 1;
        D.Resolution = ScanFPNum(content, true, ssEither, k);
        break;
      }
      case TGeoMapXmlTag::xmlCalQuads: {
        int32_t k = 1;
        int32_t npoints = ScanDecimal(ScanForXMLAttrib(att, "npoints"), k);
        std::vector<std::string> g = Groups(content);
        int32_t n = 0;
        for (const std::string& s : g) {
          if (n >= MaxCalQuads) break;  // a 201st quad is not kept
          TCalQuad q;
          int32_t ix = 1;
          q.Latitude = ScanFPNum(s, false, ssPoint, ix);
          ++ix;
          q.Longitude = ScanFPNum(s, false, ssPoint, ix);
          ++ix;
          q.MapX = ScanDecimal(s, ix);
          ++ix;
          q.MapY = ScanDecimal(s, ix);
          D.CalQuads[++n] = q;
        }
        D.NumCalQuads = n;
        if (static_cast<int64_t>(g.size()) != npoints) throw EQYRGeoMapError(mismatch);
        break;
      }
      case TGeoMapXmlTag::xmlUTMZone: {
        int32_t k = 1;
        D.UTMZone = ScanDecimal(content, k);
        break;
      }
      case TGeoMapXmlTag::xmlUTMSouth:
        D.UTMSouth = LowerCase(content) == "true";
        break;
      case TGeoMapXmlTag::xmlEllipsoid: {  // an unknown id keeps the record's ellipsoid
        for (int32_t e = 0; e < NumGeoEllipsoids; ++e)
          if (GeoEllipsoidId[static_cast<TGeoEllipsoid>(e)] == content) D.Ellipsoid = static_cast<TGeoEllipsoid>(e);
        break;
      }
      default: break;
    }
  }
}

bool ParseCalibIntern(TLineSource& Src, const std::string& DataID, TCalibData& CalDat, TCalibModel& Model) {
  TRootInfo info;
  if (!FindRoot(Src, DataID, info)) return false;
  // The record is read into a copy and handed over only when the whole document was read.
  auto rec = std::make_unique<TCalibData>(CalDat);
  rec->MapFName = info.MapFName;
  rec->Caption = info.Caption;
  rec->NumCalLines = 0;
  ReadCalTags(Src, *rec, false, "ParseCalibData: ");
  CalDat = *rec;
  Model = info.HasModel ? info.Model : TCalibModel::cmBiquadraticPn;
  return true;
}

// A relative name in a document read from the file DocName: the file beside the document
// when it exists there, else the name itself (looked up in the current folder).
std::string ImageBesideDocument(const std::string& Name, const std::string& DocName) {
  if (Name.empty() || DocName.empty() || Name == "$unknown$") return Name;
  std::filesystem::path p(Name);
  if (p.is_absolute()) return Name;
  std::filesystem::path beside = std::filesystem::path(DocName).parent_path() / p;
  std::error_code ec;
  if (std::filesystem::is_regular_file(beside, ec)) return beside.string();
  return Name;
}

}  // namespace

// ---------------------------------------------------------------- public routines

void WriteRawCalDataToOpenXMLFile(TTextFile& F, bool WriteHeader, const std::string& DataID, const TCalibData& CalDat,
                                  TCalibModel Model) {
  TCalDocWriter w;
  w.Build(WriteHeader, DataID, CalDat, Model, CalDat.MapFName);
  for (const std::string& l : w.Lines) F.WriteLn(l);
}

bool ParseCalibData(const std::string& FName, const std::string& DataID, TCalibData& CalDat, TCalibModel& Model) {
  TTextFile f(FName);
  try {
    f.Reset();
  } catch (const EInOutError&) {
    return false;
  }
  TLineSource src(f);
  bool r = ParseCalibIntern(src, DataID, CalDat, Model);
  f.CloseFile();
  return r;
}

bool ParseCalibData(TMemoryStream* InStream, const std::string& DataID, TCalibData& CalDat, TCalibModel& Model) {
  if (!InStream) return false;
  TLineSource src(static_cast<TStream*>(InStream));
  return ParseCalibIntern(src, DataID, CalDat, Model);
}

// ---------------------------------------------------------------- the control

std::string TGeoMap::ImageNameFor(const std::string& DocFile) const {
  namespace fs = std::filesystem;
  // Both from the root with links resolved, as the reader's folder and ".." are.
  const std::string doc = DocFile.empty() ? std::string() : RootPath(DocFile);
  if (FMapImgPath.empty() || doc.empty()) return FMapImgName;
  const fs::path dir = fs::path(doc).parent_path(), img(FMapImgPath);
  if (img.parent_path() == dir) return img.filename().string();
  const fs::path rel = img.lexically_relative(dir);
  return rel.empty() ? img.string() : rel.string();
}

void TGeoMap::WriteCalDataToOpenXMLFile(TTextFile& F, bool WriteHeader, const std::string& DataID) {
  CalcExtentsAndResolution();
  FCalibData.MapFName = FMapImgName;
  TCalDocWriter w;
  w.Build(WriteHeader, DataID, FCalibData, FCalibModel, ImageNameFor(F.FileName()));
  for (const std::string& l : w.Lines) F.WriteLn(l);
}

void TGeoMap::SaveCalDataAsXML(const std::string& FileName, const std::string& DataID) {
  TTextFile f(FileName);
  f.Rewrite();
  WriteCalDataToOpenXMLFile(f, true, DataID);
  f.CloseFile();
}

void TGeoMap::SaveCalDataAsXML(TStream* OutStream, const std::string& DataID) {
  if (!OutStream) return;
  CalcExtentsAndResolution();
  FCalibData.MapFName = FMapImgName;
  TCalDocWriter w;
  w.StreamForm = true;
  w.Build(true, DataID, FCalibData, FCalibModel, FCalibData.MapFName);
  for (const std::string& l : w.Lines) WriteLnStream(OutStream, l);
}

namespace {

[[noreturn]] void FailOnFile(const std::string& What, const std::string& File, int Error) {
  throw EInOutError(What + " \"" + File + "\". " + std::strerror(Error));
}

// A file written under a temporary name beside its target and brought to the disk, which
// takes the target's place later; removed unless it was put in place.
class TNewFile {
 public:
  TNewFile(std::string Target, std::string_view Bytes) : FTarget(std::move(Target)) {
    const int fd = CreateTempFileBeside(FTarget, FTemp);
    if (fd < 0) FailOnFile("Cannot create file", FTarget, errno);
    int e = detail::WriteWhole(fd, Bytes.data(), Bytes.size());
    if (e == 0 && ::fsync(fd) != 0) e = errno;
    if (::close(fd) != 0 && e == 0) e = errno;
    if (e != 0) {
      ::unlink(FTemp.c_str());
      FTemp.clear();
      FailOnFile("Cannot write file", FTarget, e);
    }
  }
  ~TNewFile() {
    if (!FTemp.empty()) ::unlink(FTemp.c_str());
  }
  TNewFile(const TNewFile&) = delete;
  TNewFile& operator=(const TNewFile&) = delete;
  const std::string& Target() const { return FTarget; }
  const std::string& Temp() const { return FTemp; }
  void Placed() { FTemp.clear(); }

 private:
  std::string FTarget, FTemp;
};

std::string FolderOf(const std::string& File) {
  const std::filesystem::path p(File);
  return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

// A name beside File that no file has yet (the caller creates it exclusively and asks
// again when another process took it meanwhile).
std::string BackupName(const std::string& File) {
  static std::atomic<uint64_t> counter{0};
  const std::filesystem::path p(File);
  const uint64_t n = counter.fetch_add(1, std::memory_order_relaxed);
  return FolderOf(File) + "/." + p.filename().string() + ".old-" + std::to_string(::getpid()) + "-" +
         std::to_string(n);
}

// Puts the new files in place of their targets together or not at all.  Each target that
// exists is kept under a second name (a second link to it, or where the file system has
// no links the target itself moved aside) until every new file is in place; when one
// cannot be put in place, those already placed are taken back and the kept targets
// return.  The folders are then brought to the disk and the kept targets removed.
void ReplaceTogether(const std::vector<TNewFile*>& Files) {
  struct TKept {
    std::string Backup;  // empty: the target did not exist
    bool MovedAside = false, Replaced = false;
  };
  std::vector<TKept> kept(Files.size());
  // Takes back what was done to the first N targets; a target that cannot be given back
  // its old content is named in the message, with the place its content is kept at.
  auto undo = [&](std::size_t N, const std::string& What, const std::string& File, int Error) {
    std::string lost;
    for (std::size_t i = N; i-- > 0;) {
      TKept& k = kept[i];
      const std::string& target = Files[i]->Target();
      if (k.Backup.empty()) {
        if (k.Replaced) ::unlink(target.c_str());
      } else if (k.Replaced || k.MovedAside) {
        if (std::rename(k.Backup.c_str(), target.c_str()) != 0)
          lost += " The former content of \"" + target + "\" is kept as \"" + k.Backup + "\".";
      } else {
        ::unlink(k.Backup.c_str());
      }
    }
    throw EInOutError(What + " \"" + File + "\". " + std::strerror(Error) + lost);
  };
  for (std::size_t i = 0; i < Files.size(); ++i) {
    const std::string& target = Files[i]->Target();
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) {
      if (errno == ENOENT) continue;
      undo(i, "Cannot write file", target, errno);
    }
    if (S_ISDIR(st.st_mode)) undo(i, "Cannot write file", target, EISDIR);
    // A name left by an earlier process of the same number is passed over.
    int error = EEXIST;
    std::string name;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
      name = BackupName(target);
      error = ::link(target.c_str(), name.c_str()) == 0 ? 0 : errno;
    }
    if (error == EPERM || error == EOPNOTSUPP || error == EMLINK) {
      // No second link here (a file system without links): the target itself is moved
      // aside.
      error = EEXIST;
      for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        name = BackupName(target);
        struct stat taken {};
        if (::lstat(name.c_str(), &taken) == 0) continue;
        error = errno != ENOENT ? errno : std::rename(target.c_str(), name.c_str()) == 0 ? 0 : errno;
      }
      kept[i].MovedAside = error == 0;
    }
    if (error != 0) undo(i, "Cannot write file", target, error);
    kept[i].Backup = std::move(name);
  }
  for (std::size_t i = 0; i < Files.size(); ++i) {
    if (std::rename(Files[i]->Temp().c_str(), Files[i]->Target().c_str()) != 0)
      undo(Files.size(), "Cannot write file", Files[i]->Target(), errno);
    kept[i].Replaced = true;
    Files[i]->Placed();
  }
  // The renames reach the disk with their folder.  A failure here leaves the new files in
  // place and is not reported.
  std::vector<std::string> folders;
  for (const TNewFile* f : Files) {
    const std::string folder = FolderOf(f->Target());
    if (std::find(folders.begin(), folders.end(), folder) != folders.end()) continue;
    folders.push_back(folder);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) continue;
    (void)::fsync(fd);
    ::close(fd);
  }
  for (const TKept& k : kept)
    if (!k.Backup.empty()) ::unlink(k.Backup.c_str());
}

}  // namespace

void TGeoMap::SaveMap(const std::string& FileName, const std::string& DataID) {
  const std::string name = StripPath(FileName);
  const std::string dir = FileName.substr(0, FileName.size() - name.size());
  const std::string img = StripExtension(name) + ".jpg";
  const std::string doc = StripExtension(FileName) + ".xml";
  TMemoryStream picture;
  {
    // The progress handler may free the map: then nothing is written.
    const TAlive alive(this);
    TJPEGImage jpg;
    jpg.OnProgress = OnDataLoading;
    jpg.Assign(GrafBmp.get());
    jpg.SaveToStream(&picture);
    if (alive.Gone()) return;
  }
  // The document names the new picture; the map takes its name only once both are stored.
  // A failure gives the map its former names back.
  TRollback<std::string> imgName(FMapImgName, img), path(FMapImgPath, RootPath(dir + img)),
      mapFName(FCalibData.MapFName);
  {
    CalcExtentsAndResolution();
    FCalibData.MapFName = FMapImgName;
    TCalDocWriter w;
    w.Build(true, DataID, FCalibData, FCalibModel, ImageNameFor(doc));
    std::string text;
    for (const std::string& l : w.Lines) text += l + "\r\n";
    // Both files are written and brought to the disk before either replaces its target.
    TNewFile picFile(dir + img, std::string_view(reinterpret_cast<const char*>(picture.Memory()),
                                                 static_cast<std::size_t>(picture.Size())));
    TNewFile docFile(doc, text);
    ReplaceTogether({&picFile, &docFile});
  }
  imgName.Keep();
  path.Keep();
  mapFName.Keep();
}

bool TGeoMap::ReadCalDataIntern(TTextFile* F, TStream* Stream, const std::string& DataID) {
  TLineSource src = F ? TLineSource(*F) : TLineSource(Stream);
  TRootInfo info;
  if (!FindRoot(src, DataID, info)) return false;
  // Read into a cleared copy: an error leaves the control as it was.
  auto rec = std::make_unique<TCalibData>(FCalibData);
  rec->MapFName = info.MapFName;
  rec->Caption = info.Caption;
  rec->NumCalLines = 0;
  for (int32_t i = 1; i <= MaxCalLines; ++i) rec->CalLines[i].NumPoints = 0;
  rec->Corners = TCornerArray{};
  rec->Resolution = 0.0;
  rec->UTMZone = -1;
  rec->UTMSouth = false;
  rec->Ellipsoid = TGeoEllipsoid::gelWGS84;
  for (int32_t i = 1; i <= MaxCalQuads; ++i) rec->CalQuads[i] = TCalQuad{};
  rec->NumCalQuads = 0;
  ReadCalTags(src, *rec, true, Quoted(this));

  bool result;
  {
    // OnMapImageRequest and the loading's progress may free the map: the reading ends there.
    const TAlive alive(this);
    const detail::TOwnedRollback<bool> paint(this, FSuppressPaint, true);
    FCalibModel = info.Model;
    ClearCalibData();
    FCalibData = *rec;
    result = RecalcGratMat();
    if (!FCalibData.MapFName.empty())
      LoadMapImage(FCalibData.MapFName, ImageBesideDocument(FCalibData.MapFName, F ? F->FileName() : std::string()));
    if (alive.Gone()) return false;
    RunModelFit();
  }
  DoPaint();
  return result;
}

bool TGeoMap::LoadCalDataFromXML(const std::string& FileName, const std::string& DataID) {
  TTextFile f(FileName);
  try {
    f.Reset();
  } catch (const EInOutError&) {
    return false;
  }
  bool r = ReadCalDataFromOpenXMLFile(f, DataID);
  f.CloseFile();
  return r;
}

bool TGeoMap::LoadCalDataFromXML(TMemoryStream* InStream, const std::string& DataID) {
  if (!InStream) return false;
  return ReadCalDataIntern(nullptr, InStream, DataID);
}

bool TGeoMap::ReadCalDataFromOpenXMLFile(TTextFile& F, const std::string& DataID) {
  return ReadCalDataIntern(&F, nullptr, DataID);
}

void TGeoMap::SetCalDatName(const std::string& Value) {
  std::error_code ec;
  if (!Value.empty() && std::filesystem::is_regular_file(Value, ec)) {
    FCalDatName = Value;
    const TAlive alive(this);
    LoadCalDataFromXML(Value, "");
    if (alive.Gone()) return;
  } else {
    FMapImgName.clear();
    FMapImgPath.clear();
    FMapImgWidth = 0;
    FMapImgHeight = 0;
  }
  DoPaint();
}

}  // namespace qyr
