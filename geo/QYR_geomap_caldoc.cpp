// The calibration document of the map control: writers for text files and streams, the
// readers of the control and of ParseCalibData, saving a map with its document.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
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

// A relative name in a document read from the file DocName, which is stored as
// StoredDoc (from the root, links resolved): the file beside the stored document when it
// exists there (where the writers name it from), else beside the name the document was read
// by, else the name itself (looked up in the current folder).
std::string ImageBesideDocument(const std::string& Name, const std::string& DocName, const std::string& StoredDoc) {
  if (Name.empty() || DocName.empty() || Name == "$unknown$") return Name;
  std::filesystem::path p(Name);
  if (p.is_absolute()) return Name;
  std::error_code ec;
  for (const std::string& doc : {StoredDoc, DocName}) {
    if (doc.empty()) continue;
    const std::filesystem::path beside = std::filesystem::path(doc).parent_path() / p;
    if (std::filesystem::is_regular_file(beside, ec)) return beside.string();
  }
  return Name;
}

// Where a save of Name puts its file (its links followed); Name itself when they cannot be
// followed (the save then says why).
std::string SaveTargetOrName(const std::string& Name) {
  try {
    return SaveTargetOf(Name);
  } catch (const EInOutError&) {
    return Name;
  }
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
  // Both from the root with links resolved, as the reader's folder and ".." are; the
  // document's own links as the writers follow them, to where its file goes even when a
  // link's file is missing.
  const std::string doc = DocFile.empty() ? std::string() : RootPath(SaveTargetOrName(DocFile));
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

std::string FolderOf(const std::string& File) {
  const std::size_t slash = File.rfind('/');
  return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : File.substr(0, slash);
}

std::string BaseNameOf(const std::string& File) {
  const std::size_t slash = File.rfind('/');
  return slash == std::string::npos ? File : File.substr(slash + 1);
}

std::string NameIn(const std::string& Folder, const std::string& Name) {
  return Folder.back() == '/' ? Folder + Name : Folder + "/" + Name;
}

// Name from the root: a relative name put after the current folder, its links and ".."
// left to the system.  Name itself when the current folder cannot be told.
std::string FromRoot(const std::string& Name) {
  if (Name.empty() || Name.front() == '/') return Name;
  std::error_code ec;
  const std::filesystem::path cwd = std::filesystem::current_path(ec);
  return ec ? Name : NameIn(cwd.string(), Name);
}

// Whether two names lead to one place: the same name in the same folder (the folders
// compared as files, so that any spelling of them counts; the file itself may be missing).
bool SamePlace(const std::string& A, const std::string& B) {
  const std::string name = BaseNameOf(A);
  if (name.empty() || name == "." || name == ".." || name != BaseNameOf(B)) return false;
  struct stat a {}, b {};
  return ::stat(FolderOf(A).c_str(), &a) == 0 && ::stat(FolderOf(B).c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

void SyncFolder(const std::string& Folder) {
  const int fd = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

bool Exists(const std::string& Name) {
  struct stat st {};
  return ::lstat(Name.c_str(), &st) == 0;
}

// What stands at a name the save makes itself when it is no file, for the message that
// refuses it.
std::string NoRecordFile(mode_t Mode) {
  if (S_ISLNK(Mode)) return "It is a symbolic link, not a file";
  if (S_ISFIFO(Mode)) return "It is a FIFO (a named pipe), not a file";
  if (S_ISSOCK(Mode)) return "It is a socket, not a file";
  if (S_ISDIR(Mode)) return "It is a folder, not a file";
  if (S_ISCHR(Mode) || S_ISBLK(Mode)) return "It is a device, not a file";
  return "It is not a regular file";
}

// ---------------------------------------------------------------- saving a map
//
// A map is saved as two files, its picture and its document, which no single rename can
// replace together.  While a save runs, a record beside the document says what it does:
// the two targets (their links followed), the names of their new files and of the old
// files kept until both new ones are in place, whether the new files are complete, and the
// document's name as the save was given it.  All names are from the root, so that a load
// that spells the document's name differently, or runs in another folder, can use them.
// The record and those files have short names made from the document's name alone
// (".qyrm" and a number drawn from it, a letter after it for the files), so that they fit
// beside any name and the next load or save of the map finds them after a save that was
// killed.  That one then puts the pair back as the save left it: back to the old pair from
// the kept files while the new files were not all complete, on to the new pair once they
// were; and it clears the files the save left.  Only a record whose names are those a save
// of that document derives is acted on.  A lock on the record keeps two saves of one map,
// or a save and such a recovery, apart.

struct TSavePlan {
  std::string Target[2];  // the picture and the document
  std::string New[2];     // their new files, complete before the renames
  std::string Kept[2];    // the old targets, kept until both new files are in place
  std::string Given;      // the document's name as the save was given it
};

// The record's base name beside the document (FNV-1a of the document's name).
std::string RecordName(const std::string& Doc) {
  const std::string base = BaseNameOf(Doc);
  uint64_t h = 0xcbf29ce484222325ULL;
  for (const char c : base) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name = ".qyrm";
  for (int shift = 60; shift >= 0; shift -= 4) name += kHex[(h >> shift) & 0xF];
  return NameIn(FolderOf(Doc), name);
}

TSavePlan PlanFor(const std::string& Picture, const std::string& Doc, const std::string& Given) {
  TSavePlan p;
  const std::string base = BaseNameOf(RecordName(Doc));
  p.Target[0] = Picture;
  p.Target[1] = Doc;
  p.Given = Given;
  // Letters apart in any case, for file systems that fold it.
  const char* const letters[2][2] = {{"i", "j"}, {"n", "k"}};
  for (int i = 0; i < 2; ++i) {
    p.New[i] = NameIn(FolderOf(p.Target[i]), base + letters[i][0]);
    p.Kept[i] = NameIn(FolderOf(p.Target[i]), base + letters[i][1]);
  }
  return p;
}

// The picture a save given the document name Given writes: the same name with ".jpg" in
// place of ".xml".  Empty for a name no save gives.
std::string PictureOf(const std::string& Given) {
  constexpr std::string_view ext = ".xml";
  if (Given.size() <= ext.size() || Given.compare(Given.size() - ext.size(), ext.size(), ext) != 0) return {};
  return Given.substr(0, Given.size() - ext.size()) + ".jpg";
}

// Whether P is the plan a save of the document Doc (any spelling of it) makes: its
// document is Doc; its picture and document are where the name it was given and that
// name's picture lead now; its other files are the scheme's names for them; the picture
// is no name of the document.
bool IsPlanOf(const TSavePlan& P, const std::string& Doc) {
  const TSavePlan own = PlanFor(P.Target[0], P.Target[1], P.Given);
  for (int i = 0; i < 2; ++i)
    if (P.Target[i].front() != '/' || own.New[i] != P.New[i] || own.Kept[i] != P.Kept[i]) return false;
  const std::string picture = PictureOf(P.Given);
  if (P.Given.front() != '/' || picture.empty() || !SamePlace(P.Target[1], Doc) ||
      SamePlace(P.Target[0], P.Target[1]))
    return false;
  try {
    return SamePlace(SaveTargetOf(P.Given), P.Target[1]) && SamePlace(SaveTargetOf(picture), P.Target[0]);
  } catch (const EInOutError&) {  // the links no longer lead anywhere
    return false;
  }
}

// The record: a line "qyrsave", a state byte ('0' the new files are being made, '1' they
// are complete), a line end, then the seven names (the picture's target, new and kept
// files, the same of the document, the name given), each as its length, a colon and its
// bytes.
constexpr std::string_view kRecordHead = "qyrsave\n";
constexpr off_t kStateAt = 8;
// Seven names of the longest path each, and more: what is longer is no record.
constexpr std::size_t kRecordLimit = 1 << 16;

std::string RecordText(const TSavePlan& P) {
  std::string s(kRecordHead);
  s += "0\n";
  for (const std::string* n : {&P.Target[0], &P.New[0], &P.Kept[0], &P.Target[1], &P.New[1], &P.Kept[1], &P.Given})
    s += std::to_string(n->size()) + ":" + *n;
  return s;
}

bool ParseRecord(const std::string& Text, TSavePlan& P, bool& Complete) {
  if (Text.size() < kRecordHead.size() + 2 || Text.compare(0, kRecordHead.size(), kRecordHead) != 0) return false;
  Complete = Text[kStateAt] == '1';
  std::size_t at = kRecordHead.size() + 2;
  for (std::string* n : {&P.Target[0], &P.New[0], &P.Kept[0], &P.Target[1], &P.New[1], &P.Kept[1], &P.Given}) {
    const std::size_t colon = Text.find(':', at);
    if (colon == std::string::npos || colon == at || colon - at > 6) return false;
    std::size_t len = 0;
    for (std::size_t k = at; k < colon; ++k) {
      if (Text[k] < '0' || Text[k] > '9') return false;
      len = len * 10 + static_cast<std::size_t>(Text[k] - '0');
    }
    if (len == 0 || colon + 1 + len > Text.size()) return false;
    *n = Text.substr(colon + 1, len);
    // A name holding a zero byte would be acted on as the part before it.
    if (n->find('\0') != std::string::npos) return false;
    at = colon + 1 + len;
  }
  return at == Text.size();
}

// Finishes what a save of the document Doc that did not end left, as its record tells: on
// to the new pair when its files were complete, else back to the old one; the files it
// made are removed.  A record of no save of Doc (cut short, or naming other files) is not
// acted on.  False when the pair could not be put right (the record then stays for the next
// try).
bool Recover(const std::string& Text, const std::string& Doc) {
  TSavePlan p;
  bool complete = false;
  if (!ParseRecord(Text, p, complete) || !IsPlanOf(p, Doc)) return true;
  bool done = true;
  for (int i = 0; i < 2 && done; ++i) {
    if (complete) {
      if (Exists(p.New[i]) && std::rename(p.New[i].c_str(), p.Target[i].c_str()) != 0) done = false;
    } else {
      ::unlink(p.New[i].c_str());
      // A target moved aside is put back; a second link to it is dropped below.
      if (Exists(p.Kept[i]) && !Exists(p.Target[i]) && std::rename(p.Kept[i].c_str(), p.Target[i].c_str()) != 0)
        done = false;
    }
  }
  if (!done) return false;
  for (int i = 0; i < 2; ++i) SyncFolder(FolderOf(p.Target[i]));
  for (int i = 0; i < 2; ++i) ::unlink(p.Kept[i].c_str());
  return true;
}

// The record of the saves of one document, locked.  What stands at its name is never
// written to: a save removes an old record, once it is done with, and makes its own anew;
// a load only reads one.  Something other than a file there (a link, a folder, a pipe) is
// left alone: a save is refused naming it.  Anything a save of one's own that did not end
// left is put right first; a record of another user is left to its user, and a save by
// this one replaces it.
class TSaveRecord {
 public:
  TSaveRecord(const std::string& Doc, bool ToSave) : FName(RecordName(Doc)) {
    for (;;) {
      bool made = false;
      // Not even opened when it is plainly no file (a device); opened, it is looked at again.
      struct stat there {};
      if (::lstat(FName.c_str(), &there) == 0 && !S_ISREG(there.st_mode)) {
        if (ToSave) Refuse(NoRecordFile(there.st_mode));
        return;
      }
      int fd = ::open(FName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0 && errno == ENOENT && ToSave) {
        fd = ::open(FName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno == EEXIST) continue;  // made meanwhile by another save
        made = fd >= 0;
      }
      if (fd < 0) {
        const int e = errno;
        if (!ToSave) return;
        struct stat st {};
        const bool seen = ::lstat(FName.c_str(), &st) == 0;
        if (seen && !S_ISREG(st.st_mode)) Refuse(NoRecordFile(st.st_mode));
        // A file that cannot be read (another user's) is written over.
        if (seen && e == EACCES) {
          Replace();
          continue;
        }
        FailOnFile("Cannot write file", Doc, e);
      }
      struct stat mine {};
      if (::fstat(fd, &mine) != 0 || !S_ISREG(mine.st_mode)) {
        const mode_t mode = mine.st_mode;
        ::close(fd);
        if (ToSave) Refuse(NoRecordFile(mode));
        return;
      }
      while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
      }
      // The one that held it may have removed or replaced it meanwhile: then it is opened
      // anew.
      struct stat named {};
      if (::lstat(FName.c_str(), &named) != 0 || mine.st_dev != named.st_dev || mine.st_ino != named.st_ino) {
        ::close(fd);
        continue;
      }
      if (made) {
        FFd = fd;
        return;
      }
      // Only a record of one's own is acted on: only files named by one's own saves are
      // renamed or removed.
      const bool own = mine.st_uid == ::geteuid();
      std::string text;
      char buf[4096];
      for (ssize_t n; own && text.size() <= kRecordLimit &&
                      (n = ::pread(fd, buf, sizeof buf, static_cast<off_t>(text.size()))) > 0;)
        text.append(buf, static_cast<std::size_t>(n));
      if (text.size() > kRecordLimit) text.clear();
      if (!text.empty() && !Recover(text, Doc)) {
        // Kept for a later try; a save cannot go on over it.
        const int e = errno ? errno : EIO;
        ::close(fd);
        if (ToSave) FailOnFile("Cannot write file", Doc, e);
        return;
      }
      if (!ToSave) {
        if (own) ::unlink(FName.c_str());
        ::close(fd);
        return;
      }
      // Done with: removed while it is locked, so that whoever waits for it finds it gone,
      // and made anew.
      struct TClosesRecordFd {
        int Fd;
        ~TClosesRecordFd() { ::close(Fd); }
      } closes{fd};
      Replace();
    }
  }
  ~TSaveRecord() { Drop(); }
  TSaveRecord(const TSaveRecord&) = delete;
  TSaveRecord& operator=(const TSaveRecord&) = delete;

  // Writes the plan: 0 or the error.  It reaches the disk with the mark that the new files
  // are complete, before anything is done to the targets.
  int Write(const TSavePlan& P) {
    const std::string text = RecordText(P);
    return detail::WriteWhole(FFd, text.data(), text.size());
  }
  // Marks the new files complete (one byte, so that the record is never half this and
  // half that): 0 or the error.
  int MarkComplete() {
    if (::pwrite(FFd, "1", 1, kStateAt) != 1) return errno ? errno : EIO;
    return ::fdatasync(FFd) == 0 ? 0 : errno;
  }
  // The save is over, done or undone: the record goes.
  void Drop() {
    if (FFd < 0) return;
    ::unlink(FName.c_str());
    ::close(FFd);
    FFd = -1;
  }

 private:
  [[noreturn]] void Refuse(const std::string& Why) const {
    throw EInOutError("Cannot write file \"" + FName + "\". " + Why);
  }
  // Removes the record at the name, so that a new one is made there.
  void Replace() const {
    if (::unlink(FName.c_str()) != 0 && errno != ENOENT) FailOnFile("Cannot write file", FName, errno);
  }

  std::string FName;
  int FFd = -1;
};

// Writes Bytes to the new file Name, which is to replace Target: 0 or the error.
int WriteNewFile(const std::string& Target, const std::string& Name, std::string_view Bytes) {
  ::unlink(Name.c_str());  // left by a save that did not end: the record is ours now
  const int fd = CreateFileLike(Target, Name);
  if (fd < 0) return errno;
  int e = detail::WriteWhole(fd, Bytes.data(), Bytes.size());
  if (e == 0 && ::fsync(fd) != 0) e = errno;
  if (::close(fd) != 0 && e == 0) e = errno;
  return e;
}

// Puts the new files of the plan in place of their targets together or not at all.  Each
// target that exists is kept under its kept name (a second link to it, or where the file
// system has no links the target itself moved aside) until both new files are in place;
// when one cannot be put in place, those already placed are taken back and the kept
// targets return.  The folders are then brought to the disk and the kept targets removed.
void SaveTogether(TSaveRecord& Record, const TSavePlan& P, const std::string_view (&Bytes)[2]) {
  enum TKept { None, Linked, MovedAside };
  TKept kept[2] = {None, None};
  bool placed[2] = {false, false};
  // Takes back what was done; a target that cannot be given back its old content is named
  // in the message, with the place its content is kept at (the record then goes, so that
  // nothing is put back over what the user does next).
  auto undo = [&](const std::string& File, int Error) {
    std::string lost;
    for (int i = 1; i >= 0; --i) {
      ::unlink(P.New[i].c_str());
      if (kept[i] == None) {
        if (placed[i]) ::unlink(P.Target[i].c_str());
      } else if (placed[i] || kept[i] == MovedAside) {
        if (std::rename(P.Kept[i].c_str(), P.Target[i].c_str()) != 0)
          lost += " The former content of \"" + P.Target[i] + "\" is kept as \"" + P.Kept[i] + "\".";
      } else {
        ::unlink(P.Kept[i].c_str());
      }
    }
    Record.Drop();
    throw EInOutError("Cannot write file \"" + File + "\". " + std::strerror(Error) + lost);
  };
  for (int i = 0; i < 2; ++i) {
    struct stat st {};
    if (::lstat(P.Target[i].c_str(), &st) == 0 && S_ISDIR(st.st_mode)) undo(P.Target[i], EISDIR);
  }
  if (const int e = Record.Write(P)) undo(P.Target[1], e);
  for (int i = 0; i < 2; ++i)
    if (const int e = WriteNewFile(P.Target[i], P.New[i], Bytes[i])) undo(P.Target[i], e);
  // From here a save that is killed is finished by the next load or save.
  if (const int e = Record.MarkComplete()) undo(P.Target[1], e);
  for (int i = 0; i < 2; ++i) {
    const std::string& target = P.Target[i];
    ::unlink(P.Kept[i].c_str());
    if (::link(target.c_str(), P.Kept[i].c_str()) == 0) {
      kept[i] = Linked;
      continue;
    }
    int error = errno;
    if (error == ENOENT) continue;  // no old file
    if (error == EPERM || error == EOPNOTSUPP || error == EMLINK) {
      // No second link here (a file system without links): the target itself is moved
      // aside.
      error = std::rename(target.c_str(), P.Kept[i].c_str()) == 0 ? 0 : errno;
      if (error == 0) kept[i] = MovedAside;
      if (error == ENOENT) continue;
    }
    if (error != 0) undo(target, error);
  }
  for (int i = 0; i < 2; ++i) {
    if (std::rename(P.New[i].c_str(), P.Target[i].c_str()) != 0) undo(P.Target[i], errno);
    placed[i] = true;
  }
  // The renames reach the disk with their folders.  A failure here leaves the new files in
  // place and is not reported.
  SyncFolder(FolderOf(P.Target[0]));
  if (FolderOf(P.Target[1]) != FolderOf(P.Target[0])) SyncFolder(FolderOf(P.Target[1]));
  for (int i = 0; i < 2; ++i) ::unlink(P.Kept[i].c_str());
  Record.Drop();
}

// Puts right what a save of the map of the document DocFile that did not end left.
void RecoverMapSave(const std::string& DocFile) {
  try {
    TSaveRecord record(SaveTargetOf(DocFile), false);
  } catch (const EInOutError&) {  // links in a circle: the reader says so itself
  }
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
  // Saved through links into the files they point to.  The names are kept from the root, so
  // that the next load finds them however it spells the document's name.
  const TSavePlan plan = PlanFor(FromRoot(SaveTargetOf(dir + img)), FromRoot(SaveTargetOf(doc)), FromRoot(doc));
  if (SamePlace(plan.Target[0], plan.Target[1]))
    throw EInOutError("Cannot write file \"" + dir + img + "\". It leads to the map's document \"" + doc + "\"");
  // The document names the new picture where it is stored, from the folder the document is
  // stored in; the map takes its name only once both are stored.  A failure gives the map
  // its former names back.
  TRollback<std::string> imgName(FMapImgName, img), path(FMapImgPath, RootPath(plan.Target[0])),
      mapFName(FCalibData.MapFName);
  {
    CalcExtentsAndResolution();
    FCalibData.MapFName = FMapImgName;
    TCalDocWriter w;
    w.Build(true, DataID, FCalibData, FCalibModel, ImageNameFor(doc));
    std::string text;
    for (const std::string& l : w.Lines) text += l + "\r\n";
    TSaveRecord record(plan.Target[1], true);
    const std::string_view bytes[2] = {
        std::string_view(reinterpret_cast<const char*>(picture.Memory()), static_cast<std::size_t>(picture.Size())),
        text};
    SaveTogether(record, plan, bytes);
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
      LoadMapImage(FCalibData.MapFName, ImageBesideDocument(FCalibData.MapFName, F ? F->FileName() : std::string(),
                                                            F ? RootPath(F->FileName()) : std::string()));
    if (alive.Gone()) return false;
    RunModelFit();
  }
  DoPaint();
  return result;
}

bool TGeoMap::LoadCalDataFromXML(const std::string& FileName, const std::string& DataID) {
  RecoverMapSave(FileName);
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
