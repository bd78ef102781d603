// The text label's data and its XML element "custtextlbl".
#include <algorithm>

#include "base/QYR_qyrbase.h"
#include "base/QYR_streams.h"
#include "base/QYR_stringl.h"
#include "internal/QYR_scansep.h"

namespace qyr {

// The font is created here and owned by the label, so the other methods use FFont without a null
// check.
TCustomTextLabel::TCustomTextLabel() : FFont(std::make_unique<TFont>()) {}

TCustomTextLabel::~TCustomTextLabel() = default;

void TCustomTextLabel::SetTxtLblPosX(double Value) {
  if (Value == FPosX) return;
  FPosX = Value;
  Changed();
}

void TCustomTextLabel::SetTxtLblPosY(double Value) {
  if (Value == FPosY) return;
  FPosY = Value;
  Changed();
}

void TCustomTextLabel::SetTxtLblLayer(int32_t Value) {
  // A value outside 1..16 is ignored rather than clamped. For example, 17 leaves the layer as it
  // was.
  if (Value < 1 || Value > 16) return;
  if (Value == FLayer) return;
  FLayer = Value;
  Changed();
}

void TCustomTextLabel::SetTxtLblScreenPos(TTxtLblAttachMode Value) {
  if (Value == FAttachToData) return;
  FAttachToData = Value;
  Changed();
}

void TCustomTextLabel::SetTxtLblColorBkg(TColor Value) {
  if (Value == FColorBkg) return;
  FColorBkg = Value;
  Changed();
}

void TCustomTextLabel::SetTxtLblColorBrd(TColor Value) {
  if (Value == FColorBorder) return;
  FColorBorder = Value;
  Changed();
}

void TCustomTextLabel::SetTxtLblColorShadow(TColor Value) {
  if (Value == FColorShadow) return;
  FColorShadow = Value;
  Changed();
}

void TCustomTextLabel::SetTxtLblShadowDx(int32_t Value) {
  if (Value == FShadowDx) return;
  FShadowDx = Value;
  Changed();
}

void TCustomTextLabel::SetTxtLblShadowDy(int32_t Value) {
  if (Value == FShadowDy) return;
  FShadowDy = Value;
  Changed();
}

void TCustomTextLabel::SetTxtLblTranspar(bool Value) {
  if (Value == FTransparent) return;
  FTransparent = Value;
  Changed();
}

void TCustomTextLabel::SetTxtLblAlignment(TAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  Changed();
}

void TCustomTextLabel::SetTxtLblVertAlignment(TVerticalAlignment Value) {
  if (Value == FVerticalAlignment) return;
  FVerticalAlignment = Value;
  Changed();
}

// A null font leaves the current font unchanged. Changed runs in every case, even when nothing was
// copied.
void TCustomTextLabel::SetTxtLblFont(const TFont* Value) {
  if (Value) FFont->Assign(Value);
  Changed();
}

void TCustomTextLabel::SetTxtLblMode(TTxtLblMode Value) {
  if (Value == FMode) return;
  FMode = Value;
  Changed();
}

// Control characters other than newline become spaces; for example, a tab becomes ' '. The
// comparison is made after this cleaning, so a caption that differs from the stored one only in
// such characters sends no notification.
void TCustomTextLabel::SetTxtLblCaption(const std::string& Value) {
  std::string caption = Value;
  for (char& c : caption)
    if (static_cast<uint8_t>(c) < 32 && c != '\n') c = ' ';
  if (caption == FCaption) return;
  FCaption = std::move(caption);
  Changed();
}

void TCustomTextLabel::SetTxtLblVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  Changed();
}

void TCustomTextLabel::Changed() { NotifyChange(this); }

void TCustomTextLabel::Assign(const TPersistent* Source) {
  if (auto* src = dynamic_cast<const TCustomTextLabel*>(Source)) {
    // Assigning a label to itself does nothing.
    if (src == this) return;
    FPosX = src->FPosX;
    FPosY = src->FPosY;
    FLayer = src->FLayer;
    FShadowDx = src->FShadowDx;
    FShadowDy = src->FShadowDy;
    FColorShadow = src->FColorShadow;
    FAlignment = src->FAlignment;
    FVerticalAlignment = src->FVerticalAlignment;
    FAttachToData = src->FAttachToData;
    FColorBkg = src->FColorBkg;
    FColorBorder = src->FColorBorder;
    FTransparent = src->FTransparent;
    FCaption = src->FCaption;
    FMode = src->FMode;
    FVisible = src->FVisible;
    OnChange = src->OnChange;
    // Last: the font tells its watchers, whose handlers may free the label (with the chart
    // that holds it); the label is whole by then.
    FFont->Assign(src->FFont.get());
    return;
  }
  TPersistent::Assign(Source);
}

void TCustomTextLabel::AssignTo(TPersistent* Dest) const {
  if (auto* d = dynamic_cast<TCustomTextLabel*>(Dest)) {
    d->Assign(this);
    return;
  }
  TPersistent::AssignTo(Dest);
}

// ---------------------------------------------------------------- XML element

namespace {

// Keeps only the low 24 bits and writes them as six hex digits.
std::string Hex6(TColor c) { return Hex(static_cast<uint32_t>(c) & 0xFFFFFFu, 6); }

// One tag of the element body: text up to the next "<" is skipped, the tag runs to the
// next ">" (included).  False at the end of the file.
bool ReadLabelTag(TTextFile& f, std::string& Name, std::string& Attribs, std::string& Content) {
  char c = 0;
  for (;;) {
    if (f.Eof()) return false;
    f.Read(c);
    if (c == '<') break;
  }
  // Collects everything after '<' up to and including the next '>'.
  std::string tag;
  for (;;) {
    if (f.Eof()) return false;
    f.Read(c);
    tag.push_back(c);
    if (c == '>') break;
  }
  Attribs.clear();
  Content.clear();
  const std::size_t blank = tag.find(' ');
  // Self-closing tag. The name ends at the first blank, or just before "/>". For example, "posxy
  // x=1 y=2 />" gives the name "posxy" and the attributes "x=1 y=2"; "br/>" gives the name "br".
  if (tag.find("/>") != std::string::npos) {
    Name = tag.substr(0, std::min(blank, tag.size() - 2));
    if (blank != std::string::npos) {
      std::string a = tag.substr(blank + 1);
      const std::size_t close = a.rfind("/>");
      if (close != std::string::npos) a.erase(close);
      Attribs = StripLTBlanks(a);
    }
  } else {
    // Tag with a body. The content is read up to the next '>', which ends the closing tag, and is
    // then cut at "</". For example, "caption>Hi</caption>" yields the content "Hi". A closing tag
    // such as "/custtextlbl" also reads on to the next '>' in the file.
    tag.pop_back();  // ">"
    Name = tag.substr(0, blank);
    if (blank != std::string::npos) Attribs = tag.substr(blank + 1);
    for (;;) {
      if (f.Eof()) break;
      f.Read(c);
      if (c == '>') break;
      Content.push_back(c);
    }
    const std::size_t end = Content.find("</");
    if (end != std::string::npos) Content.erase(end);
  }
  // Lower-casing makes tag-name matching case-insensitive; attribute values are left as they are.
  Name = LowerCase(Name);
  return true;
}

// The scanners are given a start index of 1. The same applies to AttribInt and AttribHex.
double AttribFloat(const std::string& Attribs, const char* Name) {
  int32_t ix = 1;
  return ScanFPNum(ScanForXMLAttrib(Attribs, Name), true, ssEither, ix);
}

int32_t AttribInt(const std::string& Attribs, const char* Name) {
  int32_t ix = 1;
  return ScanDecimal(ScanForXMLAttrib(Attribs, Name), ix);
}

TColor AttribHex(const std::string& Attribs, const char* Name) {
  int32_t ix = 1;
  return ScanHex(ScanForXMLAttrib(Attribs, Name), ix);
}

// Returns the position of an exact, case-sensitive match, or -1. An unknown name therefore leaves
// the field it would set unchanged.
template <std::size_t N>
int32_t ExactIndex(const std::array<std::string_view, N>& table, const std::string& s) {
  for (std::size_t i = 0; i < N; ++i)
    if (table[i] == s) return static_cast<int32_t>(i);
  return -1;
}

}  // namespace

void TCustomTextLabel::WriteToOpenXMLFile(TTextFile& TextFile, bool CreateHeader, const std::string& ID,
                                          int32_t Indent) const {
  // The indent is clamped to 1..255, so every line starts with at least one space.
  const std::string I = MultiChar(' ', std::clamp(Indent, 1, 255));
  if (CreateHeader) TextFile.WriteLn(I + "<?xml version=\"1.0\"?>");
  TextFile.WriteLn();
  TextFile.WriteLn(I + "<!-- TCustomTextLabel / QYR Component Suite -->");
  TextFile.WriteLn(I + "<custtextlbl sig=\"Korvantix\" vers=\"1.0\" id=\"" + XmlEscape(ID) + "\">");
  // Numeric attribute values are written unquoted, as AttribFloat and AttribInt read them back.
  TextFile.WriteLn(I + "  <posxy x=" + strff(FPosX, 12, -1) + " y=" + strff(FPosY, 12, -1) + " />");
  TextFile.WriteLn(I + "  <caption>" + XmlEscape(FCaption) + "</caption>");
  // Colours are written with a '$' prefix and six hex digits; AttribHex reads them back.
  TextFile.WriteLn(I + "  <colors brd=$" + Hex6(FColorBorder) + " bg=$" + Hex6(FColorBkg) + " shdw=$" +
                   Hex6(FColorShadow) + " />");
  TextFile.WriteLn(I + "  <shadowofs dx=" + std::to_string(FShadowDx) + " dy=" + std::to_string(FShadowDy) + " />");
  TextFile.WriteLn(I + "  <layer val=" + std::to_string(FLayer) + " />");
  TextFile.WriteLn(I + "  <transparent val=" + (FTransparent ? "1" : "0") + " />");
  TextFile.WriteLn(I + "  <visible val=" + (FVisible ? "1" : "0") + " />");
  TextFile.WriteLn(I + "  <alignment horiz=" + std::string(XmlEnumName(xmlAlignment, FAlignment)) +
                   " vert=" + std::string(XmlEnumName(xmlVerticalAlignment, FVerticalAlignment)) + " />");
  TextFile.WriteLn(I + "  <attachmode val=" + std::string(XmlEnumName(xmlTxtLblAttachMode, FAttachToData)) + " />");
  // The names of the set font styles are joined by single spaces in the fixed order bold, italic,
  // underline, strikeout. An empty set writes style="".
  std::string styles;
  const TFontStyle order[] = {TFontStyle::fsBold, TFontStyle::fsItalic, TFontStyle::fsUnderline,
                              TFontStyle::fsStrikeOut};
  for (TFontStyle s : order)
    if (FFont->Style().Contains(s)) {
      if (!styles.empty()) styles += ' ';
      styles += XmlEnumName(xmlFontStyle, s);
    }
  TextFile.WriteLn(I + "  <font name=\"" + XmlEscape(FFont->Name()) + "\" size=" + std::to_string(FFont->Size()) +
                   " color=$" + Hex6(FFont->Color()) + " style=\"" + XmlEscape(styles) + "\" />");
  TextFile.WriteLn(I + "  <style val=" + std::string(XmlEnumName(xmlTxtLblMode, FMode)) + " />");
  TextFile.WriteLn(I + "</custtextlbl>");
}

bool TCustomTextLabel::ReadFromOpenXMLFile(TTextFile& TextFile, const std::string& ID) {
  // The opening line of the element: the tag with the library's signature and, when an
  // ID is asked for, that id.
  TLineSource lines(TextFile);
  std::string root;
  // If no matching root is found, the method returns false before any field is touched.
  if (!FindDocumentRoot(lines, "custtextlbl", ID, root)) return false;
  std::string name, attribs, content;
  // Fields are assigned directly, not through the setters. The caption is not cleaned, the layer
  // is not range-checked, and no notification is sent until the closing tag.
  while (ReadLabelTag(TextFile, name, attribs, content)) {
    if (name == "posxy") {
      FPosX = AttribFloat(attribs, "x");
      FPosY = AttribFloat(attribs, "y");
    } else if (name == "colors") {
      FColorBorder = AttribHex(attribs, "brd");
      FColorBkg = AttribHex(attribs, "bg");
      FColorShadow = AttribHex(attribs, "shdw");
    } else if (name == "shadowofs") {
      FShadowDx = AttribInt(attribs, "dx");
      FShadowDy = AttribInt(attribs, "dy");
    } else if (name == "layer") {
      FLayer = AttribInt(attribs, "val");
    } else if (name == "transparent") {
      // Only exactly 1 counts as true; "2" reads as false.
      FTransparent = AttribInt(attribs, "val") == 1;
    } else if (name == "visible") {
      FVisible = AttribInt(attribs, "val") == 1;
    } else if (name == "alignment") {
      const int32_t h = ExactIndex(xmlAlignment, ScanForXMLAttrib(attribs, "horiz"));
      if (h >= 0) FAlignment = static_cast<TAlignment>(h);
      const int32_t v = ExactIndex(xmlVerticalAlignment, ScanForXMLAttrib(attribs, "vert"));
      if (v >= 0) FVerticalAlignment = static_cast<TVerticalAlignment>(v);
    } else if (name == "caption") {
      FCaption = XmlUnescape(content);
    } else if (name == "/custtextlbl") {
      // A single notification is sent when the closing tag is reached. If the file ends first, the
      // method returns false, but the fields read so far keep their new values.
      Changed();
      return true;
    }
    // attachmode, font, style and any other tag are skipped
  }
  return false;
}

}  // namespace qyr
