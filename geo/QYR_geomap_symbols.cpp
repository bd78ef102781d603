// The landmark symbol repository and its "lmsymbols" document.
#include <algorithm>

#include "geo/QYR_geomap.h"
#include "geo/internal/QYR_geomap_docs.h"

namespace qyr {

using namespace geodoc;

namespace {

// Capacity a new repository's array starts with, and the least that loading leaves; the slots past
// FNEntries are spare and are not entries.
constexpr std::size_t kInitialCapacity = 1000;

// The element text is compared in lower case, so "Circle" gives lmCircle; any text not in the
// table, such as "star", gives lmCross.
TLandMarkElement SymbolElementOf(const std::string& Value) {
  static const std::pair<const char*, TLandMarkElement> names[] = {
      {"square", TLandMarkElement::lmSquare},   {"triangle", TLandMarkElement::lmTriangle},
      {"circle", TLandMarkElement::lmCircle},   {"arrowfrom", TLandMarkElement::lmArrowFrom},
      {"arrowto", TLandMarkElement::lmArrowTo}, {"crossbox", TLandMarkElement::lmCrossBox},
      {"spade", TLandMarkElement::lmSpade}};
  std::string v = LowerCase(Value);
  for (const auto& n : names)
    if (v == n.first) return n.second;
  return TLandMarkElement::lmCross;
}

int32_t Dec(const std::string& Attribs, const char* Name) {
  int32_t ix = 1;
  return ScanDecimal(ScanForXMLAttrib(Attribs, Name), ix);
}

TColor HexColor(const std::string& Attribs, const char* Name) {
  int32_t ix = 1;
  return static_cast<TColor>(ScanHex(ScanForXMLAttrib(Attribs, Name), ix));
}

}  // namespace

TSymbol DefaultSymbolRecord() {
  TSymbol s;
  s.Properties = TSymbolProperties{TLandMarkElement::lmCross, 8, 0, 255, false, 90, 40};
  return s;
}

// The array gets kInitialCapacity slots up front, so SetValues has room for entries up to that
// count without a resize.
TSymbolRepository::TSymbolRepository(TComponent* AOwner) : TComponent(AOwner), FSymbols(kInitialCapacity) {}

TSymbolRepository::~TSymbolRepository() = default;

void TSymbolRepository::Assign(const TPersistent* Source) {
  // Copies both the live and the backup arrays with their counts; assigning to itself does
  // nothing, and sources of any other type go to TComponent::Assign.
  if (auto src = dynamic_cast<const TSymbolRepository*>(Source)) {
    if (src == this) return;
    std::vector<TSymbol> s = src->FSymbols, b = src->FSymbolsBak;
    FSymbols = std::move(s);
    FSymbolsBak = std::move(b);
    FNEntries = src->FNEntries;
    FNEntriesBak = src->FNEntriesBak;
    return;
  }
  TComponent::Assign(Source);
}

// Copying into another repository goes through that repository's Assign, so both directions share
// one path.
void TSymbolRepository::AssignTo(TPersistent* Dest) const {
  if (auto d = dynamic_cast<TSymbolRepository*>(Dest)) {
    d->Assign(this);
    return;
  }
  TComponent::AssignTo(Dest);
}

// A negative count is ignored. The new array has exactly n slots, and the first min(n, FNEntries)
// entries are kept: with FNEntries 5, n = 3 keeps entries 1 to 3, and n = 8 keeps 1 to 5 and adds
// three fresh slots.
void TSymbolRepository::SetNEntries(int32_t n) {
  if (n < 0) return;
  std::vector<TSymbol> s(static_cast<std::size_t>(n));
  std::copy_n(FSymbols.begin(), std::min<std::size_t>(FSymbols.size(), static_cast<std::size_t>(std::min(n, FNEntries))),
              s.begin());
  FSymbols = std::move(s);
  FNEntries = n;
}

void TSymbolRepository::Backup() {
  // Only the first FNEntries records are kept, so FNEntries must not exceed the array's size.
  FSymbolsBak.assign(FSymbols.begin(), FSymbols.begin() + FNEntries);
  FNEntriesBak = FNEntries;
}

void TSymbolRepository::Restore() {
  std::vector<TSymbol> s = FSymbolsBak;
  // The copy is padded to at least FNEntriesBak slots, so every restored index has a slot; the
  // backup stays for a later Restore.
  s.resize(std::max<std::size_t>(s.size(), static_cast<std::size_t>(FNEntriesBak)));
  FSymbols = std::move(s);
  FNEntries = FNEntriesBak;
}

void TSymbolRepository::Clear() {
  // Resets each entry to the default record, but the count stays as it is and the spare slots are
  // left untouched.
  for (int32_t i = 0; i < FNEntries; ++i) FSymbols[static_cast<std::size_t>(i)] = DefaultSymbolRecord();
}

TSymbol TSymbolRepository::GetValues(int32_t ix) const {
  // Indexes are 1-based, so ix 1 reads slot 0; an index of 0 or above FNEntries gets the default
  // record instead of an error.
  if (ix < 1 || ix > FNEntries) return DefaultSymbolRecord();
  return FSymbols[static_cast<std::size_t>(ix - 1)];
}

void TSymbolRepository::SetValues(int32_t ix, const TSymbol& Value) {
  // A write out of range is dropped silently, and the stored name is cut to MaxSymbolNameLength
  // after the copy.
  if (ix < 1 || ix > FNEntries) return;
  TSymbol& s = FSymbols[static_cast<std::size_t>(ix - 1)];
  s = Value;
  s.Name = CutChars(s.Name, MaxSymbolNameLength);
}

void TSymbolRepository::StoreOnFile(const std::string& FileName, const std::string& DataID) const {
  TTextFile f(FileName);
  f.Rewrite();
  f.WriteLn("<?xml version=\"1.0\"?>");
  f.WriteLn();
  f.WriteLn("<!-- TGeoMap Landmark Repository / QYR Component Suite -->");
  f.WriteLn("<lmsymbols" + Attr("sig", "Korvantix") + Attr("vers", "1.0") + Attr("id", EscapeRootValue(DataID)) + ">");
  // One <symbol> element per entry, with colors as 8 hex digits and numbers in decimal: the same
  // attributes ReadFromOpenXMLFile reads back.
  for (int32_t i = 0; i < FNEntries; ++i) {
    const TSymbol& s = FSymbols[static_cast<std::size_t>(i)];
    const TSymbolProperties& p = s.Properties;
    f.WriteLn("<symbol" + Attr("element", std::string(LMTypeNames[static_cast<std::size_t>(p.Kind)])) +
              Attr("name", XmlEscape(s.Name)) + Attr("category", std::to_string(s.Category)) +
              Attr("colorfg", Hex(static_cast<uint32_t>(p.FGColor), 8)) +
              Attr("colorbg", Hex(static_cast<uint32_t>(p.BGColor), 8)) + Attr("size", std::to_string(p.Size)) +
              Attr("transp", BoolText(p.Transparent)) + Attr("dir", std::to_string(p.Direction)) +
              Attr("leng", std::to_string(p.Length)) + " />");
  }
  f.WriteLn("</lmsymbols>");
  f.CloseFile();
}

bool TSymbolRepository::ReadFromOpenXMLFile(TTextFile& F, const std::string& DataID) {
  TLineSource lines(F);
  std::string root;
  // Returns false, with the repository unchanged, when no lmsymbols root for DataID is found.
  if (!FindDocumentRoot(lines, "lmsymbols", DataID, root)) return false;
  // Entries are read into a list of their own and replace the repository's at the end.
  std::vector<TSymbol> list;
  list.reserve(kInitialCapacity);
  std::string att, content;
  for (;;) {
    const auto tag = static_cast<TGeoMapXmlTag>(ReadNextTagInTextFile(F, GeoMapXMLTags, att, content));
    // Reading stops at the end tag or at an unreadable tag, and the entries read so far are kept;
    // tags other than symbol are skipped.
    if (tag == TGeoMapXmlTag::xmlGeoMapEnd || tag == TGeoMapXmlTag::xmlInvalid) break;
    if (tag != TGeoMapXmlTag::xmlSymbol) continue;
    TSymbol s;
    s.Properties.Kind = SymbolElementOf(ScanForXMLAttrib(att, "element"));
    s.Name = CutChars(Unescape(ScanForXMLAttrib(att, "name")), MaxSymbolNameLength);
    s.Category = Dec(att, "category");
    s.Properties.FGColor = HexColor(att, "colorfg");
    s.Properties.BGColor = HexColor(att, "colorbg");
    s.Properties.Size = Dec(att, "size");
    // The check is made in lower case, so "TRUE" and "True" both set Transparent.
    s.Properties.Transparent = LowerCase(ScanForXMLAttrib(att, "transp")).find("true") != std::string::npos;
    s.Properties.Direction = Dec(att, "dir");
    s.Properties.Length = Dec(att, "leng");
    list.push_back(std::move(s));
  }
  FNEntries = static_cast<int32_t>(list.size());
  // The array grows to count + 1000 whenever the count reaches 1001, 2001, 3001 ...
  std::size_t cap = kInitialCapacity;
  // For example, 1500 entries give (1499 / 1000) * 1000 + 1001 = 2001 slots, 2500 give 3001, and
  // 1000 entries keep 1000.
  if (list.size() > kInitialCapacity) cap = (list.size() - 1) / 1000 * 1000 + 1001;
  list.resize(std::max(cap, list.size()));
  FSymbols = std::move(list);
  return true;
}

bool TSymbolRepository::LoadFromFile(const std::string& FileName, const std::string& DataID) {
  TTextFile f(FileName);
  try {
    f.Reset();
  } catch (const EInOutError&) {
    return false;
  }
  bool r = ReadFromOpenXMLFile(f, DataID);
  f.CloseFile();
  return r;
}

}  // namespace qyr
