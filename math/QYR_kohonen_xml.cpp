// The Kohonen network's XML document: writer and reader (docs/kohonen-xml.md).
#include <algorithm>
#include <functional>

#include "base/QYR_streams.h"
#include "base/QYR_stringl.h"
#include "internal/QYR_scansep.h"
#include "math/QYR_kohonen.h"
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

std::string LowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string Real(double v) { return strff(v, 23, -1); }

std::string Element(const char* name, const std::string& value) {
  return std::string("<") + name + ">" + value + "</" + name + ">";
}

// Number behind the first occurrence of key (such as ix=") in an attribute text; 0 when
// the key is missing.
int32_t AttribIndex(const std::string& lowAttribs, const char* key) {
  const std::size_t p = lowAttribs.find(key);
  if (p == std::string::npos) return 0;
  int32_t ix = static_cast<int32_t>(p + std::char_traits<char>::length(key)) + 1;
  return ScanDecimal(lowAttribs, ix);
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

// Reads one network's document from a line-and-tag source into a TKohonen.  The map
// sizes read are kept aside until the storage is sized (at the first cell or meanstddev
// element, or when reading ends), so that the sizes and the storage always agree; sizes
// beyond the limits end reading with false before anything is allocated.  The class is
// named in the network's public header (as its friend), which exports it; it belongs to
// this file alone, so its members are kept out of the library's exports one by one.
#define QYR_FILE_LOCAL __attribute__((visibility("hidden")))
class TKohonenXMLReader {
 public:
  explicit TKohonenXMLReader(TKohonen& k) : K(k), PX(k.FSizeX), PY(k.FSizeY), PS(k.FNrInSens) {}

  QYR_FILE_LOCAL bool Read(TLineSource& src, const std::string& DataID) {
    std::string root;
    if (!FindDocumentRoot(src, "kohonen", DataID, root)) return false;
    K.FNeedsData = true;  // the network changes; its training data are not in the document
    const bool ok = ReadElements(src);
    SizeStorage();
    return ok;
  }

 private:
  QYR_FILE_LOCAL bool ReadElements(TLineSource& src) {
    std::string att, content;
    for (;;) {
      const int32_t tag = src.NextTag(KohonenTags(), att, content);
      int32_t pos = 1;
      switch (static_cast<TKohonenXMLTag>(tag)) {
        case TKohonenXMLTag::xmlComment:
          K.FComment = XmlUnescape(content);
          break;
        case TKohonenXMLTag::xmlSizeX:
          if (!SetSize(PX, ScanDecimal(content, pos), KohonenMaxMapSide)) return false;
          break;
        case TKohonenXMLTag::xmlSizeY:
          if (!SetSize(PY, ScanDecimal(content, pos), KohonenMaxMapSide)) return false;
          break;
        case TKohonenXMLTag::xmlNrInsens:
          if (!SetSize(PS, ScanDecimal(content, pos), KohonenMaxInSens)) return false;
          break;
        case TKohonenXMLTag::xmlMaxNeighb:
          K.FMaxNeighb = ScanDecimal(content, pos);
          break;
        case TKohonenXMLTag::xmlMaxSteps: {
          const int32_t v = ScanDecimal(content, pos);
          if (v < 1) return false;  // the training schedule divides by it
          K.FMaxSteps = v;
          break;
        }
        case TKohonenXMLTag::xmlMaxAlpha:
          K.FMaxAlpha = ScanFPNum(content, true, ssEither, pos);
          break;
        case TKohonenXMLTag::xmlCurStep:
          K.FCurStep = ScanDecimal(content, pos);
          break;
        case TKohonenXMLTag::xmlCyclic:
          K.FCyclic = LowerAscii(content) == "true";
          break;
        case TKohonenXMLTag::xmlCell: {
          SizeStorage();
          const std::string low = LowerAscii(att);
          const int32_t ix = AttribIndex(low, "ix=\"");
          const int32_t iy = AttribIndex(low, "iy=\"");
          const int32_t is = AttribIndex(low, "is=\"");
          K.FKohMat->SetVal(ix, iy, is, ScanFPNum(content, true, ssEither, pos));
          break;
        }
        case TKohonenXMLTag::xmlMeanStdDev: {
          SizeStorage();
          const int32_t ix = AttribIndex(LowerAscii(att), "ix=\"");
          const double m = ScanFPNum(content, true, ssEither, pos);
          const double s = ScanFPNum(content, true, ssEither, pos);
          K.FMeanVec->SetVal(ix, m);
          K.FStdDevVec->SetVal(ix, s);
          break;
        }
        case TKohonenXMLTag::xmlEndKohonen:
          return true;
        default:
          return false;
      }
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

  QYR_FILE_LOCAL void SizeStorage() {
    if (Sized) return;
    Sized = true;
    K.FKohMat->Resize(PX, PY, PS);
    K.FMeanVec->Resize(PS);
    K.FStdDevVec->Resize(PS);
    K.FSizeX = PX;
    K.FSizeY = PY;
    K.FNrInSens = PS;
  }

  TKohonen& K;
  int32_t PX, PY, PS;
  bool Sized = false;
};

bool TKohonen::ReadFromOpenXMLFile(TTextFile& f, const std::string& DataID) {
  TLineSource src(f);
  TKohonenXMLReader rd(*this);
  return rd.Read(src, DataID);
}

bool TKohonen::ReadFromXMLStream(TStream* InStream, const std::string& DataID) {
  if (InStream == nullptr) return false;
  TLineSource src(InStream);
  TKohonenXMLReader rd(*this);
  return rd.Read(src, DataID);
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
