// Report list data: cells, columns, check marks, sorting and the clipboard text.
#include "gui/QYR_replist.h"

#include <algorithm>
#include <new>

#include "base/QYR_filesys.h"
#include "base/QYR_guards.h"
#include "base/QYR_stringl.h"
#include "internal/QYR_liveguards.h"
#include "math/QYR_math1.h"
#include "platform/Clipbrd.h"
#include "platform/Rollback.h"
#include "platform/SysUtils.h"

namespace qyr {

namespace {

// Strings of at most n bytes pass unchanged; longer ones go through Utf8Truncate.
std::string Cut(const std::string& s, std::size_t n) { return s.size() <= n ? s : Utf8Truncate(s, n); }

// Column 3, for example, gets the name "C-3".
std::string DefaultColName(int32_t c) { return "C-" + std::to_string(c); }

// A count read from a column format, at most kRLMaxDefaultLen.
int32_t FormatCount(const std::string& s, int32_t from) {
  // Returns 0 when from lies past the end of s. Otherwise the scanned number is clamped to
  // 0..kRLMaxDefaultLen.
  int32_t ix = from;
  if (from > static_cast<int32_t>(s.size())) return 0;
  const int32_t n = ScanDecimal(s, ix);
  return std::clamp(n, 0, kRLMaxDefaultLen);
}

}  // namespace

// Body runs while the store's change notifications are muted. Returns false if the table was freed
// during Body or during the single Notify that follows; when NotifyAfter is false it returns true
// as long as the table still exists. After a false result, callers must not touch members.
bool TRLData::Batch(const std::function<void()>& Body, bool NotifyAfter) {
  // The liveness check is taken before the mute, so it also catches the table being freed from
  // inside Body.
  const TAlive alive(this);
  {
    // The mutes nest: a batch inside another is heard only when the outermost one ends.
    // A handler reached from Body (the progress) may free the table or give it another
    // store: the mute is lifted from the store it was put on, while that exists.
    const detail::TLiveMute mute(*Strings);
    Body();
  }
  if (alive.Gone()) return false;
  return !NotifyAfter || Notify();
}

// The column vectors are indexed by column number and include slot 0, so size 2 means column 0
// plus one column. The store starts at one column and one row.
TRLData::TRLData(TComponent* AOwner) : TComponent(AOwner) {
  try {
    FColName = {std::string(), DefaultColName(1)};
    FColumnFormat.assign(2, std::string());
    FColButMode.assign(2, TCheckMode::cmNone);
    FCommonHeader = "QYR Report Listview";
    Strings = new TStringArray(nullptr);
    Strings->SetAllocRowsBy(10);
    Strings->Resize(1, 1);
  } catch (const std::bad_alloc&) {
    delete Strings;
    Strings = nullptr;
    throw EQYRRLDataError("Component \"" + Name() + "\": failed to initialize (out of memory)");
  }
  // Reached only once a store exists.
  BindStore();
}

TRLData::~TRLData() { delete Strings; }

// Forwards the store's sort-exchange callback to this table's BeforeSortExchange, which raises the
// table's own event with the store as Sender. Assign carries this hook over to a new store.
void TRLData::BindStore() {
  Strings->OnBeforeSortExchange = [this](TObject* Sender, const std::string& In, std::string& Out) {
    BeforeSortExchange(Sender, In, Out);
  };
}

bool TRLData::BeforeSortExchange(TObject* Sender, const std::string& InString, std::string& OutString) {
  return RaiseEvent(this, OnBeforeSortExchange, Sender, InString, OutString);
}

bool TRLData::BeforeHTMLExport(std::string& Text, int32_t Col, int32_t Row) {
  return RaiseEvent(this, OnBeforeHTMLExport, this, Text, Col, Row);
}

// Changed may run handlers that free the table. TAlive lets this return false in that case instead
// of carrying on.
bool TRLData::Notify() {
  const TAlive alive(this);
  Strings->Changed();
  return !alive.Gone();
}

// Counts column 0 as well, in 64-bit, clamped to 1..INT32_MAX, with the step set at about 1%.
// Example: 50 rows and 3 columns give 200 cells and a step of 3. Zero rows still give 1 cell and a
// step of 1, so Progress never divides by zero.
void TRLData::UpdateFeedback(int32_t rows) {
  const int64_t n = static_cast<int64_t>(rows) * (static_cast<int64_t>(FNrOfCols) + 1);
  FFeedbkNumCells = static_cast<int32_t>(std::clamp<int64_t>(n, 1, INT32_MAX));
  FFeedbkStep = FFeedbkNumCells / 100 + 1;
}

// Raises OnPercentDone only when Done is a multiple of the step, capped at 100, and returns true
// when it skips. Example: with 200 cells and step 3, Done = 150 reports 75.
bool TRLData::Progress(int64_t Done) {
  if (Done % FFeedbkStep != 0) return true;
  return RaiseEvent(this, OnPercentDone, this,
                    static_cast<int32_t>(std::min<int64_t>(100, Done * 100 / FFeedbkNumCells)));
}

// ---------------------------------------------------------------- sizes and properties

void TRLData::SetNrCols(int32_t n) {
  // At least one column. Each vector is sized n + 1 for slot 0, and shrinking simply drops the
  // trailing columns.
  n = std::max(n, 1);
  try {
    FColName.resize(static_cast<std::size_t>(n) + 1);
    FColumnFormat.resize(static_cast<std::size_t>(n) + 1);
    FColButMode.resize(static_cast<std::size_t>(n) + 1, TCheckMode::cmNone);
  } catch (const std::bad_alloc&) {
    throw EQYRRLDataError("Component \"" + Name() + "\": not enough memory on heap");
  }
  // Only newly added columns are reset to a default name, an empty format and no check mode.
  for (int32_t c = FNrOfCols + 1; c <= n; ++c) {
    FColName[static_cast<std::size_t>(c)] = DefaultColName(c);
    FColumnFormat[static_cast<std::size_t>(c)].clear();
    FColButMode[static_cast<std::size_t>(c)] = TCheckMode::cmNone;
  }
  // The table's own state is set before the store tells of its new size.
  FNrOfCols = n;
  // The store always keeps one row, so an empty table is sized and measured as having one row.
  UpdateFeedback(std::max(FNrOfRows, 1));
  Strings->Resize(n, std::max(FNrOfRows, 1));
}

void TRLData::SetNrRows(int32_t n) {
  // Negative counts become 0.
  n = std::max(n, 0);
  // The table's own state is set before the store tells of its new size.
  const int32_t old = FNrOfRows;
  FNrOfRows = n;
  UpdateFeedback(n);
  if (n == 0) {
    // The store keeps at least one row; it must not bring old texts back later.
    Batch([&] {
      Strings->Resize(FNrOfCols, 1);
      for (int32_t c = 0; c <= FNrOfCols; ++c) Strings->SetString(c, 1, std::string());
      Strings->SetRowAttrib(1, 0);
    });
  } else if (!Strings->Resize(FNrOfCols, n) && Strings->NrOfRows() != n) {
    // No room for the rows: the table keeps its size.
    FNrOfRows = old;
    UpdateFeedback(std::max(old, 1));
  }
}

void TRLData::SetCommonHeader(const std::string& Value) {
  if (Value != FCommonHeader) FCommonHeader = Value;
}

TNameStrType TRLData::GetColName(int32_t ColNr) const {
  // Column 0 and out-of-range columns give an empty name.
  return ColNr >= 1 && ColNr <= FNrOfCols ? FColName[static_cast<std::size_t>(ColNr)] : std::string();
}

void TRLData::SetColName(int32_t ColNr, const TNameStrType& HLine) {
  // Out-of-range columns are ignored, and names are cut to kRLNameLen.
  if (ColNr >= 1 && ColNr <= FNrOfCols) FColName[static_cast<std::size_t>(ColNr)] = Cut(HLine, kRLNameLen);
}

TColFmtString TRLData::GetColumnFormat(int32_t ColNr) const {
  return ColNr >= 1 && ColNr <= FNrOfCols ? FColumnFormat[static_cast<std::size_t>(ColNr)] : std::string();
}

void TRLData::SetColumnFormat(int32_t ColNr, const TColFmtString& DefValue) {
  // Formats are cut to kRLFormatLen; out-of-range columns are ignored.
  if (ColNr >= 1 && ColNr <= FNrOfCols) FColumnFormat[static_cast<std::size_t>(ColNr)] = Cut(DefValue, kRLFormatLen);
}

TCheckMode TRLData::GetColCheckMode(int32_t ColNr) const {
  return ColNr >= 1 && ColNr <= FNrOfCols ? FColButMode[static_cast<std::size_t>(ColNr)] : TCheckMode::cmNone;
}

// In a check column, every non-empty raw cell begins with a mark character: a space means
// unchecked. Going from none, "abc" becomes " abc"; going to none, the first character is dropped;
// going from box to radio, all marks are cleared. Going from radio to box keeps the marks. Empty
// cells stay empty except in the box-to-radio case.
void TRLData::SetColCheckMode(int32_t ColNr, TCheckMode Value) {
  if (ColNr < 1 || ColNr > FNrOfCols) return;
  const TCheckMode old = FColButMode[static_cast<std::size_t>(ColNr)];
  if (old == Value) return;
  // No notification, not even at the end: the caller notifies.
  Batch(
      [&] {
        // The mode is set before the loop, but Raw reads the stored text whatever the mode, so the
        // conversion sees the old form of each cell.
        FColButMode[static_cast<std::size_t>(ColNr)] = Value;
        for (int32_t r = 1; r <= FNrOfRows; ++r) {
          const std::string s = Raw(ColNr, r);
          if (old == TCheckMode::cmNone) {
            if (!s.empty()) StoreRaw(ColNr, r, " " + s);
          } else if (Value == TCheckMode::cmNone) {
            if (!s.empty()) StoreRaw(ColNr, r, s.substr(1));
          } else if (old == TCheckMode::cmBox) {  // to radio: no mark stays
            StoreRaw(ColNr, r, s.empty() ? std::string(" ") : " " + s.substr(1));
          }
        }
      },
      false);
}

bool TRLData::GetCheckedCol(int32_t ColNr) const { return GetColCheckMode(ColNr) == TCheckMode::cmBox; }

void TRLData::SetCheckedCol(int32_t ColNr, bool Value) {
  SetColCheckMode(ColNr, Value ? TCheckMode::cmBox : TCheckMode::cmNone);
}

// ---------------------------------------------------------------- cells

bool TRLData::StoreRaw(int32_t c, int32_t r, const std::string& s) {
  if (Strings->GetString(c, r) == s) return false;
  Strings->SetString(c, r, s);
  return true;
}

// Column 0 is valid and rows are 1-based. In a check column the mark is stripped, so a raw "Xabc"
// reads as "abc".
ShortString TRLData::GetElem(int32_t ACol, int32_t ARow) const {
  if (ACol < 0 || ACol > FNrOfCols || ARow < 1 || ARow > FNrOfRows) return std::string();
  const std::string s = Raw(ACol, ARow);
  if (IsCheckCol(ACol) && !s.empty()) return s.substr(1);
  return s;
}

// The cell setters tell nobody when the cell keeps its text: a handler that writes what
// is there does not hear itself without end.
void TRLData::SetElem(int32_t ACol, int32_t ARow, const ShortString& Value) {
  // In a check column the current mark is kept, or a space if the cell is empty. kRLCellLen limits
  // mark plus text, so the text keeps one character less than in a plain column.
  if (ACol < 0 || ACol > FNrOfCols || ARow < 1 || ARow > FNrOfRows) return;
  if (IsCheckCol(ACol)) {
    const std::string s = Raw(ACol, ARow);
    const char mark = s.empty() ? ' ' : s[0];
    StoreRaw(ACol, ARow, Cut(std::string(1, mark) + Value, kRLCellLen));
  } else {
    StoreRaw(ACol, ARow, Cut(Value, kRLCellLen));
  }
}

// Any first character other than a space counts as checked, not only 'X'.
bool TRLData::GetElemChecked(int32_t ACol, int32_t ARow) const {
  if (!IsCheckCol(ACol) || ARow < 1 || ARow > FNrOfRows) return false;
  const std::string s = Raw(ACol, ARow);
  return !s.empty() && s[0] != ' ';
}

// Works for box and radio columns. In a radio column every other checked row is cleared first. The
// whole change runs muted and is announced once, and only if some cell actually changed.
void TRLData::SetElemChecked(int32_t ACol, int32_t ARow, bool Value) {
  if (!IsCheckCol(ACol) || ARow < 1 || ARow > FNrOfRows) return;
  bool changed = false;
  if (!Batch(
          [&] {
            if (FColButMode[static_cast<std::size_t>(ACol)] == TCheckMode::cmRadio)
              for (int32_t r = 1; r <= FNrOfRows; ++r) {
                const std::string s = Raw(ACol, r);
                if (r != ARow && !s.empty() && s[0] != ' ') changed = StoreRaw(ACol, r, " " + s.substr(1)) || changed;
              }
            const std::string s = Raw(ACol, ARow);
            const std::string mark = Value ? "X" : " ";
            changed = StoreRaw(ACol, ARow, s.empty() ? mark : mark + s.substr(1)) || changed;
          },
          false))
    return;
  if (changed) Notify();
}

double TRLData::GetAsNumber(int32_t ACol, int32_t ARow) const { return Strings->GetAsNumber(ACol, ARow); }

// Splits the format at the first ']'. Example: "[l]a|b|c" gives code "[l]" and rest "a|b|c", so
// 'l' returns "a". If rest holds a further ']', everything up to that bracket is removed from
// rest. The letter after '[' picks the kind, and any unknown letter gives an empty string.
std::string TRLData::GetCellDefaultValue(int32_t ACol, int32_t ARow) const {
  const std::string f = GetColumnFormat(ACol);
  const std::size_t close = f.find(']');
  // A format with no ']' or with nothing after it has no default.
  if (close == std::string::npos || close + 1 >= f.size()) return std::string();
  const std::string code = f.substr(0, close + 1);
  std::string rest = f.substr(close + 1);
  const std::size_t wclose = rest.find(']');
  if (wclose != std::string::npos) rest.erase(0, wclose + 1);
  const std::size_t open = code.find('[');
  if (open == std::string::npos || open + 1 >= code.size()) return std::string();
  const std::string lrest = LowerCase(rest);
  switch (code[open + 1]) {
    case 'c':
    case 'l': {
      const std::size_t bar = rest.find('|');
      return bar == std::string::npos ? rest : rest.substr(0, bar);
    }
    case 'd':
      return rest;
    case 'e':
    case 'f':
    case 'h':
    case 'i': {
      // Without the "rix" tag (any case) the rest itself is the default. With it, the row number
      // is formatted using a count read at a fixed position of rest (4 here, 6 for passwords), not
      // after wherever the tag was found.
      if (lrest.find("rix") == std::string::npos) return rest;
      const int32_t n = FormatCount(rest, 4);
      // Hex output is limited to 1..8 digits.
      if (code[open + 1] == 'h') return Hex(static_cast<uint32_t>(ARow), static_cast<uint8_t>(std::clamp(n, 1, 8)));
      if (code[open + 1] == 'i') return Decimal(ARow, static_cast<Byte>(n));
      return strff(ARow, 1, n);
    }
    case 's':
      if (lrest.find("$pwd$") == std::string::npos) return rest;
      return InventPassword(FormatCount(rest, 6));
    default:
      return std::string();
  }
}

// ---------------------------------------------------------------- copying

void TRLData::Assign(const TPersistent* Source) {
  // A source of any other type goes to the base class, and assigning a table to itself does
  // nothing.
  const auto* src = dynamic_cast<const TRLData*>(Source);
  if (!src) {
    TComponent::Assign(Source);
    return;
  }
  if (src == this) return;
  TStringArray* store = nullptr;
  std::vector<TNameStrType> names;
  std::vector<TColFmtString> formats;
  std::vector<TCheckMode> modes;
  // Everything is built into locals first. On an allocation failure only the new store is freed,
  // and this table is left as it was.
  try {
    names = src->FColName;
    formats = src->FColumnFormat;
    modes = src->FColButMode;
    store = new TStringArray(nullptr);
    store->SetAllocRowsBy(src->Strings->AllocRowsBy());
    const int32_t rows = std::max(src->FNrOfRows, 1);
    store->Resize(src->FNrOfCols, rows);
    for (int32_t c = 1; c <= src->FNrOfCols; ++c) store->SetColAttrib(c, src->Strings->GetColAttrib(c));
    // The new store's index is the identity while the physical rows are copied; then it
    // takes the source's index, so that the copy shows the same rows in the same order.
    for (int32_t d = 1; d <= rows; ++d) {
      const int32_t p = src->Strings->GetSortOrder(d);
      for (int32_t c = 0; c <= src->FNrOfCols; ++c) {
        const std::string s = src->Strings->GetString(c, d);
        if (!s.empty()) store->SetString(c, p, s);
      }
      store->SetRowAttrib(p, src->Strings->GetRowAttrib(d));
    }
    for (int32_t d = 1; d <= rows; ++d) store->SetSortOrder(d, src->Strings->GetSortOrder(d));
  } catch (const std::bad_alloc&) {
    delete store;
    throw EQYRRLDataError("Component \"" + Name() + "\": not enough memory on heap");
  }
  // Hooks and watchers move to the new store before the old one is deleted, so listeners keep
  // hearing changes. Assign itself sends no change notification.
  store->OnChange = Strings->OnChange;
  // The new store replaces the old one: whoever watched the old one, or hooked into its
  // sort and progress, does so on this one (a view hooks into its store directly).
  store->ChangeWatchers = std::move(Strings->ChangeWatchers);
  store->OnPercentDone = Strings->OnPercentDone;
  store->OnBeforeSortExchange = Strings->OnBeforeSortExchange;
  delete Strings;
  Strings = store;
  FNrOfCols = src->FNrOfCols;
  FNrOfRows = src->FNrOfRows;
  FSortColumn = src->FSortColumn;
  FSortColumnSec = src->FSortColumnSec;
  FSortOrder = src->FSortOrder;
  FSortToggle = src->FSortToggle;
  FComment = src->FComment;
  FCommonHeader = src->FCommonHeader;
  OnBeforeSortExchange = src->OnBeforeSortExchange;
  FDataID = src->FDataID;
  // UpdateFeedback reads FNrOfCols, so it runs only after the column and row counts have been
  // copied.
  UpdateFeedback(std::max(FNrOfRows, 1));
  FColName = std::move(names);
  FColumnFormat = std::move(formats);
  FColButMode = std::move(modes);
}

void TRLData::AssignTo(TPersistent* Dest) const {
  // A table destination pulls the data through its own Assign.
  if (auto* d = dynamic_cast<TRLData*>(Dest)) d->Assign(this);
  else TComponent::AssignTo(Dest);
}

// ---------------------------------------------------------------- columns and marks

int32_t TRLData::ColumnIndex(const std::string& Head, bool PartialMatch) const {
  // Comparison is case-insensitive and runs from the last column down, so when several columns
  // match, the highest index wins. With PartialMatch an empty Head matches every column. Column 0
  // is never searched, and -1 means no match.
  const std::string h = LowerCase(Head);
  for (int32_t c = FNrOfCols; c >= 1; --c) {
    const std::string n = LowerCase(FColName[static_cast<std::size_t>(c)]);
    if (PartialMatch ? n.find(h) != std::string::npos : n == h) return c;
  }
  return -1;
}

void TRLData::SetAllCheckmarksOfCol(int32_t Column, bool Checked) {
  // Only box columns take part; radio columns are left untouched.
  if (GetColCheckMode(Column) != TCheckMode::cmBox) return;
  const std::string mark = Checked ? "X" : " ";
  Batch([&] {
    for (int32_t r = 1; r <= FNrOfRows; ++r) {
      const std::string s = Raw(Column, r);
      StoreRaw(Column, r, s.empty() ? mark : mark + s.substr(1));
    }
  });
}

void TRLData::InvertAllCheckmarksOfCol(int32_t Column) {
  if (GetColCheckMode(Column) != TCheckMode::cmBox) return;
  Batch([&] {
    // Only an 'X' mark is turned off. Any other non-space mark, which GetElemChecked also treats
    // as checked, is turned into 'X'.
    for (int32_t r = 1; r <= FNrOfRows; ++r) {
      const std::string s = Raw(Column, r);
      if (s.empty()) StoreRaw(Column, r, "X");
      else StoreRaw(Column, r, (s[0] == 'X' ? " " : "X") + s.substr(1));
    }
  });
}

int32_t TRLData::CountCheckedElemsInCol(int32_t Column) const {
  if (!IsCheckCol(Column)) return 0;
  int32_t n = 0;
  // GetElemChecked checks the row range itself, which is why the row count below needs no guard.
  for (int32_t r = 1; r <= FNrOfRows; ++r) n += GetElemChecked(Column, r) ? 1 : 0;
  return n;
}

int32_t TRLData::CountCheckedElemsInRow(int32_t Row) const {
  int32_t n = 0;
  for (int32_t c = 1; c <= FNrOfCols; ++c) n += GetElemChecked(c, Row) ? 1 : 0;
  return n;
}

// Returns a 1-based row number, or 0 when none is checked.
int32_t TRLData::FirstCheckedElemInCol(int32_t ColNr) const {
  if (!IsCheckCol(ColNr)) return 0;
  for (int32_t r = 1; r <= FNrOfRows; ++r)
    if (GetElemChecked(ColNr, r)) return r;
  return 0;
}

int32_t TRLData::FirstCheckedElemInRow(int32_t RowNr) const {
  if (RowNr < 1 || RowNr > FNrOfRows) return 0;
  for (int32_t c = 1; c <= FNrOfCols; ++c)
    if (GetElemChecked(c, RowNr)) return c;
  return 0;
}

// ---------------------------------------------------------------- rows

void TRLData::RemoveRow(int32_t r) {
  // Because the store keeps at least one row, removing the last row blanks it and sets the count
  // to 0 instead.
  if (r < 1 || r > FNrOfRows) return;
  Batch([&] {
    Strings->CommitSorting();
    if (FNrOfRows == 1) {
      for (int32_t c = 0; c <= FNrOfCols; ++c) StoreRaw(c, 1, std::string());
      Strings->SetRowAttrib(1, 0);
      FNrOfRows = 0;
    } else {
      Strings->RemoveRow(r);
      --FNrOfRows;
    }
    UpdateFeedback(FNrOfRows);
  });
}

void TRLData::RemoveEmptyRows() {
  Batch([&] {
    // Rows are checked bottom-up, so a removal never shifts rows that are still to be checked.
    // GetElem strips marks, so a checked row without text counts as empty. The nested batches of
    // RemoveRow end in a single notification.
    for (int32_t r = FNrOfRows; r >= 1; --r) {
      bool empty = true;
      for (int32_t c = 0; c <= FNrOfCols && empty; ++c) empty = GetElem(c, r).empty();
      if (empty) RemoveRow(r);
    }
  });
}

void TRLData::CopyRow(int32_t Source, int32_t Target) {
  if (Source < 1 || Source > FNrOfRows || Target < 1 || Target > FNrOfRows) return;
  Batch([&] {
    // Copies raw texts, marks included, together with the row attribute; copying a row onto itself
    // changes nothing.
    for (int32_t c = 0; c <= FNrOfCols; ++c) StoreRaw(c, Target, Raw(c, Source));
    Strings->SetRowAttrib(Target, Strings->GetRowAttrib(Source));
  });
}

void TRLData::Fill(const ShortString& s) {
  Batch([&] {
    // Column 0 is not filled. In check columns the state is kept, written back as 'X' or a space,
    // with the mark counting toward kRLCellLen.
    for (int32_t c = 1; c <= FNrOfCols; ++c) {
      const bool check = IsCheckCol(c);
      for (int32_t r = 1; r <= FNrOfRows; ++r) {
        if (check) StoreRaw(c, r, Cut((GetElemChecked(c, r) ? "X" : " ") + s, kRLCellLen));
        else StoreRaw(c, r, Cut(s, kRLCellLen));
      }
    }
  });
}

void TRLData::Clear() {
  Batch([&] {
    // Only column 1 onward is reset, and the row and column counts stay as they were.
    Strings->Clear();
    for (int32_t c = 1; c <= FNrOfCols; ++c) {
      FColName[static_cast<std::size_t>(c)] = DefaultColName(c);
      FColumnFormat[static_cast<std::size_t>(c)].clear();
      FColButMode[static_cast<std::size_t>(c)] = TCheckMode::cmNone;
    }
  });
}

void TRLData::Sort(int32_t Col, int32_t ColSec, bool Ascending) {
  // The sort settings are recorded before the store sorts.
  FSortColumn = Col;
  FSortColumnSec = ColSec;
  FSortOrder = Ascending;
  Batch([&] { Strings->Sort(Col, ColSec, Ascending); });
}

void TRLData::UnSort() {
  FSortColumn = -1;
  FSortColumnSec = -1;
  Batch([&] { Strings->UnSort(); });
}

// ---------------------------------------------------------------- clipboard

std::string TRLData::ClipboardText(int32_t LeftCol, int32_t TopRow, int32_t RightCol, int32_t BottomRow,
                                   bool AddHeader, bool UseTabs) const {
  // Without tabs, each column is padded to its widest header or raw cell plus one space. Example:
  // a header "Qty" over cells "12" and "7" gives width 3, so every entry takes 4 bytes. Raw width
  // includes the mark, and widths count bytes, not characters.
  if (UseTabs) return ClipboardText(LeftCol, TopRow, RightCol, BottomRow, AddHeader, std::string("\t"));
  std::vector<std::size_t> w;
  for (int32_t c = LeftCol; c <= RightCol; ++c) {
    std::size_t m = AddHeader ? GetColName(c).size() : 0;
    for (int32_t r = TopRow; r <= BottomRow; ++r) {
      // Cells outside the table do not widen a column; when printed, GetElem returns them as
      // empty.
      const bool inside = c >= 0 && c <= FNrOfCols && r >= 1 && r <= FNrOfRows;
      if (inside) m = std::max(m, Raw(c, r).size());
    }
    w.push_back(m);
  }
  const auto pad = [&](std::string s, int32_t c) {
    // w is indexed from LeftCol. Padding never shortens a string, so an entry is never cut.
    s.resize(std::max(s.size(), w[static_cast<std::size_t>(c - LeftCol)] + 1), ' ');
    return s;
  };
  std::string out;
  // The header is followed by one empty line.
  if (AddHeader) {
    for (int32_t c = LeftCol; c <= RightCol; ++c) out += pad(GetColName(c), c);
    out += "\n\n";
  }
  for (int32_t r = TopRow; r <= BottomRow; ++r) {
    for (int32_t c = LeftCol; c <= RightCol; ++c) out += pad(GetElem(c, r), c);
    out += "\n";
  }
  return out;
}

std::string TRLData::ClipboardText(int32_t LeftCol, int32_t TopRow, int32_t RightCol, int32_t BottomRow,
                                   bool AddHeader, const std::string& Separator) const {
  std::string out;
  if (AddHeader) {
    for (int32_t c = LeftCol; c <= RightCol; ++c) {
      if (c > LeftCol) out += Separator;
      out += GetColName(c);
    }
    out += "\n\n";
  }
  for (int32_t r = TopRow; r <= BottomRow; ++r) {
    for (int32_t c = LeftCol; c <= RightCol; ++c) {
      if (c > LeftCol) out += Separator;
      out += GetElem(c, r);
    }
    out += "\n";
  }
  return out;
}

void TRLData::CopyToClipBoard(int32_t LeftCol, int32_t TopRow, int32_t RightCol, int32_t BottomRow,
                              bool AddHeader, bool UseTabs) const {
  // Puts the text built by ClipboardText on the platform clipboard.
  Clipboard()->SetAsText(ClipboardText(LeftCol, TopRow, RightCol, BottomRow, AddHeader, UseTabs));
}

void TRLData::CopyToClipBoard(int32_t LeftCol, int32_t TopRow, int32_t RightCol, int32_t BottomRow,
                              bool AddHeader, const std::string& Separator) const {
  Clipboard()->SetAsText(ClipboardText(LeftCol, TopRow, RightCol, BottomRow, AddHeader, Separator));
}

}  // namespace qyr
