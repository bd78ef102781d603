// TAssocArray, combinations and permutations, nearest array value.
#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <vector>

#include "base/QYR_dstruct.h"
#include "base/QYR_streams.h"
#include "base/QYR_stringl.h"
#include "base/QYR_univconst.h"
#include "internal/QYR_scansep.h"
#include "internal/QYR_xmldoc.h"
#include "platform/NumberText.h"
#include "platform/SysUtils.h"

namespace qyr {

namespace {

// Each character goes through LoCase, so the result has the same length as the input. Add stores
// keys in this form when the array ignores case.
std::string LowerAsciiStr(std::string s) {
  for (char& c : s) c = LoCase(c);
  return s;
}

}  // namespace

// ---------------------------------------------------------------- TAssocArray

TAssocArray::TAssocArray(TComponent* AOwner) : TComponent(AOwner) {
  // FNEntries, not the vector size, counts the entries in use. The arrays start with FGranularity
  // empty slots, and the slots past FNEntries are spare room.
  FDataArray.resize(static_cast<std::size_t>(FGranularity));
  FKeyArray.resize(static_cast<std::size_t>(FGranularity));
}

// Returns the 0-based slot of Key among the first FNEntries keys, or -1. The scan is linear, so
// each lookup costs time in proportion to the number of entries.
int32_t TAssocArray::Find(const std::string& Key) const {
  if (!FIgnoreCase) {
    for (int32_t i = 0; i < FNEntries; ++i)
      if (FKeyArray[static_cast<std::size_t>(i)] == Key) return i;
    return -1;
  }
  // Both sides are compared in lowered form: the search key once here, and each stored key
  // character by character below. So "ABC" finds a slot holding "abc" or "Abc".
  const std::string k = LowerAsciiStr(Key);
  for (int32_t i = 0; i < FNEntries; ++i) {
    const std::string& s = FKeyArray[static_cast<std::size_t>(i)];
    // The length check comes first because std::equal with three iterators reads k for as many
    // characters as s has.
    if (s.size() == k.size() && std::equal(s.begin(), s.end(), k.begin(), [](char a, char b) { return LoCase(a) == b; }))
      return i;
  }
  return -1;
}

// An existing key keeps its slot and only takes the new value. A new key is appended at slot
// FNEntries. With FIgnoreCase the key is stored lowered, so Add("Name", x) then Add("NAME", y)
// leaves one entry "name" holding y.
void TAssocArray::Add(const std::string& Key, const Variant& Value) {
  const std::string k = FIgnoreCase ? LowerAsciiStr(Key) : Key;
  const int32_t i = Find(k);
  if (i >= 0) {
    FDataArray[static_cast<std::size_t>(i)] = Value;
    return;
  }
  // n is the entry count after appending.
  const std::size_t n = static_cast<std::size_t>(FNEntries) + 1;
  if (FKeyArray.size() < n || FDataArray.size() < n) {
    // Grow by the granularity, but always by at least one entry.
    const std::size_t step = FGranularity > 0 ? static_cast<std::size_t>(FGranularity) : 1;
    // Example: with granularity 8 and 8 slots filled, n = 9, so both arrays grow to 17 slots and
    // the next 8 additions need no resize.
    FKeyArray.resize(n + step);
    FDataArray.resize(n + step);
  }
  FKeyArray[n - 1] = k;
  FDataArray[n - 1] = Value;
  FNEntries = static_cast<int32_t>(n);
}

// A missing key gives Variant::Null(), which ResolveAsString turns into an empty string and
// ResolveAsNumber into 0.0.
Variant TAssocArray::Resolve(const std::string& Key) const {
  const int32_t i = Find(Key);
  return i >= 0 ? FDataArray[static_cast<std::size_t>(i)] : Variant::Null();
}

// A missing key and a stored null value both give an empty string. Every other value goes through
// VarToStr.
std::string TAssocArray::ResolveAsString(const std::string& Key) const {
  const Variant v = Resolve(Key);
  if (v.IsNull()) return {};
  return VarToStr(v);
}

// Integer, int64, double and currency values convert through AsDouble. A string is scanned with
// ScanFPNum from index 1. Every other type, including null, boolean and date, gives 0.0.
double TAssocArray::ResolveAsNumber(const std::string& Key) const {
  const Variant v = Resolve(Key);
  switch (v.VarType()) {
    case TVarType::varInteger:
    case TVarType::varInt64:
    case TVarType::varDouble:
    case TVarType::varCurrency:
      return v.AsDouble();
    case TVarType::varString: {
      int32_t ix = 1;
      return ScanFPNum(v.AsString(), true, ssEither, ix);
    }
    default:
      return 0.0;
  }
}

// The last entry moves into the freed slot, so removal needs no shifting but changes the order:
// removing "a" from a, b, c leaves c, b.
bool TAssocArray::Remove(const std::string& Key) {
  const int32_t i = Find(Key);
  if (i < 0) return false;
  const int32_t last = FNEntries - 1;
  if (i != last) {
    FKeyArray[static_cast<std::size_t>(i)] = std::move(FKeyArray[static_cast<std::size_t>(last)]);
    FDataArray[static_cast<std::size_t>(i)] = std::move(FDataArray[static_cast<std::size_t>(last)]);
  }
  // The vacated last slot is reset so it holds no stale key or value. Its room stays allocated for
  // later additions.
  FKeyArray[static_cast<std::size_t>(last)].clear();
  FDataArray[static_cast<std::size_t>(last)] = Variant();
  --FNEntries;
  return true;
}

// Drops every entry and shrinks both arrays back to FGranularity slots, or to none when the step
// is 0 or negative. Add still grows them by at least one slot.
void TAssocArray::Clear() {
  FNEntries = 0;
  const std::size_t n = FGranularity > 0 ? static_cast<std::size_t>(FGranularity) : 0;
  FKeyArray.assign(n, std::string());
  FDataArray.assign(n, Variant());
}

// Keys and Values take 1-based indexes: ix 1 is slot 0, and the valid range is 1..FNEntries.
// Outside that range the getter gives an empty string.
std::string TAssocArray::GetKeys(int32_t ix) const {
  return ix >= 1 && ix <= FNEntries ? FKeyArray[static_cast<std::size_t>(ix - 1)] : std::string();
}

// Out-of-range indexes are ignored. The key text is stored exactly as v gives it.
void TAssocArray::SetKeys(int32_t ix, const std::string& v) {
  if (ix >= 1 && ix <= FNEntries) FKeyArray[static_cast<std::size_t>(ix - 1)] = v;
}

// An index out of range gives a string Variant holding "". Resolve, by contrast, gives a null
// Variant for a missing key.
Variant TAssocArray::GetValues(int32_t ix) const {
  return ix >= 1 && ix <= FNEntries ? FDataArray[static_cast<std::size_t>(ix - 1)] : Variant(std::string());
}

void TAssocArray::SetValues(int32_t ix, const Variant& v) {
  if (ix >= 1 && ix <= FNEntries) FDataArray[static_cast<std::size_t>(ix - 1)] = v;
}

namespace {

// The largest growth step a document may carry.
constexpr int32_t kMaxReadGranularity = 1 << 20;

// Names written in the type attribute, indexed by the numeric value of TVarType. EntryValue
// accepts the same names when reading them back.
const char* const kTypeNames[] = {"empty", "null", "int", "int64", "double", "currency", "string", "bool", "date"};

// Text for double, currency and date values. strff output passes through StripLTBlanks before it
// goes into the document.
std::string NumberText(double x) { return StripLTBlanks(strff(x, 25, -1)); }  // 17 significant digits

}  // namespace

// Returns the number of pairs read; a repeated name still counts, though Add keeps only its last
// value. The scan stops at the first malformed spot: no '=', a quote inside a name, a value
// starting with '=', or an '=' inside an unquoted value. Pairs read before that spot stay added.
// Example: a=1 b="x y" adds a→"1" and b→"x y" and returns 2.
int32_t TAssocArray::AddXMLAttributes(const std::string& Attributes) {
  // Walks name=value / name="value" pairs as ScanForXMLAttrib reads them.
  int32_t n = 0;
  std::size_t i = 0;
  const std::size_t len = Attributes.size();
  auto white = [](char c) { return static_cast<uint8_t>(c) <= 32; };
  while (i < len) {
    while (i < len && white(Attributes[i])) ++i;
    if (i >= len) break;
    std::size_t eq = Attributes.find('=', i);
    if (eq == std::string::npos) break;
    // Blanks before '=' are trimmed from the name below, so name = v names "name".
    std::string name = Attributes.substr(i, eq - i);
    if (name.find('"') != std::string::npos) break;
    while (!name.empty() && white(name.back())) name.pop_back();
    i = eq + 1;
    while (i < len && white(Attributes[i])) ++i;
    std::string value;
    // A quoted value runs to the next quote, and an unclosed quote takes the rest of the string.
    if (i < len && Attributes[i] == '"') {
      std::size_t q = Attributes.find('"', i + 1);
      std::size_t e = q == std::string::npos ? len : q;
      value = Attributes.substr(i + 1, e - i - 1);
      i = q == std::string::npos ? len : q + 1;
    } else if (i < len && Attributes[i] == '=') {
      break;
    } else {
      std::size_t b = i;
      while (i < len && !white(Attributes[i]) && Attributes[i] != '"') {
        if (Attributes[i] == '=') return n;
        ++i;
      }
      value = Attributes.substr(b, i - b);
    }
    // An empty name, as in "=x", skips the pair without ending the scan.
    if (name.empty()) continue;
    // The value is unescaped before it is stored; the name is stored as read.
    Add(name, Variant(XmlUnescape(value)));
    ++n;
  }
  return n;
}

// A null stream throws before anything is written. Otherwise one entry element is written per
// slot, in slot order, with the value as text and its type name; an empty or null value writes no
// text.
void TAssocArray::WriteToXMLStream(TStream* OutStream, bool CreateHeader, const std::string& DataID) {
  if (!OutStream) throw EQYRDStructError("Component \"" + Name() + "\": no stream given");
  if (CreateHeader) WriteLnStream(OutStream, "<?xml version=\"1.0\"?>");
  WriteLnStream(OutStream, "");
  WriteLnStream(OutStream, "<!-- TAssocArray / QYR Component Suite -->");
  WriteLnStream(OutStream, "<assocarray sig=\"Korvantix\" vers=\"1.0\" id=\"" + XmlEscape(DataID) + "\">");
  // ignorecase and granularity are written unquoted, and ReadFromXMLStream reads both back.
  WriteLnStream(OutStream, std::string("  <options ignorecase=") + (FIgnoreCase ? "1" : "0") + " granularity=" +
                               std::to_string(FGranularity) + " dataid=\"" + XmlEscape(FDataID) + "\" />");
  for (int32_t i = 0; i < FNEntries; ++i) {
    const Variant& v = FDataArray[static_cast<std::size_t>(i)];
    const TVarType t = v.VarType();
    std::string text;
    switch (t) {
      case TVarType::varEmpty:
      case TVarType::varNull: break;
      case TVarType::varInteger:
      case TVarType::varInt64: text = std::to_string(v.AsInt64()); break;
      case TVarType::varBoolean: text = v.AsBoolean() ? "1" : "0"; break;
      case TVarType::varDouble:
      case TVarType::varCurrency:
      // Dates and currencies are written as their double value, and EntryValue rebuilds them from
      // the type name.
      case TVarType::varDate: text = NumberText(v.AsDouble()); break;
      case TVarType::varString: text = XmlEscape(v.AsString()); break;
    }
    WriteLnStream(OutStream, "  <entry key=\"" + XmlEscape(FKeyArray[static_cast<std::size_t>(i)]) + "\" type=" +
                                 kTypeNames[static_cast<int>(t)] + ">" + text + "</entry>");
  }
  WriteLnStream(OutStream, "</assocarray>");
}

namespace {

// The value of an entry as its writer writes it (the whole text, blanks around allowed);
// false for text that is no such value.
bool EntryValue(const std::string& type, const std::string& text, Variant& v) {
  // The int type is parsed by xmldoc::IntText. The int64 type is trimmed and then parsed by
  // TryStrToDecimal. The real types allow blanks around the number. A bool takes only 0 or 1 after
  // trimming, and a string keeps its text untouched. An unknown type or a failed parse returns
  // false, leaving v as it was.
  int32_t i = 0;
  int64_t l = 0;
  double d = 0.0;
  const auto real = [&] { return TryStrToFloat(text, d, frBlanksAround); };
  const std::string word = type == "bool" ? Trim(text) : std::string();
  if (type == "empty") v = Variant();
  else if (type == "null") v = Variant::Null();
  else if (type == "int" && xmldoc::IntText(text, i)) v = Variant(i);
  else if (type == "int64" && TryStrToDecimal(Trim(text), l)) v = Variant(l);
  else if (type == "double" && real()) v = Variant(d);
  else if (type == "currency" && real()) v = Variant::FromCurrency(d);
  else if (type == "date" && real()) v = Variant::FromDate(d);
  else if (type == "bool" && (word == "0" || word == "1")) v = Variant(word == "1");
  else if (type == "string") v = Variant(text);
  else return false;
  return true;
}

}  // namespace

// Reads one assocarray element whose id matches DataID. Any failure returns false and leaves the
// entries, options and data ID unchanged, because nothing is stored until every child has parsed.
bool TAssocArray::ReadFromXMLStream(TStream* InStream, const std::string& DataID) {
  if (!InStream) return false;
  std::string att, content;
  if (xmldoc::ReadRoot(InStream, "assocarray", true, DataID, att, content) != xmldoc::TRootRead::rrWhole)
    return false;
  // Everything is read first; the array takes the entries only when the whole element was read.
  const std::vector<std::string> tags = {"options", "entry", "?"};
  std::vector<std::pair<std::string, Variant>> entries;
  bool ignoreCase = FIgnoreCase;
  int32_t granularity = FGranularity;
  std::string dataId = FDataID;
  xmldoc::TChildren children(content);
  xmldoc::TChild child;
  int32_t t = 0;
  while (children.NextText(child, tags, t)) {
    std::string_view v;
    // Tag index 0 is options. Without an ignorecase attribute the array ignores case; with one,
    // only the values 0 and 1 are accepted.
    if (t == 0) {
      if (xmldoc::Attrib(child.Attribs, "ignorecase", v)) {
        if (v != "0" && v != "1") return false;
        ignoreCase = v == "1";
      } else {
        ignoreCase = true;
      }
      // A step no program sets is refused before anything changes.
      if (xmldoc::Attrib(child.Attribs, "granularity", v) &&
          (!xmldoc::IntAttrib(child.Attribs, "granularity", granularity) || granularity > kMaxReadGranularity))
        return false;
      dataId = XmlUnescape(ScanForXMLAttrib(std::string(child.Attribs), "dataid"));
      continue;
    }
    Variant value;
    // Each entry needs a key attribute and a value that parses for its type. The type name is
    // lowered first, so type=INT reads like type=int.
    if (!xmldoc::Attrib(child.Attribs, "key", v) ||
        !EntryValue(LowerAsciiStr(ScanForXMLAttrib(std::string(child.Attribs), "type")), XmlUnescape(child.Content),
                    value))
      return false;
    entries.emplace_back(XmlUnescape(v), std::move(value));
  }
  // Damaged reports a malformed child list found while walking it, and such a document is refused
  // as a whole.
  if (children.Damaged()) return false;
  // A later entry of a key replaces the value of the first one, as Add does; an index of
  // the keys keeps this linear in the number of entries.  The arrays hold the entries
  // read and no room beyond them: the growth step is the array's for the entries added
  // later (Add grows by it), and reserving it here would let a few bytes of document
  // claim megabytes.
  std::unordered_map<std::string, std::size_t> index;
  std::vector<std::string> keys;
  std::vector<Variant> values;
  index.reserve(entries.size());
  for (auto& e : entries) {
    // With ignoreCase, keys are lowered here as Add would do. Example: entries Key=1 and key=2
    // become one entry "key" holding 2, at the position of the first.
    std::string k = ignoreCase ? LowerAsciiStr(e.first) : std::move(e.first);
    const auto [it, fresh] = index.emplace(k, keys.size());
    if (fresh) {
      keys.push_back(std::move(k));
      values.push_back(std::move(e.second));
    } else {
      values[it->second] = std::move(e.second);
    }
  }
  const std::size_t n = keys.size();
  // The swaps install the new arrays in one step; the old contents leave with the local vectors.
  FKeyArray.swap(keys);
  FDataArray.swap(values);
  FNEntries = static_cast<int32_t>(n);
  FIgnoreCase = ignoreCase;
  FGranularity = granularity;
  FDataID = dataId;
  return true;
}

// ---------------------------------------------------------------- combinatorics

bool NextCombination(TCombination& C, int32_t MaxVal) {
  // C[0] holds k, and C[1..k] must be strictly increasing values in 1..MaxVal. Any other input
  // returns false with C unchanged. The byte elements limit MaxVal to 255.
  const int32_t k = C[0];
  if (k < 1 || MaxVal < k || MaxVal > 255) return false;
  for (int32_t i = 1; i <= k; ++i)
    if (C[static_cast<std::size_t>(i)] < 1 || C[static_cast<std::size_t>(i)] > MaxVal ||
        (i > 1 && C[static_cast<std::size_t>(i)] <= C[static_cast<std::size_t>(i - 1)]))
      return false;
  // Finds the rightmost position that can still grow, where position i can hold at most
  // MaxVal-k+i. Example with k=3, MaxVal=5: {1,4,5} gives i=1, so C becomes {2,3,4}. {3,4,5} is
  // the last combination and returns false.
  int32_t i = k;
  while (i >= 1 && C[static_cast<std::size_t>(i)] >= MaxVal - k + i) --i;
  if (i < 1) return false;
  ++C[static_cast<std::size_t>(i)];
  for (int32_t j = i + 1; j <= k; ++j) C[static_cast<std::size_t>(j)] = static_cast<uint8_t>(C[static_cast<std::size_t>(j - 1)] + 1);
  return true;
}

namespace {

// The step over the values v..n in the positions 1..a.
bool PermStep(TCombination& P, int32_t v, int32_t a) {
  // Requires positions 1..a to hold the values v..v+a-1. Value v moves one place right per call.
  // When v reaches position a, the other values step recursively in positions 1..a-1 and v
  // restarts at position 1. Example for n=3: 123, 213, 231, then 132 (the inner step gives 32,
  // shifted behind the 1). A false return leaves P untouched, since only the innermost call with a
  // <= 1 fails.
  if (a <= 1) return false;
  int32_t q = 1;
  while (q <= a && P[static_cast<std::size_t>(q)] != v) ++q;
  if (q != a) {
    std::swap(P[static_cast<std::size_t>(q)], P[static_cast<std::size_t>(q + 1)]);
    return true;
  }
  if (!PermStep(P, v + 1, a - 1)) return false;
  for (int32_t j = a; j >= 2; --j) P[static_cast<std::size_t>(j)] = P[static_cast<std::size_t>(j - 1)];
  P[1] = static_cast<uint8_t>(v);
  return true;
}

}  // namespace

// P[1..n], with n = P[0], must hold each of 1..n exactly once; otherwise the result is false and P
// is unchanged. Starting from 1, 2, …, n, the calls return true n!-1 times, and the n!-th call
// returns false.
bool NextPermutation(TCombination& P) {
  const int32_t n = P[0];
  if (n < 1) return false;
  bool seen[256] = {};
  for (int32_t i = 1; i <= n; ++i) {
    const uint8_t v = P[static_cast<std::size_t>(i)];
    if (v < 1 || v > n || seen[v]) return false;
    seen[v] = true;
  }
  return PermStep(P, 1, n);
}

// Returns the index of the element closest to x, the first one on ties, or -1 for an empty array.
int32_t IndexOfNearestArrayValue(double x, const std::vector<double>& Arr) {
  double best = static_cast<double>(uc_MaxDouble);
  int32_t r = -1;
  for (std::size_t i = 0; i < Arr.size(); ++i) {
    const double d = std::fabs(Arr[i] - x);
    if (d < best) {
      best = d;
      r = static_cast<int32_t>(i);
    }
  }
  return r;
}

// Same rule as the double version: the closest element, the first on ties, and -1 when Arr is
// empty.
int32_t IndexOfNearestArrayValue(int32_t x, const std::vector<int32_t>& Arr) {
  double best = static_cast<double>(uc_MaxDouble);
  int32_t r = -1;
  for (std::size_t i = 0; i < Arr.size(); ++i) {
    // The difference in 64 bits: no overflow for any two 32-bit values.
    const double d = static_cast<double>(std::llabs(static_cast<int64_t>(Arr[i]) - x));
    if (d < best) {
      best = d;
      r = static_cast<int32_t>(i);
    }
  }
  return r;
}

}  // namespace qyr
