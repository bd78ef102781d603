// The map control's landmarks: adding, finding, removing, classes, the highlight and the
// landmark document.
#include <algorithm>
#include <cstdio>
#include <new>

#include "internal/QYR_scansep.h"
#include "geo/QYR_geomap.h"
#include "geo/internal/QYR_geomap_docs.h"
#include "math/QYR_math1.h"

namespace qyr {

using namespace geodoc;

// LandMarkLine indexes this table by the element's ordinal, so its order must follow
// TLandMarkElement; the tenth entry covers the last ordinal.
const std::array<std::string_view, 10> LMTypeNames = {"Plus",    "Square",   "Triangle", "Circle", "ArrowFrom",
                                                      "ArrowTo", "CrossBox", "Spade",    "Cross",  "User-Defined"};

namespace {

// Prefix for error messages, naming the component whose landmark operation failed.
std::string LandmarkQuoted(const TComponent* c) { return "Component \"" + c->Name() + "\": "; }

// Any class outside -1..255 becomes -1, the value that matches every class; for example 300 gives
// -1.
int32_t NormClass(int32_t ClassFlag) { return (ClassFlag < -1 || ClassFlag > 255) ? -1 : ClassFlag; }

bool OfClass(const TLandMark& L, int32_t ClassFlag) { return ClassFlag == -1 || L.ClassFlag == ClassFlag; }

// The element of a document's name; the writer's "Plus" and "User-Defined" read as a cross.
TLandMarkElement ElementOf(const std::string& Value) {
  // Names are compared with the lowercased value, so "Square" and "SQUARE" both match; an empty or
  // unknown value falls through to the cross.
  static const std::pair<const char*, TLandMarkElement> names[] = {
      {"square", TLandMarkElement::lmSquare},       {"triangle", TLandMarkElement::lmTriangle},
      {"circle", TLandMarkElement::lmCircle},       {"arrowfrom", TLandMarkElement::lmArrowFrom},
      {"arrowto", TLandMarkElement::lmArrowTo},     {"crossbox", TLandMarkElement::lmCrossBox},
      {"spade", TLandMarkElement::lmSpade},         {"cross", TLandMarkElement::lmCross}};
  std::string v = LowerCase(Value);
  for (const auto& n : names)
    if (v == n.first) return n.second;
  return TLandMarkElement::lmCross;
}

int32_t Dec(const TAttribs& A, const char* Name) {
  int32_t ix = 1;
  return ScanDecimal(A.Get(Name), ix);
}

TColor HexColor(const TAttribs& A, const char* Name) {
  int32_t ix = 1;
  return static_cast<TColor>(ScanHex(A.Get(Name), ix));
}

double Float(const TAttribs& A, const char* Name) {
  int32_t ix = 1;
  return ScanFPNum(A.Get(Name), true, ssEither, ix);
}

// Set when the lowercased value contains "true" anywhere, so "TRUE" counts; any other text reads
// as false.
bool Flag(const TAttribs& A, const char* Name) { return LowerCase(A.Get(Name)).find("true") != std::string::npos; }

// Fourteen digits in the order yyyyMMddHHmmss, the same pattern DateOf scans; milliseconds are
// dropped, so a written and reread time loses them.
std::string DateText(TDateTime t) {
  int y = 0, m = 0, d = 0, h = 0, n = 0, s = 0, ms = 0;
  DecodeDate(t, y, m, d);
  DecodeTime(t, h, n, s, ms);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", y, m, d, h, n, s);
  return buf;
}

// Both a reported scan error and a thrown exception give 0.0 instead of a time.
TDateTime DateOf(const std::string& Value) {
  int32_t err = 0;
  try {
    double v = ScanDateTime(Value, "yyyyMMddHHmmss", TLanguage::lgEnglish, err);
    return err == 0 ? v : 0.0;
  } catch (const Exception&) {
    return 0.0;  // a date that does not exist
  }
}

// One self-closing landmark element with every field as an attribute; the attribute names must
// match those LandMarkOf reads.
std::string LandMarkLine(const TLandMark& L) {
  const TSymbolProperties& S = L.SymbolProps;
  const TLMTextProperties& C = L.Caption;
  std::string fst;
  for (TFontStyle f : {TFontStyle::fsBold, TFontStyle::fsItalic, TFontStyle::fsUnderline, TFontStyle::fsStrikeOut})
    fst += C.FontStyles.Contains(f) ? '1' : '0';
  std::string r = "<landmark";
  r += Attr("lat", GeneralFloat(L.Latitude));
  r += Attr("long", GeneralFloat(L.Longitude));
  r += Attr("alti", GeneralFloat(L.Altitude));
  r += Attr("class", std::to_string(L.ClassFlag));
  r += Attr("usertag", std::to_string(L.Tag));
  // Colours are written as 8 hex digits, which HexColor reads back with ScanHex.
  r += Attr("colorfg", Hex(static_cast<uint32_t>(S.FGColor), 8));
  r += Attr("colorbg", Hex(static_cast<uint32_t>(S.BGColor), 8));
  r += Attr("size", std::to_string(S.Size));
  r += Attr("transp", BoolText(S.Transparent));
  r += Attr("element", std::string(LMTypeNames[static_cast<std::size_t>(S.Kind)]));
  r += Attr("dir", std::to_string(S.Direction));
  r += Attr("leng", std::to_string(S.Length));
  r += Attr("id", XmlEscape(L.Identifier));
  r += Attr("date", DateText(L.Time));
  r += Attr("captext", XmlEscape(C.Text));
  r += Attr("capsize", std::to_string(C.Size));
  r += Attr("capfnm", XmlEscape(C.FontName));
  r += Attr("capfst", fst);
  r += Attr("capfgcol", Hex(static_cast<uint32_t>(C.FGColor), 8));
  r += Attr("capbgcol", Hex(static_cast<uint32_t>(C.BGColor), 8));
  r += Attr("captransp", BoolText(C.Transparent));
  r += Attr("capdir", std::to_string(C.Direction));
  r += Attr("capdx", std::to_string(C.dx));
  r += Attr("capdy", std::to_string(C.dy));
  r += Attr("caphal", std::to_string(static_cast<int>(C.HAlignment)));
  r += Attr("capval", std::to_string(static_cast<int>(C.VAlignment)));
  r += " />";
  return r;
}

// Reverses LandMarkLine, building a landmark from the attribute text of one element.
TLandMark LandMarkOf(const std::string& Attribs) {
  const TAttribs A(Attribs);
  TLandMark L;
  L.Latitude = Float(A, "lat");
  L.Longitude = Float(A, "long");
  L.Altitude = Float(A, "alti");
  // Only the low byte of the class is kept, so class 300 reads back as 44.
  L.ClassFlag = static_cast<uint8_t>(Dec(A, "class") & 0xFF);
  L.Tag = Dec(A, "usertag");
  L.SymbolProps.FGColor = HexColor(A, "colorfg");
  L.SymbolProps.BGColor = HexColor(A, "colorbg");
  L.SymbolProps.Size = Dec(A, "size");
  L.SymbolProps.Transparent = Flag(A, "transp");
  L.SymbolProps.Kind = ElementOf(A.Get("element"));
  L.SymbolProps.Direction = Dec(A, "dir");
  L.SymbolProps.Length = Dec(A, "leng");
  // The identifier and caption text are cut to the same limits the AddLandMark overloads apply.
  L.Identifier = CutChars(Unescape(A.Get("id")), MaxLMIdentifierLength);
  L.Time = DateOf(A.Get("date"));
  L.Caption.Text = CutChars(Unescape(A.Get("captext")), MaxLMTextLength);
  L.Caption.Size = Dec(A, "capsize");
  L.Caption.FontName = Unescape(A.Get("capfnm"));
  const std::string fst = A.Get("capfst");
  const TFontStyle styles[4] = {TFontStyle::fsBold, TFontStyle::fsItalic, TFontStyle::fsUnderline,
                                TFontStyle::fsStrikeOut};
  // The loop stops at the end of a shorter string, so "10" sets only bold and leaves the other
  // styles off.
  for (std::size_t i = 0; i < 4 && i < fst.size(); ++i)
    if (fst[i] == '1') L.Caption.FontStyles.Include(styles[i]);
  L.Caption.FGColor = HexColor(A, "capfgcol");
  L.Caption.BGColor = HexColor(A, "capbgcol");
  L.Caption.Transparent = Flag(A, "captransp");
  L.Caption.Direction = Dec(A, "capdir");
  L.Caption.dx = Dec(A, "capdx");
  L.Caption.dy = Dec(A, "capdy");
  // Ordinals beyond the enumerations keep their low byte, read as the last value.
  L.Caption.HAlignment = static_cast<TAlignment>(std::min(Dec(A, "caphal") & 0xFF, 2));
  // For example capval 1 stays 1, while 7 becomes 2.
  L.Caption.VAlignment = static_cast<TVerticalAlignment>(std::min(Dec(A, "capval") & 0xFF, 2));
  return L;
}

}  // namespace

// ---------------------------------------------------------------- properties

void TGeoMap::SetHighLM(int32_t Value) {
  // Landmark indexes are 1-based and 0 means no highlight; an index outside 0..count is treated as
  // 0. The map repaints only when the value changes.
  if (Value < 0 || Value > FNumLandMarks) Value = 0;
  if (Value == FHighLM) return;
  FHighLM = Value;
  DoPaint();
}

void TGeoMap::SetRandSampleLimit(int32_t Value) {
  // Values of 1000 or less are ignored without notice; for example 500 leaves the limit unchanged.
  if (Value <= 1000 || Value == FLMRandSampleLimit) return;
  FLMRandSampleLimit = Value;
  DoPaint();
}

// Repaints on every call, even when the visibility does not change.
void TGeoMap::SetClassVisibility(uint8_t i, bool Value) {
  FLMClassVisible[i] = Value;
  DoPaint();
}

void TGeoMap::SetHighLightProperties(TColor ColorFG, TColor ColorBG, bool Transparent) {
  FHighLMColFG = ColorFG;
  FHighLMColBG = ColorBG;
  FHighLMTrans = Transparent;
  DoPaint();
}

// ---------------------------------------------------------------- adding

bool TGeoMap::AllowLandMarkAction(TLandMarkAction Action, const TLandMark& LM, bool& Allowed) {
  // Allowed starts true, so a handler that does not set it permits the action. A false return
  // means the handler freed the map, and callers must stop at once.
  Allowed = true;
  return RaiseEvent(this, OnLandMarkAction, this, Allowed, Action, LM);
}

void TGeoMap::StoreLandMark(const TLandMark& LM, bool WithEvent) {
  bool allowed = true;
  // WithEvent false skips both the handler's veto and the repaint.
  if (WithEvent && (!AllowLandMarkAction(TLandMarkAction::lmaAdd, LM, allowed) || !allowed)) return;
  // The array grows before the count is raised: a failed allocation changes nothing.
  try {
    FLandMarks.push_back(LM);
  } catch (const std::bad_alloc&) {
    throw EQYRGeoMapError(LandmarkQuoted(this) + "insufficient memory");
  }
  ++FNumLandMarks;
  // Capacity is raised to the next multiple of 1000 above the count; with a capacity of 1000,
  // landmark 1001 gives (1000/1000)*1000+1000 = 2000.
  if (FNumLandMarks > FLMCapacity) FLMCapacity = (FNumLandMarks - 1) / 1000 * 1000 + 1000;
  if (WithEvent) DoPaint();
}

void TGeoMap::AddLandMark(double Lat, double Long, double Altitude) {
  // Each overload starts from a copy of FDefaultLM, overrides only its own fields and stores the
  // result through StoreLandMark, so the handler can veto it.
  TLandMark L = FDefaultLM;
  L.Latitude = Lat;
  L.Longitude = Long;
  L.Altitude = Altitude;
  StoreLandMark(L, true);
}

void TGeoMap::AddLandMark(double Lat, double Long, double Altitude, const TLMIdentifier& Identifier, TDateTime Time) {
  TLandMark L = FDefaultLM;
  L.Latitude = Lat;
  L.Longitude = Long;
  L.Altitude = Altitude;
  L.Identifier = CutChars(Identifier, MaxLMIdentifierLength);
  L.Time = Time;
  StoreLandMark(L, true);
}

void TGeoMap::AddLandMark(double Lat, double Long, double Altitude, const std::string& CaptionText,
                          int32_t CaptionSize, TColor CaptionColor) {
  TLandMark L = FDefaultLM;
  L.Latitude = Lat;
  L.Longitude = Long;
  L.Altitude = Altitude;
  L.Caption.Text = CutChars(CaptionText, MaxLMTextLength);
  L.Caption.Size = CaptionSize;
  L.Caption.FGColor = CaptionColor;
  StoreLandMark(L, true);
}

void TGeoMap::AddLandMark(double Lat, double Long, double Altitude, const TLMIdentifier& Identifier, TDateTime Time,
                          const std::string& CaptionText, int32_t CaptionSize, TColor CaptionColor) {
  TLandMark L = FDefaultLM;
  L.Latitude = Lat;
  L.Longitude = Long;
  L.Altitude = Altitude;
  L.Identifier = CutChars(Identifier, MaxLMIdentifierLength);
  L.Time = Time;
  L.Caption.Text = CutChars(CaptionText, MaxLMTextLength);
  L.Caption.Size = CaptionSize;
  L.Caption.FGColor = CaptionColor;
  StoreLandMark(L, true);
}

void TGeoMap::AddLandMark(double Lat, double Long, double Altitude, TLandMarkElement Element, uint8_t ClassFlag,
                          const TLMIdentifier& Identifier, TDateTime Time, int32_t Tag, TColor ColorFG,
                          TColor ColorBG, int32_t Size, bool Transparent, int32_t Direction, int32_t Length) {
  TLandMark L = FDefaultLM;
  L.Latitude = Lat;
  L.Longitude = Long;
  L.Altitude = Altitude;
  L.ClassFlag = ClassFlag;
  L.Identifier = CutChars(Identifier, MaxLMIdentifierLength);
  L.Time = Time;
  L.Tag = Tag;
  // Braced initialization fills the members in declaration order, so this list must follow
  // TSymbolProperties' declaration.
  L.SymbolProps = TSymbolProperties{Element, Size, ColorFG, ColorBG, Transparent, Direction, Length};
  StoreLandMark(L, true);
}

// ---------------------------------------------------------------- finding and removing

int32_t TGeoMap::FindLandMark(double Lat, double Long, int32_t ClassFlag) const {
  // Returns the 1-based index of the landmark of the class with the smallest squared degree
  // distance, or 0 if none qualifies. With landmarks at (0,0) and (1,1) and a query at (0.6,0.6),
  // the distances are 0.72 and 0.32, so it returns 2. Because the comparison is strict, ties keep
  // the earlier landmark.
  ClassFlag = NormClass(ClassFlag);
  double best = 1e10;
  int32_t r = 0;
  for (int32_t i = 0; i < FNumLandMarks; ++i) {
    const TLandMark& L = FLandMarks[static_cast<std::size_t>(i)];
    if (!OfClass(L, ClassFlag)) continue;
    double dl = L.Latitude - Lat, dg = L.Longitude - Long;
    double d = dl * dl + dg * dg;
    if (d < best) {
      best = d;
      r = i + 1;
    }
  }
  return r;
}

// Acts only at a count of zero: it releases the storage and sets the capacity back to 1000.
void TGeoMap::LandMarksEmptied() {
  if (FNumLandMarks == 0) {
    FLandMarks.clear();
    FLandMarks.shrink_to_fit();
    FLMCapacity = 1000;
  }
}

// Compacts the list in place; NumMarked must equal the number of true entries in Marked. The order
// of the remaining landmarks is not kept. With n=5 and marks at 1 and 3, entry 4 moves to slot 1
// and the list becomes [0,4,2].
int32_t TGeoMap::RemoveMarked(std::vector<bool>& Marked, int32_t NumMarked) {
  const int32_t n = FNumLandMarks;
  if (NumMarked == n) {
    FNumLandMarks = 0;
    FLandMarks.clear();
  } else if (NumMarked > 0) {
    // Marked places are filled with the unmarked landmarks from the end of the list.
    int32_t lo = 0, hi = n - 1;
    for (;;) {
      while (lo < hi && !Marked[static_cast<std::size_t>(lo)]) ++lo;
      while (hi > lo && Marked[static_cast<std::size_t>(hi)]) --hi;
      // Stops once the two cursors meet, because no unmarked entry remains after a marked one.
      if (lo >= hi) break;
      FLandMarks[static_cast<std::size_t>(lo)] = std::move(FLandMarks[static_cast<std::size_t>(hi)]);
      Marked[static_cast<std::size_t>(lo)] = false;
      // The moved-from slot now counts as marked, so the tail beyond the new count holds only
      // entries to be dropped.
      Marked[static_cast<std::size_t>(hi)] = true;
      ++lo;
      --hi;
    }
    FNumLandMarks = n - NumMarked;
    // Shrinking to the new count drops exactly the marked and moved-from tail.
    FLandMarks.resize(static_cast<std::size_t>(FNumLandMarks));
  }
  // Runs even when nothing was marked, so the map repaints after every removal call.
  LandMarksEmptied();
  DoPaint();
  return NumMarked;
}

// Removes every landmark of the class strictly inside the radius, measured in degrees on latitude
// and longitude. Each candidate goes to the handler, and a vetoed one stays. With Radius 1, a
// landmark at distance exactly 1 stays.
int32_t TGeoMap::RemoveLandMark(double Lat, double Long, int32_t ClassFlag, double Radius) {
  if (FNumLandMarks == 0) return 0;
  ClassFlag = NormClass(ClassFlag);
  // The highlight is cleared because removal moves landmarks to other indexes.
  FHighLM = 0;
  const double r2 = Radius * Radius;
  std::vector<bool> marked(static_cast<std::size_t>(FNumLandMarks), false);
  int32_t count = 0;
  for (int32_t i = 0; i < FNumLandMarks; ++i) {
    const TLandMark& L = FLandMarks[static_cast<std::size_t>(i)];
    if (!OfClass(L, ClassFlag)) continue;
    double dl = L.Latitude - Lat, dg = L.Longitude - Long;
    // Written as a negation so that a NaN distance also skips the landmark.
    if (!(dl * dl + dg * dg < r2)) continue;
    bool allowed;
    if (!AllowLandMarkAction(TLandMarkAction::lmaRemove, L, allowed)) return 0;  // the handler freed the map
    if (!allowed) continue;
    marked[static_cast<std::size_t>(i)] = true;
    ++count;
  }
  return RemoveMarked(marked, count);
}

// The rectangle is open: a landmark on its edge stays. Top must be the larger latitude, or nothing
// matches.
int32_t TGeoMap::RemoveLandMark(const TRectDouble& Rect, int32_t ClassFlag) {
  if (FNumLandMarks == 0) return 0;
  ClassFlag = NormClass(ClassFlag);
  FHighLM = 0;
  std::vector<bool> marked(static_cast<std::size_t>(FNumLandMarks), false);
  int32_t count = 0;
  for (int32_t i = 0; i < FNumLandMarks; ++i) {
    const TLandMark& L = FLandMarks[static_cast<std::size_t>(i)];
    if (!OfClass(L, ClassFlag)) continue;
    if (!(Rect.Left < L.Longitude && L.Longitude < Rect.Right && Rect.Bottom < L.Latitude && L.Latitude < Rect.Top))
      continue;
    bool allowed;
    if (!AllowLandMarkAction(TLandMarkAction::lmaRemove, L, allowed)) return 0;  // the handler freed the map
    if (!allowed) continue;
    marked[static_cast<std::size_t>(i)] = true;
    ++count;
  }
  return RemoveMarked(marked, count);
}

// Compares the class exactly; this overload has no -1 for every class.
void TGeoMap::RemoveAllLandMarks(uint8_t ClassFlag) {
  if (FNumLandMarks == 0) return;
  FHighLM = 0;
  std::vector<bool> marked(static_cast<std::size_t>(FNumLandMarks), false);
  int32_t count = 0;
  for (int32_t i = 0; i < FNumLandMarks; ++i) {
    const TLandMark& L = FLandMarks[static_cast<std::size_t>(i)];
    if (L.ClassFlag != ClassFlag) continue;
    bool allowed;
    if (!AllowLandMarkAction(TLandMarkAction::lmaRemove, L, allowed)) return;  // the handler freed the map
    if (!allowed) continue;
    marked[static_cast<std::size_t>(i)] = true;
    ++count;
  }
  RemoveMarked(marked, count);
}

// Removes only the landmark FindLandMark picks. The last landmark moves into its slot, so only
// that one changes index. Returns the removed index, or 0 when none was found or the handler
// vetoed.
int32_t TGeoMap::RemoveLandMark(double Lat, double Long, int32_t ClassFlag) {
  if (FNumLandMarks == 0) return 0;
  FHighLM = 0;
  int32_t removed = 0;
  int32_t ix = FindLandMark(Lat, Long, ClassFlag);
  bool allowed = false;
  if (ix > 0 && !AllowLandMarkAction(TLandMarkAction::lmaRemove, FLandMarks[static_cast<std::size_t>(ix - 1)], allowed))
    return 0;
  if (allowed) {
    // When the removed landmark is the last one, nothing needs to move.
    if (ix < FNumLandMarks)
      FLandMarks[static_cast<std::size_t>(ix - 1)] = std::move(FLandMarks[static_cast<std::size_t>(FNumLandMarks - 1)]);
    FLandMarks.pop_back();
    --FNumLandMarks;
    removed = ix;
  }
  LandMarksEmptied();
  DoPaint();
  return removed;
}

// An index outside 1..count never reaches the handler and removes nothing, but the map still
// repaints.
int32_t TGeoMap::RemoveLandMark(int32_t LmIndex) {
  if (FNumLandMarks == 0) return 0;
  FHighLM = 0;
  int32_t removed = 0;
  bool allowed = false;
  if (LmIndex >= 1 && LmIndex <= FNumLandMarks &&
      !AllowLandMarkAction(TLandMarkAction::lmaRemove, FLandMarks[static_cast<std::size_t>(LmIndex - 1)], allowed))
    return 0;
  if (allowed) {
    if (LmIndex < FNumLandMarks)
      FLandMarks[static_cast<std::size_t>(LmIndex - 1)] =
          std::move(FLandMarks[static_cast<std::size_t>(FNumLandMarks - 1)]);
    FLandMarks.pop_back();
    --FNumLandMarks;
    removed = LmIndex;
  }
  LandMarksEmptied();
  DoPaint();
  return removed;
}

void TGeoMap::RemoveLastLandMark() {
  if (FNumLandMarks > 0) {
    FHighLM = 0;
    bool allowed;
    // A false return means the handler freed the map, so nothing else may touch it.
    if (!AllowLandMarkAction(TLandMarkAction::lmaRemove, FLandMarks.back(), allowed)) return;
    if (allowed) {
      FLandMarks.pop_back();
      --FNumLandMarks;
    }
  }
  LandMarksEmptied();
  DoPaint();
}

// Asks no handler: the count drops to zero and LandMarksEmptied then releases the storage.
void TGeoMap::RemoveAllLandMarks() {
  FNumLandMarks = 0;
  LandMarksEmptied();
  DoPaint();
}

// Indexes are 1-based; an out-of-range index returns a copy of the default landmark.
TLandMark TGeoMap::GetLandMarkData(int32_t i) const {
  if (i < 1 || i > FNumLandMarks) return FDefaultLM;
  return FLandMarks[static_cast<std::size_t>(i - 1)];
}

void TGeoMap::SetLandMarkData(int32_t i, const TLandMark& LandMark) {
  // An out-of-range index is ignored without repainting.
  if (i < 1 || i > FNumLandMarks) return;
  TLandMark& L = FLandMarks[static_cast<std::size_t>(i - 1)];
  L = LandMark;
  // The same length limits as in the AddLandMark overloads are applied to the stored copy.
  L.Identifier = CutChars(L.Identifier, MaxLMIdentifierLength);
  L.Caption.Text = CutChars(L.Caption.Text, MaxLMTextLength);
  DoPaint();
}

// ---------------------------------------------------------------- the landmark document

void TGeoMap::WriteLandMarksToOpenXMLFile(TTextFile& F, bool WriteHeader, const std::string& DataID) const {
  if (WriteHeader) F.WriteLn("<?xml version=\"1.0\"?>");
  F.WriteLn();
  F.WriteLn("<!-- TGeoMap Landmarks / QYR Component Suite -->");
  // ReadLandMarksFromOpenXMLFile passes DataID to FindDocumentRoot together with this root name.
  F.WriteLn("<gmlandmarks" + Attr("sig", "Korvantix") + Attr("vers", "1.0") + Attr("id", EscapeRootValue(DataID)) + ">");
  for (int32_t i = 0; i < FNumLandMarks; ++i) F.WriteLn(LandMarkLine(FLandMarks[static_cast<std::size_t>(i)]));
  F.WriteLn("</gmlandmarks>");
}

void TGeoMap::SaveLandmarks(const std::string& FileName, const std::string& DataID) const {
  TTextFile f(FileName);
  // The file is written afresh, with the XML header.
  f.Rewrite();
  WriteLandMarksToOpenXMLFile(f, true, DataID);
  f.CloseFile();
}

bool TGeoMap::ReadLandMarksFromOpenXMLFile(TTextFile& F, const std::string& DataID) {
  TLineSource lines(F);
  std::string root;
  // Without a matching root the method returns false and the control's landmarks stay as they
  // were.
  if (!FindDocumentRoot(lines, "gmlandmarks", DataID, root)) return false;
  // The landmarks are read into a list of their own and replace the control's at the end.
  std::vector<TLandMark> list;
  std::string att, content;
  try {
    for (;;) {
      const auto tag = static_cast<TGeoMapXmlTag>(ReadNextTagInTextFile(F, GeoMapXMLTags, att, content));
      // Reading ends at the closing root tag or an invalid tag; other known tags are skipped.
      if (tag == TGeoMapXmlTag::xmlGeoMapEnd || tag == TGeoMapXmlTag::xmlInvalid) break;
      if (tag == TGeoMapXmlTag::xmlLandmark) list.push_back(LandMarkOf(att));
    }
  } catch (const std::bad_alloc&) {
    throw EQYRGeoMapError(LandmarkQuoted(this) + "insufficient memory");
  }
  // The list replaces the control's only here, so a memory failure while reading leaves the old
  // landmarks in place.
  FLandMarks = std::move(list);
  FNumLandMarks = static_cast<int32_t>(FLandMarks.size());
  // Rounds up to a multiple of 1000 with a minimum of 1000: 0 gives 1000, 1500 gives 2000 and 2000
  // stays 2000.
  FLMCapacity = std::max(1000, (FNumLandMarks + 999) / 1000 * 1000);
  return true;
}

bool TGeoMap::LoadLandMarks(const std::string& FileName, const std::string& DataID) {
  TTextFile f(FileName);
  try {
    f.Reset();
  } catch (const EInOutError&) {
    // A file that cannot be opened returns false without a repaint.
    return false;
  }
  bool r = ReadLandMarksFromOpenXMLFile(f, DataID);
  f.CloseFile();
  // Repaints even when no matching root was found.
  DoPaint();
  return r;
}

}  // namespace qyr
