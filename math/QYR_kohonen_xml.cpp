// The Kohonen network's XML document: writer and reader (docs/kohonen-xml.md).
#include <algorithm>
#include <functional>
#include <limits>
#include <memory>

#include "base/QYR_guards.h"
#include "base/QYR_streams.h"
#include "base/QYR_stringl.h"
#include "internal/QYR_readlimits.h"
#include "internal/QYR_scansep.h"
#include "internal/QYR_xmldoc.h"
#include "math/QYR_kohonen.h"
#include "math/internal/QYR_matrix_access.h"
#include "math/internal/QYR_vector_access.h"
#include "platform/SysUtils.h"

namespace qyr {

namespace {

const std::vector<std::string>& KohonenTags() {
  static const std::vector<std::string> tags = {"sizex",     "sizey",    "comment",     "nrinsens", "maxneighb",
                                                "maxsteps",  "maxalpha", "currentstep", "cyclic",   "cell",
                                                "meanstddev", "/kohonen", "invalidtag"};
  return tags;
}

const char* const kCyclicWords[2] = {"FALSE", "TRUE"};

std::string Real(double v) { return strff(v, 23, -1); }

std::string Element(const char* name, const std::string& value) {
  return std::string("<") + name + ">" + value + "</" + name + ">";
}

}  // namespace

// ---------------------------------------------------------------- writing

std::vector<std::string> TKohonen::XMLLines(bool CreateHeader, const std::string& DataID) const {
  std::vector<std::string> L;
  if (CreateHeader) L.push_back("<?xml version=\"1.0\"?>");
  L.push_back("");
  L.push_back("<!-- TKohonen / QYR Component Suite -->");
  L.push_back("<kohonen sig=\"Korvantix\" vers=\"6.0\" id=\"" + XmlEscape(DataID) + "\">");
  L.push_back(Element("comment", XmlEscape(FComment)));
  L.push_back(Element("sizex", IntToStr(FSizeX)));
  L.push_back(Element("sizey", IntToStr(FSizeY)));
  L.push_back(Element("nrinsens", IntToStr(FNrInSens)));
  L.push_back(Element("maxneighb", IntToStr(FMaxNeighb)));
  L.push_back(Element("maxsteps", IntToStr(FMaxSteps)));
  L.push_back(Element("maxalpha", Real(FMaxAlpha)));
  L.push_back(Element("currentstep", IntToStr(FCurStep)));
  L.push_back(Element("cyclic", kCyclicWords[FCyclic ? 1 : 0]));
  return L;
}

namespace {

// Emits the document line by line (without line ends).
void EmitDocument(const TKohonen& k, const std::vector<std::string>& head,
                  const std::function<void(const std::string&)>& emit) {
  for (const std::string& s : head) emit(s);
  const TVector* mean = k.MeanVec();
  const TVector* sd = k.StdDevVec();
  for (int32_t ix = 1; ix <= k.NrOfInSens(); ++ix)
    emit("<meanstddev ix=\"" + IntToStr(ix) + "\">" + Real(mean->GetVal(ix)) + " " + Real(sd->GetVal(ix)) +
         "</meanstddev>");
  const TMat3D* w = k.KohMat();
  std::string line;
  for (int32_t ix = 1; ix <= k.SizeX(); ++ix)
    for (int32_t iy = 1; iy <= k.SizeY(); ++iy)
      for (int32_t is = 1; is <= k.NrOfInSens(); ++is) {
        line = "<cell ix=\"";
        line += IntToStr(ix);
        line += "\" iy=\"";
        line += IntToStr(iy);
        line += "\" is=\"";
        line += IntToStr(is);
        line += "\">";
        line += Real(w->GetVal(ix, iy, is));
        line += "</cell>";
        emit(line);
      }
  emit("</kohonen>");
}

}  // namespace

void TKohonen::WriteToOpenXMLFile(TTextFile& f, bool CreateHeader, const std::string& DataID) const {
  EmitDocument(*this, XMLLines(CreateHeader, DataID), [&f](const std::string& s) { f.WriteLn(s); });
}

void TKohonen::WriteToXMLStream(TStream* OutStream, bool CreateHeader, const std::string& DataID) const {
  if (OutStream == nullptr) throw EWriteError("WriteToXMLStream: no stream");
  EmitDocument(*this, XMLLines(CreateHeader, DataID),
               [OutStream](const std::string& s) { WriteLnStream(OutStream, s); });
}

void TKohonen::SaveAsXMLFile(const std::string& FileName, const std::string& DataID) const {
  TTextFile f(FileName);
  f.Rewrite();
  WriteToOpenXMLFile(f, true, DataID);
  f.CloseFile();
}

// ---------------------------------------------------------------- reading

namespace {

// A double as the writer writes it (NAN, INF and -INF for values that are not finite) or
// as the library's scanners read it (a point or a comma as the separator): the whole text
// but blanks around it; false for anything else.
bool RealText(std::string_view t, double& v) {
  const std::string s = Trim(t);
  if (s == "NAN" || s == "INF" || s == "-INF") {
    v = s == "NAN" ? std::numeric_limits<double>::quiet_NaN()
                   : (s == "INF" ? 1.0 : -1.0) * std::numeric_limits<double>::infinity();
    return true;
  }
  if (s.find_first_of("0123456789") == std::string::npos) return false;
  int32_t pos = 1;
  v = ScanFPNum(s, true, ssEither, pos);
  return pos == static_cast<int32_t>(s.size()) + 1;
}

// An integer setting as the network's readers have always taken it (ScanDecimal): after
// blanks and line ends an optional sign and at least one digit, the digits up to the
// first other character ("2.0" reads as 2, the rest unread); false when no digit comes or
// the number leaves the 32 bits.
bool LeadingInt(std::string_view t, int32_t& v) {
  std::size_t i = 0;
  while (i < t.size() && static_cast<uint8_t>(t[i]) <= 32) ++i;
  const bool neg = i < t.size() && t[i] == '-';
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
  const std::size_t first = i;
  int64_t n = 0;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
    n = n * 10 + (t[i] - '0');
    if (n > int64_t{INT32_MAX} + 1) return false;
  }
  if (i == first) return false;
  n = neg ? -n : n;
  if (n > INT32_MAX) return false;
  v = static_cast<int32_t>(n);
  return true;
}

}  // namespace

// Reads the content of one network's element into a network of its own: the settings,
// the sizes and, once sized, the weight cube and the mean and standard-deviation vectors.
// The sizes read are kept aside until the storage is sized (at the first cell or
// meanstddev element, or when reading ends), from the network's values where they fit,
// so that the sizes and the storage always agree; sizes beyond the limits, or more
// weights than the element's text could fill, end reading with false before anything is
// allocated.  The network takes what was read only when the whole element was.  The
// class is named in the network's public header (as its friend), which exports it; it
// belongs to this file alone, so its members are kept out of the library's exports one
// by one.
#define QYR_FILE_LOCAL __attribute__((visibility("hidden")))
class TKohonenXMLReader {
 public:
  explicit TKohonenXMLReader(const TKohonen& k)
      : K(k),
        PX(k.FSizeX),
        PY(k.FSizeY),
        PS(k.FNrInSens),
        Comment(k.FComment),
        MaxNeighb(k.FMaxNeighb),
        MaxSteps(k.FMaxSteps),
        CurStep(k.FCurStep),
        MaxAlpha(k.FMaxAlpha),
        Cyclic(k.FCyclic) {}

  QYR_FILE_LOCAL bool Read(std::string_view Content) {
    Bytes = static_cast<int64_t>(Content.size());
    // Older writers wrote the comment as it was, so it may hold a "<" before a letter.
    xmldoc::TChildren children(Content, {"comment"});
    xmldoc::TChild child;
    while (children.Next(child))
      if ((child.Name != "comment" && !xmldoc::IsText(child.Content)) || !Element(child)) return false;
    return !children.Damaged() && SizeStorage();
  }

  // The network takes what was read.
  QYR_FILE_LOCAL static void Apply(TKohonen& k, TKohonenXMLReader& r) {
    k.FComment = r.Comment;
    k.FMaxNeighb = r.MaxNeighb;
    k.FMaxSteps = r.MaxSteps;
    k.FCurStep = r.CurStep;
    k.FMaxAlpha = r.MaxAlpha;
    k.FCyclic = r.Cyclic;
    k.FSizeX = r.PX;
    k.FSizeY = r.PY;
    k.FNrInSens = r.PS;
    k.FNeedsData = true;  // the training data are not in the document
    TMatrixAccess::SwapStore(*k.FKohMat, *r.Cube);
    for (TVector* v : {k.FMeanVec.get(), k.FStdDevVec.get()}) {
      const TChangeMute quiet(*v);
      v->Resize(r.PS);
      TVectorAccess::Store(v, 1, (v == k.FMeanVec.get() ? r.Mean : r.StdDev).data(), r.PS);
    }
    // Each part tells its change once; a handler may free the network.
    const TAlive alive(&k);
    k.FKohMat->Changed();
    if (!alive.Gone()) k.FMeanVec->Changed();
    if (!alive.Gone()) k.FStdDevVec->Changed();
  }

 private:
  QYR_FILE_LOCAL bool Element(const xmldoc::TChild& c) {
    const std::string_view text = c.Content;
    int32_t n = 0;
    double d = 0.0;
    switch (static_cast<TKohonenXMLTag>(xmldoc::TagIndex(KohonenTags(), c.Name))) {
      case TKohonenXMLTag::xmlComment: Comment = XmlUnescape(text); return true;
      case TKohonenXMLTag::xmlSizeX: return LeadingInt(text, n) && SetSize(PX, n, KohonenMaxMapSide);
      case TKohonenXMLTag::xmlSizeY: return LeadingInt(text, n) && SetSize(PY, n, KohonenMaxMapSide);
      case TKohonenXMLTag::xmlNrInsens: return LeadingInt(text, n) && SetSize(PS, n, KohonenMaxInSens);
      case TKohonenXMLTag::xmlMaxNeighb: return LeadingInt(text, MaxNeighb);
      case TKohonenXMLTag::xmlMaxSteps:
        // The training schedule divides by it.
        if (!LeadingInt(text, n) || n < 1) return false;
        MaxSteps = n;
        return true;
      case TKohonenXMLTag::xmlMaxAlpha: return RealText(text, MaxAlpha);
      case TKohonenXMLTag::xmlCurStep: return LeadingInt(text, CurStep);
      case TKohonenXMLTag::xmlCyclic: Cyclic = SameText(text, "true"); return true;
      case TKohonenXMLTag::xmlCell: {
        int32_t ix = 0, iy = 0, is = 0;
        if (!xmldoc::IntAttrib(c.Attribs, "ix", ix) || !xmldoc::IntAttrib(c.Attribs, "iy", iy) ||
            !xmldoc::IntAttrib(c.Attribs, "is", is) || !RealText(text, d))
          return false;
        if (!SizeStorage()) return false;
        Cube->SetVal(ix, iy, is, d);  // cells outside the map are ignored
        return true;
      }
      case TKohonenXMLTag::xmlMeanStdDev: {
        const std::string t(text);
        const std::size_t b = t.find_first_not_of(" \t\r\n");
        const std::size_t gap = b == std::string::npos ? b : t.find_first_of(" \t\r\n", b);
        int32_t ix = 0;
        double sd = 0.0;
        if (gap == std::string::npos || !xmldoc::IntAttrib(c.Attribs, "ix", ix) ||
            !RealText(std::string_view(t).substr(0, gap), d) || !RealText(std::string_view(t).substr(gap), sd))
          return false;
        if (!SizeStorage()) return false;
        if (ix >= 1 && ix <= PS) {  // inputs outside are ignored
          Mean[static_cast<std::size_t>(ix - 1)] = d;
          StdDev[static_cast<std::size_t>(ix - 1)] = sd;
        }
        return true;
      }
      default: return false;  // an unknown element
    }
  }

  // A size within 1..limit whose weight count stays within the limit; once the storage
  // is sized, only the size it has.
  QYR_FILE_LOCAL bool SetSize(int32_t& target, int32_t v, int32_t limit) {
    if (v < 1 || v > limit) return false;
    const int32_t old = target;
    target = v;
    if (int64_t{PX} * PY * PS > KohonenMaxWeights || (Sized && target != old)) {
      target = old;
      return false;
    }
    return true;
  }

  // The storage of the sizes read, holding the network's values where they fit; false,
  // before anything is allocated, when the element's text could not fill it: beyond
  // readlimits::FreeCells weights each must be paid for by a byte of the element (the
  // writer writes every weight, at more than forty bytes each).
  QYR_FILE_LOCAL bool SizeStorage() {
    if (Sized) return true;
    if (!readlimits::CellsJustified(readlimits::Product({PX, PY, PS}), Bytes)) return false;
    Sized = true;
    Cube = std::make_unique<TMat3D>(nullptr);
    Cube->Resize(PX, PY, PS);
    const TMat3D& w = *K.FKohMat;
    for (int32_t x = 1; x <= std::min(PX, w.NrOfColumns()); ++x)
      for (int32_t y = 1; y <= std::min(PY, w.NrOfRows()); ++y)
        for (int32_t z = 1; z <= std::min(PS, w.NrOfLayers()); ++z) Cube->SetVal(x, y, z, w.GetVal(x, y, z));
    Mean.assign(static_cast<std::size_t>(PS), 0.0);
    StdDev.assign(static_cast<std::size_t>(PS), 0.0);
    for (int32_t z = 1; z <= std::min(PS, K.FMeanVec->NrOfElem()); ++z)
      Mean[static_cast<std::size_t>(z - 1)] = K.FMeanVec->GetVal(z);
    for (int32_t z = 1; z <= std::min(PS, K.FStdDevVec->NrOfElem()); ++z)
      StdDev[static_cast<std::size_t>(z - 1)] = K.FStdDevVec->GetVal(z);
    return true;
  }

  const TKohonen& K;
  int32_t PX, PY, PS;
  std::string Comment;
  int32_t MaxNeighb, MaxSteps, CurStep;
  double MaxAlpha;
  bool Cyclic;
  bool Sized = false;
  int64_t Bytes = 0;  // of the element's content
  std::unique_ptr<TMat3D> Cube;
  std::vector<double> Mean, StdDev;
};

namespace {

// Finds the network's root line, reads its element whole and hands it to the network.
template <class Source>
bool ReadNetwork(TKohonen& k, TLineSource& Lines, Source& Src, const std::string& DataID) {
  std::string root, content;
  bool closed = false;
  if (!xmldoc::FindDocumentRoot(Lines, "kohonen", DataID, root, closed) || !closed || !xmldoc::SoundTag(root) ||
      !xmldoc::ReadContent(Src, "kohonen", content))
    return false;
  TKohonenXMLReader rd(k);
  if (!rd.Read(content)) return false;
  TKohonenXMLReader::Apply(k, rd);
  return true;
}

}  // namespace

bool TKohonen::ReadFromOpenXMLFile(TTextFile& f, const std::string& DataID) {
  TLineSource src(f);
  return ReadNetwork(*this, src, f, DataID);
}

bool TKohonen::ReadFromXMLStream(TStream* InStream, const std::string& DataID) {
  if (InStream == nullptr) return false;
  TLineSource src(InStream);
  return ReadNetwork(*this, src, InStream, DataID);
}

bool TKohonen::LoadFromXMLFile(const std::string& FileName, const std::string& DataID) {
  try {
    TTextFile f(FileName);
    f.Reset();
    const bool ok = ReadFromOpenXMLFile(f, DataID);
    f.CloseFile();
    return ok;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace qyr

#undef QYR_FILE_LOCAL
