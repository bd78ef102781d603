// The date-time picker and the page control.
#include <QDateTimeEdit>
#include <QPainter>
#include <QTabBar>

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/ComCtrls.h"
#include "platform/Forms.h"
#include "platform/QtControls.h"
#include "platform/QtGraphics.h"

namespace qyr {

// ---------------------------------------------------------------- TDateTimePicker

namespace {

// The cast relies on the constructor having created the native widget as a QDateTimeEdit.
QDateTimeEdit* Picker(QWidget* w) { return static_cast<QDateTimeEdit*>(w); }

// TDateTime 0 is midnight on this day; the whole part counts days and the fraction is the time of
// day.
const QDate kDayZero(1899, 12, 30);

// Non-finite values and values beyond ±3e6 days fall back to day zero at midnight.
QDateTime ToQDateTime(TDateTime v) {
  if (!std::isfinite(v) || std::fabs(v) > 3e6) return QDateTime(kDayZero, QTime(0, 0));
  // Example: 1.75 gives 31 Dec 1899 18:00; -1.25 gives floor -2 and fraction 0.75, that is 28 Dec
  // 1899 18:00.
  double days = std::floor(v);
  double frac = v - days;
  // Negative values keep the time of day as the distance from midnight, as the
  // day count does for the date.
  qint64 ms = static_cast<qint64>(std::llround(frac * 86400000.0));
  // Rounding a fraction just below 1 can reach a full day; clamping to the last millisecond keeps
  // the QTime valid.
  if (ms >= 86400000) ms = 86399999;
  return QDateTime(kDayZero.addDays(static_cast<qint64>(days)), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

TDateTime FromQDateTime(const QDateTime& d) {
  // The inverse of ToQDateTime: 31 Dec 1899 18:00 gives 1 + 0.75 = 1.75, and dates before day zero
  // get a negative whole part with a positive fraction.
  double days = static_cast<double>(kDayZero.daysTo(d.date()));
  return days + d.time().msecsSinceStartOfDay() / 86400000.0;
}

}  // namespace

// Walks the format one run of equal characters at a time. Quoted text is copied through, known
// letters become Qt tokens, and other letters are quoted. Example: "dd/MM/yyyy hh:mm tt" becomes
// "dd/MM/yyyy hh:mm AP".
std::string TDateTimePicker::QtFormatOf(const std::string& F) {
  std::string out;
  size_t i = 0;
  while (i < F.size()) {
    char ch = F[i];
    if (ch == '\'') {
      // An unterminated quote runs to the end of the format, and a closing quote is appended.
      size_t j = F.find('\'', i + 1);
      if (j == std::string::npos) j = F.size();
      out += F.substr(i, j - i + 1 <= F.size() - i ? j - i + 1 : F.size() - i);
      if (j == F.size()) out += '\'';
      i = j + 1;
      continue;
    }
    size_t n = 1;
    while (i + n < F.size() && F[i + n] == ch) ++n;
    switch (ch) {
      // Day and month runs are capped at four letters: "ddddd" becomes "dddd".
      case 'd': out += std::string(std::min<size_t>(n, 4), 'd'); break;
      case 'M': out += std::string(std::min<size_t>(n, 4), 'M'); break;
      // One or two y's give "yy"; any longer run gives "yyyy", so "yyy" becomes "yyyy".
      case 'y': out += n <= 2 ? "yy" : "yyyy"; break;
      case 'h': out += n == 1 ? "h" : "hh"; break;
      case 'H': out += n == 1 ? "H" : "HH"; break;
      case 'm': out += n == 1 ? "m" : "mm"; break;
      case 's': out += n == 1 ? "s" : "ss"; break;
      // One t becomes Qt's "A" marker and longer runs become "AP".
      case 't': out += n == 1 ? "A" : "AP"; break;
      default:
        // Letters Qt would read as fields are quoted.
        if (IsAsciiLetter(ch))
          out += "'" + std::string(n, ch) + "'";
        else
          out += std::string(n, ch);
    }
    i += n;
  }
  // Hours with AM/PM are 12-hour in both notations; without it "h" is 0-23 in Qt.
  return out;
}

// Starts at today's date, midnight. Every dateTimeChanged from the widget, including those caused
// by SetDateTime, reaches Change through CallFromQt.
TDateTimePicker::TDateTimePicker(TComponent* AOwner) : TWinControl(AOwner) {
  FColor = clWindow;
  TNativeHost<QDateTimeEdit> host(this);
  QDateTimeEdit* e = host.get();
  e->setCalendarPopup(true);
  e->setDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
  SetTabStop(true);
  SetDlgCode(DLGC_WANTARROWS | DLGC_WANTCHARS);
  SetBounds(0, 0, 186, 21);
  UpdateFormat();
  QObject::connect(e, &QDateTimeEdit::dateTimeChanged, SignalReceiver(), [this](const QDateTime&) {
    if (FSetting) return;
    CallFromQt(this, [&] { Change(); });
  });
  ApplyFontToWidgets();
}

// Precedence: an explicit Format first, then the fixed time form for dtkTime, then the long date
// form, then the platform's short form.
void TDateTimePicker::UpdateFormat() {
  std::string f = FFormat;
  if (f.empty()) {
    if (FKind == TDateTimeKind::dtkTime)
      f = "HH:mm:ss";
    else if (FDateFormat == TDTDateFormat::dfLong)
      f = "dddd, d MMMM yyyy";
    else {
      // The platform's short date form is written with the run-time letters (mm = month).
      std::string s = FormatSettings().ShortDateFormat;
      // Example: "dd/mm/yyyy" becomes "dd/MM/yyyy" before QtFormatOf maps it.
      for (char& ch : s)
        if (ch == 'm') ch = 'M';
      f = s;
    }
  }
  Picker(NativeWidget())->setDisplayFormat(ToQString(QtFormatOf(f)));
  // The calendar popup appears only for a date picker in combo-box mode.
  Picker(NativeWidget())->setCalendarPopup(FKind == TDateTimeKind::dtkDate && FDateMode == TDTDateMode::dmComboBox);
}

void TDateTimePicker::SetKind(TDateTimeKind Value) {
  // Only SetKind skips an unchanged value; the other format setters always reformat.
  if (Value == FKind) return;
  FKind = Value;
  UpdateFormat();
}

void TDateTimePicker::SetFormat(const std::string& Value) {
  FFormat = Value;
  UpdateFormat();
}

void TDateTimePicker::SetDateMode(TDTDateMode Value) {
  FDateMode = Value;
  UpdateFormat();
}

void TDateTimePicker::SetDateFormat(TDTDateFormat Value) {
  FDateFormat = Value;
  UpdateFormat();
}

TDateTime TDateTimePicker::DateTime() const { return FromQDateTime(Picker(NativeWidget())->dateTime()); }

// Throws EConvertError on NaN or infinity. A MinDate or MaxDate of 0 means no bound; otherwise,
// with MinDate 40000, a value of 39999.5 is raised to 40000.
void TDateTimePicker::SetDateTime(TDateTime Value) {
  if (!std::isfinite(Value)) throw EConvertError("Invalid date and time");
  if (FMinDate != 0 && Value < FMinDate) Value = FMinDate;
  if (FMaxDate != 0 && Value > FMaxDate) Value = FMaxDate;
  QDateTime d = ToQDateTime(Value);
  // Comparing after conversion means a value that lands on the same millisecond sets nothing and
  // raises no change.
  if (d == Picker(NativeWidget())->dateTime()) return;
  Picker(NativeWidget())->setDateTime(d);
}

TDateTime TDateTimePicker::Date() const { return std::floor(DateTime()); }
// SetDate keeps the current time: with the picker at 45000.25, SetDate(45010.9) sets 45010.25.
// SetTime keeps the current day and takes only the fraction of Value.
void TDateTimePicker::SetDate(TDateTime Value) { SetDateTime(std::floor(Value) + (DateTime() - std::floor(DateTime()))); }
TDateTime TDateTimePicker::Time() const { return DateTime() - std::floor(DateTime()); }
void TDateTimePicker::SetTime(TDateTime Value) { SetDateTime(std::floor(DateTime()) + (Value - std::floor(Value))); }

void TDateTimePicker::SetMinDate(TDateTime Value) {
  // Bounds are checked against each other only when both are nonzero. A zero minimum widens the
  // widget to 1 Jan 100, and a zero maximum (below) widens it to the end of 9999.
  if (FMaxDate != 0 && Value != 0 && Value > FMaxDate) throw EInvalidOperation("Date is beyond the maximum date");
  FMinDate = Value;
  Picker(NativeWidget())->setMinimumDateTime(Value != 0 ? ToQDateTime(Value) : QDateTime(QDate(100, 1, 1), QTime(0, 0)));
}

void TDateTimePicker::SetMaxDate(TDateTime Value) {
  if (FMinDate != 0 && Value != 0 && Value < FMinDate) throw EInvalidOperation("Date is before the minimum date");
  FMaxDate = Value;
  Picker(NativeWidget())->setMaximumDateTime(Value != 0 ? ToQDateTime(Value) : QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999)));
}

void TDateTimePicker::SetChecked(bool Value) {
  FChecked = Value;
  // The widget is disabled only while the checkbox is shown and unchecked.
  Picker(NativeWidget())->setEnabled(!FShowCheckbox || Value);
}

void TDateTimePicker::Change() { (void)RaiseEvent(this, OnChange, this); }

// ---------------------------------------------------------------- TTabSheet

TTabSheet::TTabSheet(TComponent* AOwner) : TCustomControl(AOwner) {
  // Sheets start hidden; SetActivePage shows the one that becomes active.
  FControlStyle += TControlStyleItem::csAcceptsControls;
  SetAlign(TAlign::alClient);
  FVisible = false;
}

TTabSheet::~TTabSheet() {
  // The sheet leaves its page control so that the control drops it from FPages and moves the
  // active page on.
  Destroying();
  if (FPageControl) FPageControl->RemovePage(this);
}

void TTabSheet::SetParent(TWinControl* AParent) {
  auto* pc = dynamic_cast<TPageControl*>(AParent);
  // Only a page control or no parent is accepted. Leaving another control removes the sheet there
  // first; joining happens after the reparent, and only when the control is new, so a sheet is
  // never inserted twice.
  if (AParent && !pc) throw EInvalidOperation("A tab sheet goes into a page control");
  if (FPageControl && FPageControl != pc) FPageControl->RemovePage(this);
  TCustomControl::SetParent(AParent);
  if (pc && FPageControl != pc) pc->InsertPage(this);
}

void TTabSheet::SetPageControl(TPageControl* Value) { SetParent(Value); }

void TTabSheet::SetTabVisible(bool Value) {
  if (Value == FTabVisible) return;
  FTabVisible = Value;
  if (FPageControl) FPageControl->UpdateTabs();
}

int32_t TTabSheet::PageIndex() const {
  if (!FPageControl) return -1;
  const auto& v = FPageControl->FPages;
  return static_cast<int32_t>(std::find(v.begin(), v.end(), this) - v.begin());
}

// The sheet is taken out, then the index is clamped to the remaining count. With three pages,
// SetPageIndex(5) puts it last (index 2), and a negative index puts it first.
void TTabSheet::SetPageIndex(int32_t Value) {
  if (!FPageControl) return;
  auto& v = FPageControl->FPages;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  Value = std::clamp<int32_t>(Value, 0, static_cast<int32_t>(v.size()));
  v.insert(v.begin() + Value, this);
  FPageControl->UpdateTabs();
}

// Only visible tabs are counted: for A (visible), B (hidden) and C (visible), C gets 1 and B gets
// -1.
int32_t TTabSheet::TabIndex() const {
  if (!FPageControl || !FTabVisible) return -1;
  int32_t k = 0;
  for (TTabSheet* p : FPageControl->FPages) {
    if (p == this) return k;
    if (p->FTabVisible) ++k;
  }
  return -1;
}

// A caption change rebuilds the tabs, since a tab's text is its sheet's caption.
void TTabSheet::TextChanged() {
  if (FPageControl) FPageControl->UpdateTabs();
  TCustomControl::TextChanged();
}

// ---------------------------------------------------------------- TPageControl

namespace {
QTabBar* Tabs(QWidget* w) { return static_cast<QTabBar*>(w); }
}  // namespace

// currentChanged is ignored while FUpdating is set, so only the user's tab choices reach
// TabChosen.
TPageControl::TPageControl(TComponent* AOwner) : TWinControl(AOwner) {
  FControlStyle += TControlStyleItem::csAcceptsControls;
  TNativeHost<QTabBar> host(this);
  QTabBar* t = host.get();
  t->setDrawBase(false);
  t->setExpanding(false);
  SetTabStop(true);
  SetDlgCode(DLGC_WANTARROWS);
  SetBounds(0, 0, 289, 193);
  QObject::connect(t, &QTabBar::currentChanged, SignalReceiver(), [this](int index) {
    if (FUpdating) return;
    CallFromQt(this, [&] { TabChosen(index); });
  });
  ApplyFontToWidgets();
}

TPageControl::~TPageControl() {
  Destroying();
  // The sheets are children and go with the control; they must not call back.
  for (TTabSheet* p : FPages) p->FPageControl = nullptr;
  FPages.clear();
  FActivePage = nullptr;
}

TTabSheet* TPageControl::Pages(int32_t Index) const {
  // Out-of-range indexes throw EListError.
  if (Index < 0 || Index >= PageCount()) throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  return FPages[static_cast<size_t>(Index)];
}

// The first page added becomes the active page, which shows it and raises its OnShow.
void TPageControl::InsertPage(TTabSheet* Page) {
  FPages.push_back(Page);
  Page->FPageControl = this;
  UpdateTabs();
  if (!FActivePage) SetActivePage(Page);
}

void TPageControl::RemovePage(TTabSheet* Page) {
  TTabSheet* next = nullptr;
  // The successor is found while Page is still in the list. With one page, FindNextPage returns
  // Page itself, and nothing is activated.
  if (Page == FActivePage) next = FindNextPage(Page, true, true);
  FPages.erase(std::remove(FPages.begin(), FPages.end(), Page), FPages.end());
  Page->FPageControl = nullptr;
  const TAlive alive(this);
  if (Page == FActivePage) {
    FActivePage = nullptr;
    if (next != Page) SetActivePage(next);  // the next page's OnShow may free the control
    if (alive.Gone()) return;
  }
  // Tabs are rebuilt only while the control itself is not being destroyed.
  if (!IsDestroying()) UpdateTabs();
}

// All tabs are rebuilt from scratch under FUpdating, so removing and re-adding them never reaches
// TabChosen. The tab bar, the sheets and the aligned controls are then laid out again.
void TPageControl::UpdateTabs() {
  QTabBar* t = Tabs(NativeWidget());
  FUpdating = true;
  while (t->count() > 0) t->removeTab(0);
  for (TTabSheet* p : FPages)
    if (p->FTabVisible) t->addTab(ToQString(p->Caption()).replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QChar('&')).replace(QChar('\x01'), QChar('&')));
  // An active page with a hidden tab has TabIndex -1, so no tab is selected.
  t->setCurrentIndex(FActivePage ? FActivePage->TabIndex() : -1);
  FUpdating = false;
  LayoutNative();
  for (TTabSheet* p : FPages) p->UpdateHostGeometry();
  AlignControls();
}

// Raises neither OnChanging nor OnChange. The new page is shown before the old one is hidden, and
// each step checks its TAlive guards.
void TPageControl::SetActivePage(TTabSheet* Value) {
  if (Value && Value->FPageControl != this) return;
  if (Value == FActivePage) return;
  // The pages' handlers (OnShow, OnHide, and those of their controls as they show and
  // hide) may free a page or this control.
  const TAlive alive(this);
  TTabSheet* old = FActivePage;
  std::optional<TAlive> oldAlive;
  if (old) oldAlive.emplace(old);
  FActivePage = Value;
  if (Value) {
    const TAlive shown(Value);
    Value->SetVisible(true);
    if (alive.Gone()) return;
    if (!shown.Gone()) {
      Value->BringToFront();
      // A false result from RaiseEvent reports that the sender was freed (CanChange relies on this
      // too); only then does the control's survival need checking.
      if (!RaiseEvent(Value, Value->OnShow, Value) && alive.Gone()) return;
    }
  }
  if (old && !oldAlive->Gone()) {
    old->SetVisible(false);
    if (alive.Gone()) return;
    if (!oldAlive->Gone() && !RaiseEvent(old, old->OnHide, old) && alive.Gone()) return;
  }
  if (alive.Gone()) return;
  // The bar is synced under FUpdating so this selection does not come back through TabChosen.
  FUpdating = true;
  Tabs(NativeWidget())->setCurrentIndex(FActivePage ? FActivePage->TabIndex() : -1);
  FUpdating = false;
  AlignControls();
}

int32_t TPageControl::ActivePageIndex() const { return FActivePage ? FActivePage->PageIndex() : -1; }

void TPageControl::SetActivePageIndex(int32_t Value) {
  // An out-of-range index deactivates: the old page is hidden and no page is shown.
  SetActivePage(Value >= 0 && Value < PageCount() ? FPages[static_cast<size_t>(Value)] : nullptr);
}

int32_t TPageControl::TabIndex() const { return FActivePage ? FActivePage->TabIndex() : -1; }

void TPageControl::SetTabIndex(int32_t Value) {
  // A negative value, or one that matches no visible tab, changes nothing.
  for (TTabSheet* p : FPages)
    if (p->TabIndex() == Value && Value >= 0) {
      SetActivePage(p);
      return;
    }
}

void TPageControl::SetTabPosition(TTabPosition Value) {
  FTabPosition = Value;
  Tabs(NativeWidget())->setShape(Value == TTabPosition::tpBottom ? QTabBar::RoundedSouth
                                 : Value == TTabPosition::tpLeft ? QTabBar::RoundedWest
                                 : Value == TTabPosition::tpRight ? QTabBar::RoundedEast
                                                                  : QTabBar::RoundedNorth);
  LayoutNative();
  for (TTabSheet* p : FPages) p->UpdateHostGeometry();
  AlignControls();
}

// Steps from CurPage's index, wrapping. If CurPage is not in the list, the start is the end
// (forward) or the beginning (backward), so the first step lands on index 0 or n-1. At most n
// steps are taken, the last one back on CurPage. Example: three pages, CurPage at 2, forward gives
// 0.
TTabSheet* TPageControl::FindNextPage(TTabSheet* CurPage, bool GoForward, bool CheckTabVisible) const {
  int32_t n = PageCount();
  if (n == 0) return nullptr;
  auto it = std::find(FPages.begin(), FPages.end(), CurPage);
  int32_t i = it == FPages.end() ? (GoForward ? n - 1 : 0) : static_cast<int32_t>(it - FPages.begin());
  for (int32_t k = 0; k < n; ++k) {
    i = GoForward ? (i + 1) % n : (i - 1 + n) % n;
    TTabSheet* p = FPages[static_cast<size_t>(i)];
    if (!CheckTabVisible || p->FTabVisible) return p;
  }
  return nullptr;
}

void TPageControl::SelectNextPage(bool GoForward, bool CheckTabVisible) {
  TTabSheet* p = FindNextPage(FActivePage, GoForward, CheckTabVisible);
  if (!p || p == FActivePage) return;
  const TAlive alive(this), pageAlive(p);
  // OnChanging may refuse, free the control, or move the page elsewhere; each case ends here
  // without a change.
  if (!CanChange() || alive.Gone()) return;
  if (pageAlive.Gone() || p->FPageControl != this) return;  // OnChanging took the page away
  SetActivePage(p);
  if (alive.Gone()) return;
  Change();
}

bool TPageControl::DialogKey(Word Key, TShiftState Shift) {
  TForm* f = GetParentForm(this);
  TWinControl* focus = f ? f->ActiveControl() : nullptr;
  // Ctrl+Tab is taken only while focus is inside this control; Shift reverses the direction.
  if (Key == VK_TAB && Shift.Contains(TShiftStateItem::ssCtrl) && focus && ContainsControl(focus)) {
    SelectNextPage(!Shift.Contains(TShiftStateItem::ssShift));
    return true;
  }
  return TWinControl::DialogKey(Key, Shift);
}

bool TPageControl::CanChange() {
  bool allow = true;
  if (!RaiseEvent(this, OnChanging, this, allow)) return false;  // freed: no change
  return allow;
}

void TPageControl::Change() { (void)RaiseEvent(this, OnChange, this); }

// The sheet whose TabIndex equals Tab is chosen. A refusal from OnChanging puts the bar's
// selection back on the active page's tab, under FUpdating.
void TPageControl::TabChosen(int32_t Tab) {
  TTabSheet* page = nullptr;
  for (TTabSheet* p : FPages)
    if (p->TabIndex() == Tab) page = p;
  if (page == FActivePage) return;
  const TAlive alive(this);
  std::optional<TAlive> pageAlive;
  if (page) pageAlive.emplace(page);
  const bool change = CanChange();
  if (alive.Gone()) return;
  if (!change) {
    FUpdating = true;
    Tabs(NativeWidget())->setCurrentIndex(FActivePage ? FActivePage->TabIndex() : -1);
    FUpdating = false;
    return;
  }
  if (page && (pageAlive->Gone() || page->FPageControl != this)) return;  // OnChanging took the page away
  SetActivePage(page);
  if (alive.Gone()) return;
  Change();
}

// The tab bar's hinted height (or width, for side tabs) plus 4 is reserved on its side, and 4 on
// the others. A top bar with a hint height of 22 gives (4, 26, 4, 4).
TRect TPageControl::ClientInsets() const {
  int32_t h = NativeWidget() ? Tabs(NativeWidget())->sizeHint().height() : 0;
  switch (FTabPosition) {
    case TTabPosition::tpBottom: return TRect(4, 4, 4, h + 4);
    case TTabPosition::tpLeft: return TRect(NativeWidget() ? Tabs(NativeWidget())->sizeHint().width() + 4 : 4, 4, 4, 4);
    case TTabPosition::tpRight: return TRect(4, 4, NativeWidget() ? Tabs(NativeWidget())->sizeHint().width() + 4 : 4, 4);
    default: return TRect(4, h + 4, 4, 4);
  }
}

// Places the bar against its edge, never longer than the control minus 4 along that edge.
void TPageControl::LayoutNative() {
  QTabBar* t = Tabs(NativeWidget());
  if (!t) return;
  QSize s = t->sizeHint();
  switch (FTabPosition) {
    case TTabPosition::tpBottom: t->setGeometry(2, Height() - s.height(), std::min(s.width(), Width() - 4), s.height()); break;
    case TTabPosition::tpLeft: t->setGeometry(0, 2, s.width(), std::min(s.height(), Height() - 4)); break;
    case TTabPosition::tpRight: t->setGeometry(Width() - s.width(), 2, s.width(), std::min(s.height(), Height() - 4)); break;
    default: t->setGeometry(2, 0, std::min(s.width(), Width() - 4), s.height()); break;
  }
}

// Fills the control with the parent's colour, then draws a face-coloured frame 2 pixels outside
// the client insets. Insets (4, 26, 4, 4) on a 200×150 control give a frame from (2, 24) to (196,
// 146).
void TPageControl::PaintNonClient(QPainter& P) {
  TRect in = ClientInsets();
  QRect r(in.Left - 2, in.Top - 2, Width() - in.Left - in.Right + 3, Height() - in.Top - in.Bottom + 3);
  P.fillRect(QRect(0, 0, Width(), Height()), ToQColor(Parent() ? Parent()->Color() : clBtnFace));
  P.fillRect(r, ToQColor(clBtnFace));
  P.setPen(ToQColor(clBtnHighlight));
  // Highlight runs on the top and left edges, the dark shadow on the right and bottom, and the
  // shadow one pixel inside them.
  P.drawLine(r.left(), r.bottom(), r.left(), r.top());
  P.drawLine(r.left(), r.top(), r.right(), r.top());
  P.setPen(ToQColor(cl3DDkShadow));
  P.drawLine(r.right(), r.top(), r.right(), r.bottom());
  P.drawLine(r.right(), r.bottom(), r.left(), r.bottom());
  P.setPen(ToQColor(clBtnShadow));
  P.drawLine(r.right() - 1, r.top() + 1, r.right() - 1, r.bottom() - 1);
  P.drawLine(r.right() - 1, r.bottom() - 1, r.left() + 1, r.bottom() - 1);
}

}  // namespace qyr
