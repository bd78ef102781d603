// The XML document of the data table (format: docs/datatable-files.md).
#include <cmath>
#include <new>
#include <utility>

#include "base/QYR_guards.h"
#include "base/QYR_streams.h"
#include "base/QYR_stringl.h"
#include "internal/QYR_xmldoc.h"
#include "math/QYR_datatable.h"
#include "math/QYR_matrix.h"

namespace qyr {

namespace {

// Tag names in the order of TDTxmlTags; the last entry stands for any other name.
const std::vector<std::string> kTags = {"datatable", "/datatable", "comment", "size",  "colnames",
                                        "rownames",  "colattrib",  "rowattrib", "colid", "rowid",
                                        "datacells", "cell",       "vartype", "varid", "invalidtag"};
// The index of the catch-all last entry of kTags; both readers skip children whose TagIndex equals
// it, so kTags and this constant must change together.
constexpr int32_t kInvalid = 14;

// The next whitespace-separated word of a text from At on, At left behind it; empty when
// no word is left.  Words are walked where they stand: a list of a column's words would
// hold 16 bytes a row beside the table being read.
std::string_view NextWord(std::string_view s, std::size_t& At) {
  while (At < s.size() && static_cast<unsigned char>(s[At]) <= 32) ++At;
  // Bytes up to 32 (controls and blank) separate words and the unsigned cast keeps bytes above 127
  // inside words; for s = "  12 7" and At = 0 the first call returns "12" with At 4, the second
  // "7" with At 6, a third an empty view with At still 6.
  const std::size_t b = At;
  while (At < s.size() && static_cast<unsigned char>(s[At]) > 32) ++At;
  return s.substr(b, At - b);
}

// Walks the words without storing them, so "a b  c" counts 3 and an empty or all-blank text counts
// 0; callers compare the count with the expected length before writing any entry.
std::size_t WordCount(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t at = 0; !NextWord(s, at).empty();) ++n;
  return n;
}

// The true/false result is TryStrToInt's success flag for the trimmed attribute text, and every
// caller checks it before using v.
bool IntAttr(const std::string& Attr, const char* name, int32_t& v) {
  return TryStrToInt(Trim(ScanForXMLAttrib(Attr, name)), v);
}

}  // namespace

// ---------------------------------------------------------------- writing

std::string TDataTable::BuildXMLText(bool CreateHeader, int32_t Precision, const std::string& DataID) const {
  // NaN and the infinities become the words NAN, INF and -INF, the only non-numeric words the cell
  // reader turns back into values.
  auto ValueText = [](double v, int32_t Prec) -> std::string {
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
    return NumberText(v, Prec);
  };
  std::string o;
  // Only SaveAsXMLFile always asks for the declaration; the other writers leave it to the caller,
  // so the table can be part of a larger document.
  if (CreateHeader) o += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
  o += "<datatable id=\"" + XmlEscape(DataID) + "\">\r\n";
  // The size goes first because ReadXMLElement refuses any element before it and checks every
  // index that follows against it.
  o += "  <size columns=\"" + IntToStr(FNrOfCols) + "\" rows=\"" + IntToStr(FNrOfRows) + "\" />\r\n";
  o += "  <comment>" + XmlEscape(FComment) + "</comment>\r\n";
  o += "  <colnames>\r\n";
  // The ix attributes count from 1 while FColName counts from 0, so column c is stored at c - 1.
  for (int32_t c = 1; c <= FNrOfCols; ++c)
    o += "    <colid ix=\"" + IntToStr(c) + "\">" + XmlEscape(FColName[static_cast<std::size_t>(c - 1)]) + "</colid>\r\n";
  o += "  </colnames>\r\n  <rownames>\r\n";
  for (int32_t r = 1; r <= FNrOfRows; ++r)
    o += "    <rowid ix=\"" + IntToStr(r) + "\">" + XmlEscape(FRowName[static_cast<std::size_t>(r - 1)]) + "</rowid>\r\n";
  o += "  </rownames>\r\n  <colattrib>";
  // A blank-separated list without a leading blank; the reader requires exactly as many words as
  // the array holds.
  for (std::size_t c = 0; c < FColAtt.size(); ++c) o += (c ? " " : "") + IntToStr(FColAtt[c]);
  o += "</colattrib>\r\n  <rowattrib>";
  for (std::size_t r = 0; r < FRowAtt.size(); ++r) o += (r ? " " : "") + IntToStr(FRowAtt[r]);
  o += "</rowattrib>\r\n";
  for (int32_t c = 1; c <= FNrOfCols; ++c) {
    const TVTypeSpec& vt = VType(c);
    o += "  <vartype col=\"" + IntToStr(c) + "\">" +
         std::string(MScaleTypeNames[static_cast<std::size_t>(vt.MScaleType)]) + "</vartype>\r\n";
    // Only non-empty IDs are written, each with its ord, so the reader fills the slots by number
    // and leaves the missing ones alone.
    for (int32_t k = 1; k <= MaxNominalIDs; ++k) {
      const std::string& id = vt.IDs[static_cast<std::size_t>(k - 1)];
      if (!id.empty())
        o += "  <varid col=\"" + IntToStr(c) + "\" ord=\"" + IntToStr(k) + "\">" + XmlEscape(id) + "</varid>\r\n";
    }
  }
  o += "  <datacells>\r\n";
  // One cell element per column: st holds the FNrOfRows states and the content holds the FNrOfRows
  // values, e.g. two rows give <cell col="1" st="0 3">1.5 NAN</cell>.
  for (int32_t c = 1; c <= FNrOfCols; ++c) {
    o += "    <cell col=\"" + IntToStr(c) + "\" st=\"";
    for (int32_t r = 1; r <= FNrOfRows; ++r) o += (r > 1 ? " " : "") + IntToStr(FCState[CellIx(c, r)]);
    o += "\">";
    for (int32_t r = 1; r <= FNrOfRows; ++r) o += (r > 1 ? " " : "") + ValueText(RawVal(c, r), Precision);
    o += "</cell>\r\n";
  }
  o += "  </datacells>\r\n</datatable>\r\n";
  return o;
}

void TDataTable::SaveAsXMLFile(const std::string& FileName, int32_t Precision, const std::string& DataID) {
  WriteFileAtomically(FileName, BuildXMLText(true, Precision, DataID));
}

void TDataTable::WriteToOpenXMLFile(TTextFile& OutFile, bool CreateHeader, int32_t Precision,
                                    const std::string& DataID) {
  OutFile.Write(BuildXMLText(CreateHeader, Precision, DataID));
}

void TDataTable::WriteToXMLStream(TStream* OutStream, bool CreateHeader, int32_t Precision,
                                  const std::string& DataID) {
  if (!OutStream) return;
  const std::string t = BuildXMLText(CreateHeader, Precision, DataID);
  OutStream->WriteBuffer(t.data(), static_cast<int64_t>(t.size()));
}

// ---------------------------------------------------------------- reading

bool TDataTable::ProcessXmlTag(TDTxmlTags XmlTag, const std::string& Attr, const std::string& Content,
                               const std::string& DataID, int32_t Level) {
  // Forwards to ProcessXmlElement, which takes views so that the recursion into child elements
  // copies no text.
  return ProcessXmlElement(XmlTag, Attr, Content, DataID, Level);
}

bool TDataTable::ProcessXmlElement(TDTxmlTags XmlTag, std::string_view Attr, std::string_view Content,
                                   const std::string& DataID, int32_t Level) {
  // Walks Content's children, skipping unknown names; any other known name than want, or a child
  // failing at Level + 1, gives false, as does a list ending in damaged markup.
  auto children = [&](TDTxmlTags want) {
    xmldoc::TChildren list(Content);
    xmldoc::TChild child;
    while (list.Next(child)) {
      const int32_t k = xmldoc::TagIndex(kTags, child.Name);
      if (k == kInvalid) continue;  // unknown elements
      if (k != static_cast<int32_t>(want) || !ProcessXmlElement(want, child.Attribs, child.Content, DataID, Level + 1))
        return false;
    }
    return !list.Damaged();
  };
  // A string copy, because IntAttr and ScanForXMLAttrib take std::string.
  const std::string attr(Attr);
  // Every element but the three lists holds a text (numbers, a name): a tag inside is damage.
  const bool isList = XmlTag == TDTxmlTags::xmlColNames || XmlTag == TDTxmlTags::xmlRowNames ||
                    XmlTag == TDTxmlTags::xmlDataCells;
  // Unknown elements are exempt, since their content is never looked at.
  if (!isList && XmlTag != TDTxmlTags::xmlInvalid && !xmldoc::IsText(Content)) return false;
  int32_t a = 0, b = 0;
  switch (XmlTag) {
    case TDTxmlTags::xmlComment:
      FComment = XmlUnescape(Content);
      return Level == 1;
    case TDTxmlTags::xmlSize:
      // Only the signs are checked here; ReadXMLElement has already weighed the counts against the
      // document's length before this call.
      if (Level != 1 || !IntAttr(attr, "columns", a) || !IntAttr(attr, "rows", b) || a < 0 || b < 0) return false;
      Resize(a, b);
      return true;
    case TDTxmlTags::xmlColNames: return Level == 1 && children(TDTxmlTags::xmlColId);
    case TDTxmlTags::xmlRowNames: return Level == 1 && children(TDTxmlTags::xmlRowId);
    case TDTxmlTags::xmlDataCells: return Level == 1 && children(TDTxmlTags::xmlCellID);
    case TDTxmlTags::xmlColId:
      // A name is accepted only for a column inside the size already read, and is cut to
      // DTNameLength characters.
      if (Level != 2 || !IntAttr(attr, "ix", a) || a < 1 || a > FNrOfCols) return false;
      FColName[static_cast<std::size_t>(a - 1)] = CutChars(XmlUnescape(Content), DTNameLength);
      return true;
    case TDTxmlTags::xmlRowId:
      if (Level != 2 || !IntAttr(attr, "ix", a) || a < 1 || a > FNrOfRows) return false;
      FRowName[static_cast<std::size_t>(a - 1)] = CutChars(XmlUnescape(Content), DTNameLength);
      return true;
    case TDTxmlTags::xmlColAttrib:
    case TDTxmlTags::xmlRowAttrib: {
      TIntArray& dest = XmlTag == TDTxmlTags::xmlColAttrib ? FColAtt : FRowAtt;
      // The list must hold exactly dest.size() words, so a shorter or longer one fails before any
      // entry is parsed.
      if (Level != 1 || WordCount(Content) != dest.size()) return false;
      std::size_t at = 0;
      for (std::size_t i = 0; i < dest.size(); ++i)
        if (!TryStrToInt(NextWord(Content, at), dest[i])) return false;
      return true;
    }
    case TDTxmlTags::xmlVarType: {
      if (Level != 1 || !IntAttr(attr, "col", a) || a < 1 || a > FNrOfCols) return false;
      TMScaleType t;
      // The scale type is looked up by name in the same MScaleTypeNames table the writer takes its
      // words from.
      if (!XmlEnumValue(MScaleTypeNames, Trim(Content), t)) return false;
      VType(a).MScaleType = t;
      return true;
    }
    case TDTxmlTags::xmlVarIdentifier:
      // ord must lie in 1..MaxNominalIDs, the range the writer loops over.
      if (Level != 1 || !IntAttr(attr, "col", a) || !IntAttr(attr, "ord", b) || a < 1 || a > FNrOfCols || b < 1 ||
          b > MaxNominalIDs)
        return false;
      VType(a).IDs[static_cast<std::size_t>(b - 1)] = CutChars(XmlUnescape(Content), NominalIDLength);
      return true;
    case TDTxmlTags::xmlCellID: {
      // Level 2 means cells are accepted only inside datacells.
      if (Level != 2 || !IntAttr(attr, "col", a) || a < 1 || a > FNrOfCols) return false;
      const std::string stText = ScanForXMLAttrib(attr, "st");
      const auto n = static_cast<std::size_t>(FNrOfRows);
      // Both lists need one word per row, so a table of 0 rows needs both to be empty.
      if (WordCount(stText) != n || WordCount(Content) != n) return false;
      std::size_t stAt = 0, valAt = 0;
      for (std::size_t r = 0; r < n; ++r) {
        int32_t s = 0;
        double v = 0.0;
        const std::string_view val = NextWord(Content, valAt);
        // A state has to fit a byte before the narrowing cast below.
        if (!TryStrToInt(NextWord(stText, stAt), s) || s < 0 || s > 255) return false;
        if (val == "NAN")
          v = std::nan("");
        else if (val == "INF")
          v = HUGE_VAL;
        else if (val == "-INF")
          v = -HUGE_VAL;
        else if (!ScanNumberWord(val, v))
          return false;
        // A row is stored only once both its state and its value have parsed.
        FCState[CellIx(a, static_cast<int32_t>(r + 1))] = static_cast<uint8_t>(s);
        RawSet(a, static_cast<int32_t>(r + 1), v);
      }
      return true;
    }
    case TDTxmlTags::xmlInvalid: return true;  // unknown elements are skipped
    // Tags without a case of their own here, such as datatable itself, fail.
    default: return false;
  }
}

// Everything is taken over, the values too: the matrix (which may be another's and is
// watched as it is) takes the source matrix's store.
void TDataTable::TakeContentFrom(TDataTable& Src) {
  const TMatrixEdit quiet(*this);
  NumericData->SwapStore(*Src.NumericData);
  FComment.swap(Src.FComment);
  FRowAtt.swap(Src.FRowAtt);
  FColAtt.swap(Src.FColAtt);
  FVType.swap(Src.FVType);
  FCState.swap(Src.FCState);
  FColName.swap(Src.FColName);
  FRowName.swap(Src.FRowName);
  // The source keeps a whole table too: the former content.
  std::swap(FNrOfCols, Src.FNrOfCols);
  std::swap(FNrOfRows, Src.FNrOfRows);
}

bool TDataTable::ReadXMLElement(std::string_view Content, const std::string& DataID) {
  // Everything is read into tmp first, so a document that fails half way leaves this table
  // untouched.
  TDataTable tmp(nullptr);
  bool sized = false;
  const auto len = static_cast<int64_t>(Content.size());
  xmldoc::TChildren children(Content);
  xmldoc::TChild child;
  try {
    while (children.Next(child)) {
      const int32_t k = xmldoc::TagIndex(kTags, child.Name);
      if (k == kInvalid) continue;  // unknown elements are skipped
      const auto tag = static_cast<TDTxmlTags>(k);
      if (tag == TDTxmlTags::xmlSize) {
        // A document holds at least one character per cell: refuse sizes it cannot back.
        int32_t nc = 0, nr = 0;
        const std::string a(child.Attribs);
        // The product is taken in 64 bits so it cannot overflow; e.g. 100 x 100 cells in a
        // 1000-character text is refused, and columns 0 with a huge row count is caught by nr >
        // len.
        if (sized || !IntAttr(a, "columns", nc) || !IntAttr(a, "rows", nr) || nc < 0 || nr < 0 ||
            static_cast<int64_t>(nc) * nr > len || nc > len || nr > len)
          return false;
        sized = true;
      } else if (!sized) {
        return false;  // the size comes first
      }
      // Each top-level element goes to tmp at Level 1; a second size is refused above through
      // sized.
      if (!tmp.ProcessXmlElement(tag, child.Attribs, child.Content, DataID, 1)) return false;
    }
  } catch (const std::bad_alloc&) {
    // An allocation failure while tmp grows is passed on as the library's out-of-memory report
    // instead of a false result.
    RaiseNoMemory();
  }
  // Damage is only known once the walk has ended, and a document without any size element is
  // refused too.
  if (children.Damaged() || !sized) return false;
  // The former sizes are kept for the ContentReplaced notification.
  const int32_t oc = FNrOfCols, orr = FNrOfRows;
  const TWork op(*this);
  // After the exchange tmp holds the former content and disposes of it on return.
  TakeContentFrom(tmp);
  if (!op.Gone()) ContentReplaced(oc, orr);
  return true;
}

// The readers take the first datatable element whose id matches, read whole up to its
// closing tag; a damaged one gives false.
bool TDataTable::ReadFromXMLStream(TStream* InStream, const std::string& DataID) {
  if (!InStream) return false;
  std::string a, c;
  // Only an element read whole up to its closing tag is parsed; the attribute text a is not used.
  return xmldoc::ReadRoot(InStream, "datatable", false, DataID, a, c) == xmldoc::TRootRead::rrWhole &&
         ReadXMLElement(c, DataID);
}

bool TDataTable::ReadFromOpenXMLFile(TTextFile& InFile, const std::string& DataID) {
  std::string a, c;
  return xmldoc::ReadRoot(InFile, "datatable", false, DataID, a, c) == xmldoc::TRootRead::rrWhole &&
         ReadXMLElement(c, DataID);
}

bool TDataTable::ReadFromXMLString(const std::string& InString, int32_t& StartAt, const std::string& DataID) {
  std::string a;
  std::string_view c;
  // StartAt is passed on by reference to ReadRoot, and c is a view into InString, which must stay
  // unchanged until ReadXMLElement returns.
  return xmldoc::ReadRoot(InString, StartAt, "datatable", false, DataID, a, c) == xmldoc::TRootRead::rrWhole &&
         ReadXMLElement(c, DataID);
}

bool TDataTable::LoadFromXMLFile(const std::string& FileName, const std::string& DataID) {
  try {
    TTextFile f(FileName);
    f.Reset();
    const bool ok = ReadFromOpenXMLFile(f, DataID);
    f.CloseFile();
    return ok;
  } catch (const EInOutError&) {
    return false;
  }
}

}  // namespace qyr
