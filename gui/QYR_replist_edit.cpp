// The row editor of the report list view: a modal form with one labelled field per
// column, built from the column formats.
#include <algorithm>
#include <array>
#include <memory>

#include "base/QYR_filesys.h"
#include "base/QYR_stringl.h"
#include "gui/QYR_NumIO.h"
#include "gui/QYR_replist.h"
#include "math/QYR_math1.h"
#include "platform/ComCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"

namespace qyr {

namespace {

// Every control the editor makes carries this name prefix. Clean-up and storing find controls by
// it, so a container form's own controls keep working.
const std::string kPrefix = "runtime_rlre_";
// English names, whatever the locale, matching the lgEnglish reading of the picker's initial
// value.
const std::array<const char*, 12> kMonthLong = {"January", "February", "March",     "April",   "May",      "June",
                                                "July",    "August",   "September", "October", "November", "December"};
const std::array<const char*, 7> kDayLong = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday",
                                             "Saturday"};

// Values below 10 get a leading zero; larger values stay as they are.
std::string Pad2(int v) { return v < 10 ? "0" + std::to_string(v) : std::to_string(v); }

// A date and time as the picker shows it, in the picker's format notation (the one the
// date reader reads) with English names: y, yy, yyyy; M, MM, MMM, MMMM; d, dd, ddd, dddd;
// h, hh (12 hours), H, HH; m, mm; s, ss; t, tt; text in single quotes.
std::string PickerText(const std::string& F, TDateTime dt) {
  // The format is read as runs of one letter; the letter picks the field and the run length picks
  // its form.
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  DecodeDate(dt, y, mo, d);
  DecodeTime(dt, h, mi, s, ms);
  const int dow = DayOfWeek(dt);  // 1 = Sunday
  std::string out;
  std::size_t i = 0;
  while (i < F.size()) {
    const char c = F[i];
    // Quoted text is copied literally, and a doubled quote inside it gives one quote. A quote that
    // never closes runs to the end of the format.
    if (c == '\'') {
      std::size_t j = i + 1;
      while (j < F.size()) {
        if (F[j] == '\'') {
          if (j + 1 < F.size() && F[j + 1] == '\'') {
            out += '\'';
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        out += F[j++];
      }
      i = j;
      continue;
    }
    // n is the length of the run: "yyyy" gives n = 4 and "d" gives n = 1.
    std::size_t n = 1;
    while (i + n < F.size() && F[i + n] == c) ++n;
    // 12-hour clock: hours 0 and 12 become 12, and 13 becomes 1.
    const int h12 = h % 12 == 0 ? 12 : h % 12;
    switch (c) {
      case 'y': {
        const std::string four = std::to_string(y);
        // Only exactly four y give the full year. y, yy and yyy give two digits: year 345 with
        // "yy" gives "45".
        out += n == 4 ? four : Pad2(y % 100);
        break;
      }
      case 'M':
        // Four or more M give the full month name, three give its first three letters, and one or
        // two give the number.
        if (n >= 4) out += kMonthLong[static_cast<std::size_t>(mo - 1)];
        else if (n == 3) out += std::string(kMonthLong[static_cast<std::size_t>(mo - 1)]).substr(0, 3);
        else out += n == 2 ? Pad2(mo) : std::to_string(mo);
        break;
      case 'd':
        if (n >= 4) out += kDayLong[static_cast<std::size_t>(dow - 1)];
        else if (n == 3) out += std::string(kDayLong[static_cast<std::size_t>(dow - 1)]).substr(0, 3);
        else out += n == 2 ? Pad2(d) : std::to_string(d);
        break;
      case 'h': out += n >= 2 ? Pad2(h12) : std::to_string(h12); break;
      case 'H': out += n >= 2 ? Pad2(h) : std::to_string(h); break;
      case 'm': out += n >= 2 ? Pad2(mi) : std::to_string(mi); break;
      case 's': out += n >= 2 ? Pad2(s) : std::to_string(s); break;
      // "tt" gives AM or PM; "t" gives A or P.
      case 't': out += n >= 2 ? (h < 12 ? "AM" : "PM") : (h < 12 ? "A" : "P"); break;
      // Any other character is copied as often as it repeats.
      default: out += std::string(n, c); break;
    }
    i += n;
  }
  return out;
}

// The widest field the row editor makes, in pixels.
constexpr int32_t kFieldWidthMax = 32767;

// A count read from a format text from the 1-based position on, limited to 0..255.
int32_t CountAt(const std::string& s, int32_t Pos) {
  int32_t ix = Pos;
  const int32_t n = ScanDecimal(s, ix);
  return std::clamp(n, 0, kRLMaxDefaultLen);
}

// Matches the part anywhere in the component's name.
bool NameHas(const TComponent* c, const std::string& Part) { return c->Name().find(Part) != std::string::npos; }

}  // namespace

int32_t TReportListView::EditRowEntries(int32_t Row, int32_t PosLeft, int32_t PosTop) {
  // The row number appears in the default form caption.
  return EditRowEntries(Row, PosLeft, PosTop, "Editing Row " + std::to_string(Row), "OK", "Cancel");
}

int32_t TReportListView::EditRowEntries(int32_t Row, int32_t PosLeft, int32_t PosTop, const std::string& FormCaption,
                                        const std::string& ButOKCaption, const std::string& ButCancelCaption) {
  // Own form: the editor creates it, sizes it, adds OK and Cancel buttons and frees it at the end.
  return EditRowEntriesIntern(Row, nullptr, true, PosLeft, PosTop, FormCaption, ButOKCaption, ButCancelCaption);
}

// Container form: fields are added to the given form at PosLeft/PosTop without buttons or a
// caption text. Enter in a field still closes it with OK.
int32_t TReportListView::EditRowEntries(int32_t Row, TForm* ContainerForm, int32_t PosLeft, int32_t PosTop) {
  return EditRowEntriesIntern(Row, ContainerForm, false, PosLeft, PosTop, std::string(), std::string(),
                              std::string());
}

void TReportListView::EdRowOKClick(TObject*) {
  // FContainerForm is set only while the editor shows a form; outside that, these handlers do
  // nothing.
  if (FContainerForm) FContainerForm->SetModalResult(mrOk);
}

void TReportListView::EdRowCancelClick(TObject*) {
  if (FContainerForm) FContainerForm->SetModalResult(mrCancel);
}

void TReportListView::EdRowKeyPress(TObject*, char& Key) {
  if (Key == '\r' && FContainerForm) {
    // Key is cleared so the field does not process Enter any further.
    Key = 0;
    FContainerForm->SetModalResult(mrOk);
  }
}

int32_t TReportListView::EditRowEntriesIntern(int32_t Row, TForm* Form, bool OwnForm, int32_t PosLeft,
                                              int32_t PosTop, const std::string& FormCaption,
                                              const std::string& ButOKCaption, const std::string& ButCancelCaption) {
  // The handlers reached from here (the format request, the form's while it is shown, the
  // program's through the notices of the cells stored) may free the view: the editor then
  // stops, and the form the view owned went with it.
  const TAlive alive(this);
  // HideEditor stores a cell being edited in place before the editor reads the row.
  HideEditor();
  if (alive.Gone()) return mrNone;
  std::unique_ptr<TForm> own;
  // When the view was freed meanwhile, the owned form went with it, since the view is its owner.
  // The pointer is then released instead of deleted.
  const struct TOwnForm {
    std::unique_ptr<TForm>& Form;
    const TAlive& ViewAlive;
    ~TOwnForm() {
      if (ViewAlive.Gone()) (void)Form.release();
    }
  } ownForm{own, alive};
  int32_t d = 0, ox = 0, oy = 0;
  // d = 45 leaves room above the fields for the OK and Cancel buttons.
  if (OwnForm) {
    own = std::make_unique<TForm>(this);
    Form = own.get();
    Form->SetLeft(PosLeft);
    Form->SetTop(PosTop);
    d = 45;
  } else {
    ox = PosLeft;
    oy = PosTop;
  }
  const TAlive formAlive(Form);
  // Components the form already has are never deleted; clean-up only looks at those added after
  // this count.
  const std::size_t firstOwn = static_cast<std::size_t>(Form->ComponentCount());
  // The fields made on the form go again however the editor ends (while the form exists).
  auto cleanUp = [&] {
    if (formAlive.Gone()) return;
    // Walks backwards because deleting a component takes it out of the list and shifts the later
    // indices.
    for (int32_t i = Form->ComponentCount() - 1; i >= static_cast<int32_t>(firstOwn); --i) {
      TComponent* comp = Form->Components(i);
      if (NameHas(comp, kPrefix)) delete comp;
    }
  };
  const int32_t n = NrOfColumns();
  TCanvas* fc = Form->Canvas();
  fc->Font()->Assign(Form->Font());
  int32_t W = 0;
  // W is the widest column name; all labels take this width so the fields line up.
  for (int32_t c = 1; c <= n; ++c) W = std::max(W, fc->TextWidth(GetColName(c)));
  // Pickers the user changed; an untouched one gives the cell's text back.
  std::vector<char> touched(static_cast<std::size_t>(n) + 1, 0);
  // Each date picker's format is kept by column for PickerText when storing.
  std::vector<std::string> pickerFormat(static_cast<std::size_t>(n) + 1);
  int32_t M = 0;
  for (int32_t c = 1; c <= n; ++c) {
    std::string F = GetColumnFormat(c);
    // The handler may rewrite the format; a false answer means the view was freed.
    if (!RaiseEvent(this, OnRequestEditFormat, this, c, Row, F)) {
      cleanUp();
      return mrNone;
    }
    // The format reads "[code][width]default text". For "[l:5][120]red|green|blue": code "l:5",
    // width 120, list items red, green and blue, 5 drop-down lines. Without brackets the code is
    // "s" and the whole text is the default.
    std::string code = "s";
    const std::size_t open = F.find('['), close = F.find(']');
    if (open != std::string::npos && close != std::string::npos && open < close)
      code = F.substr(open + 1, close - open - 1);
    bool readOnly = false;
    // A leading '#' in the code makes the field read-only; the letter after it picks the kind.
    if (!code.empty() && code[0] == '#') {
      readOnly = true;
      code.erase(0, 1);
    }
    if (close != std::string::npos) F.erase(0, close + 1);
    int32_t width = 200;
    {
      const std::size_t o2 = F.find('['), c2 = F.find(']');
      if (o2 != std::string::npos && c2 != std::string::npos && o2 < c2) {
        // ScanDecimal takes a 1-based position: o2 + 2 is the character after '['.
        int32_t ix = static_cast<int32_t>(o2) + 2;
        const std::string inner = F.substr(0, c2);
        width = ScanDecimal(inner, ix);
        F.erase(0, c2 + 1);
      }
      // A missing or non-positive width becomes 200 pixels.
      if (width < 1) width = 200;
      // The width comes from the document: held to what a field and the form's size sums
      // can take.
      width = std::min(width, kFieldWidthMax);
    }
    const std::string defText = F;
    // The cell's current text; fields show it in preference to the default.
    const std::string visible = GetElem(c, Row);

    auto* lab = new TLabel(Form);
    lab->SetName(kPrefix + "Label" + std::to_string(c));
    lab->SetTag(c);
    lab->SetParent(Form);
    lab->SetAutoSize(false);
    lab->SetAlignment(TAlignment::taRightJustify);
    lab->SetCaption(GetColName(c) + ":");
    // Rows are 25 pixels apart; a label sits 3 pixels below its field's top.
    lab->SetBounds(ox + 8, d + c * 25 + oy - 22, W + 8, lab->Height());

    TWinControl* field = nullptr;
    // Fields start 20 pixels right of the label column.
    const int32_t fl = W + ox + 20, ft = c * 25 + d + oy - 25;
    const char kind = code.empty() ? ' ' : code[0];
    switch (kind) {
      case 'c':
      case 'l': {
        auto* cb = new TComboBox(Form);
        cb->SetName(kPrefix + "CBox" + std::to_string(c));
        cb->SetParent(Form);
        cb->SetStyle(kind == 'c' ? TComboBoxStyle::csDropDown : TComboBoxStyle::csDropDownList);
        std::string items = defText;
        // A trailing '|' makes sure the last item is added; a default of "|" alone means no items.
        if (items.empty() || items.back() != '|') items += '|';
        std::size_t from = 0;
        if (items != "|") {
          while (from < items.size()) {
            const std::size_t bar = items.find('|', from);
            cb->Items()->Add(items.substr(from, bar - from));
            from = bar + 1;
          }
        }
        const std::size_t colon = code.find(':');
        if (colon != std::string::npos) {
          int32_t ix = static_cast<int32_t>(colon) + 2;
          const int32_t lines = ScanDecimal(code, ix);
          // The drop-down line count from "code:N" is used only when positive, and at most
          // kRLMaxDefaultLen.
          if (lines > 0) cb->SetDropDownCount(std::min(lines, kRLMaxDefaultLen));
        }
        // An editable combo takes any text. A list selects the matching item, or none when IndexOf
        // finds no match.
        if (kind == 'c')
          cb->SetText(visible);
        else
          cb->SetItemIndex(cb->Items()->IndexOf(visible));
        field = cb;
        break;
      }
      case 'd': {
        auto* dp = new TDateTimePicker(Form);
        dp->SetName(kPrefix + "DtPick" + std::to_string(c));
        dp->SetParent(Form);
        const std::string fmt = code.substr(1);
        dp->SetFormat(fmt);
        pickerFormat[static_cast<std::size_t>(c)] = fmt;
        int32_t err = 0;
        // An empty cell reads the default text instead. Text that cannot be read as a date gives
        // the value 0.0.
        const std::string src = visible.empty() && !defText.empty() ? defText : visible;
        const double v = ScanDateTime(src, fmt, TLanguage::lgEnglish, err);
        dp->SetDateTime(err == 0 ? v : 0.0);
        // The flag vector is captured by reference; it lives until this method returns, after the
        // modal loop.
        dp->OnChange = [&touched, c](TObject*) { touched[static_cast<std::size_t>(c)] = 1; };
        field = dp;
        break;
      }
      case 'e':
      case 'f':
      case 'h':
      case 'i': {
        auto* ni = new TNumIO(Form);
        ni->SetName(kPrefix + "NumIO" + std::to_string(c));
        ni->SetParent(Form);
        ni->SetRangeLow(-1.7e308);
        ni->SetRangeHigh(1.7e308);
        ni->SetInputFormat(kind == 'e'   ? TInFormat::itDynamic
                           : kind == 'f' ? TInFormat::itFloat
                           : kind == 'h' ? TInFormat::itHex
                                         : TInFormat::itInt);
        std::string t = visible;
        if (t.empty()) {
          // A default containing "rix" fills in the row number. The count read from position 4
          // sets the digits, so "rix3" in an 'i' column gives the row with 3 digits; hex takes 1
          // to 8 digits.
          if (LowerCase(defText).find("rix") != std::string::npos) {
            const int32_t cnt = CountAt(defText, 4);
            if (kind == 'h')
              t = Hex(static_cast<uint32_t>(Row), static_cast<uint8_t>(std::clamp(cnt, 1, 8)));
            else if (kind == 'i')
              t = Decimal(Row, static_cast<Byte>(cnt));
            else
              t = strff(Row, 1, cnt);
          } else {
            t = defText;
          }
        }
        ni->SetText(t);
        field = ni;
        break;
      }
      case 's': {
        auto* ed = new TEdit(Form);
        ed->SetName(kPrefix + "Edit" + std::to_string(c));
        ed->SetParent(Form);
        std::string t = visible;
        if (t.empty())
          t = LowerCase(defText).find("$pwd$") != std::string::npos ? InventPassword(CountAt(defText, 6)) : defText;
        // A password column shows masked here as in the grid.
        if (GetColumnIsPwd(c)) ed->SetPasswordChar('*');
        ed->SetText(t);
        field = ed;
        break;
      }
      default:
        break;
    }
    if (field) {
      field->SetTag(c);
      field->SetBounds(fl, ft, width, field->Height());
      // Read-only fields are disabled and greyed; only editable ones close the form on Enter.
      if (readOnly) {
        field->SetEnabled(false);
        field->SetColor(0xE0E0E0);
        field->Font()->SetColor(clGray);
      } else {
        field->OnKeyPress = [this](TObject* s, char& k) { EdRowKeyPress(s, k); };
      }
    }
    // M is the widest field, which sets the form's width.
    M = std::max(M, width);
  }
  // With n = 3 and d = 45, H = 45 + 75 + 38 = 158 pixels.
  const int32_t T = M + W + 20;
  const int32_t H = d + n * 25 + 38;
  if (OwnForm) {
    Form->SetWidth(T + 16);
    Form->SetHeight(H);
    Form->SetBorderStyle(TFormBorderStyle::bsDialog);
    auto* cancel = new TSpeedButton(Form);
    cancel->SetName(kPrefix + "Cancel");
    cancel->SetParent(Form);
    cancel->SetCaption(ButCancelCaption);
    // Cancel sits at the top right and OK directly left of it, both 81 pixels wide.
    cancel->SetBounds(T - 81, 4, 81, 29);
    cancel->OnClick = [this](TObject* s) { EdRowCancelClick(s); };
    auto* ok = new TSpeedButton(Form);
    ok->SetName(kPrefix + "OK");
    ok->SetParent(Form);
    ok->SetCaption(ButOKCaption);
    ok->SetBounds(T - 166, 4, 81, 29);
    ok->OnClick = [this](TObject* s) { EdRowOKClick(s); };
    FSBERCancel = cancel;
    // Escape cancels, as the Cancel button does.
    Form->SetKeyPreview(true);
    Form->OnKeyDown = [this](TObject* s, Word& Key, TShiftState) {
      if (Key != VK_ESCAPE) return;
      Key = 0;
      EdRowCancelClick(s);
    };
  } else {
    // A container form only grows to fit the fields; it is never shrunk.
    if (Form->Width() < T + 16) Form->SetWidth(T + 16);
    if (Form->Height() < H) Form->SetHeight(H);
  }
  Form->SetCaption(FormCaption);
  FContainerForm = Form;
  // After the modal loop the view forgets the form and its Cancel button, unless the view itself
  // is gone.
  const struct TReset {
    TReportListView* v;
    const TAlive& ViewAlive;
    ~TReset() {
      if (ViewAlive.Gone()) return;
      v->FContainerForm = nullptr;
      v->FSBERCancel = nullptr;
    }
  } reset{this, alive};
  int32_t result = mrNone;
  try {
    // The result comes from EdRowOKClick, EdRowCancelClick, Enter or Escape through
    // SetModalResult, or from the form closing otherwise.
    result = Form->ShowModal();
  } catch (...) {  // any failure of the form: its edit controls go, then it goes on
    cleanUp();
    // The added fields go first, then the failure passes on to the caller.
    throw;
  }
  // When the view or the form went during the modal loop, no cell is stored.
  if (alive.Gone() || formAlive.Gone()) {
    cleanUp();
    return result;
  }
  if (result == mrOk) {
    // Every cell stored is heard (OnChange), and a handler may free the view or the form.
    const bool stored = Quiet([&] {
      // Each field's Tag holds its 1-based column.
      for (int32_t i = 0; i < Form->ComponentCount(); ++i) {
        TComponent* comp = Form->Components(i);
        const int32_t c = comp->Tag();
        if (NameHas(comp, kPrefix + "Edit") || NameHas(comp, kPrefix + "NumIO") || NameHas(comp, kPrefix + "CBox")) {
          SetElem(c, Row, static_cast<TControl*>(comp)->Text());
        } else if (NameHas(comp, kPrefix + "DtPick")) {
          // A picker the user never changed writes the cell's own text back, so the text is not
          // reformatted to the picker's format.
          if (touched[static_cast<std::size_t>(c)])
            SetElem(c, Row,
                    PickerText(pickerFormat[static_cast<std::size_t>(c)],
                               static_cast<TDateTimePicker*>(comp)->DateTime()));
          else
            SetElem(c, Row, GetElem(c, Row));
        } else {
          // Labels and buttons hold no cell value.
          continue;
        }
        if (alive.Gone() || formAlive.Gone()) return;
      }
    });
    // Quiet answers false when the view was freed by a handler.
    if (!stored) {
      cleanUp();
      return result;
    }
  }
  cleanUp();
  return result;
}

}  // namespace qyr
