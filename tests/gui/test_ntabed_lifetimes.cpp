// The table editor against handlers that free it, free the table it shows or throw, at
// every call out of its commands, drawing, mouse and keys: the editor's own events, its
// table's events and watchers, and the matrix's.  The frees are checked by the sanitizer
// build, which reports any touch of the freed editor or table.  Then the "told once"
// promise: a command that changes the table tells the table's change once, so the
// table's OnChange, its watchers (a box plot among them) and the editor's OnChange each
// hear it once.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "math/QYR_matrix.h"
#include "ntabed_support.h"
#include "platform/Clipbrd.h"

using namespace qyr;
using qyr_test::TabEd;

namespace ntabed_lifetimes {

enum class TMode { FreeEditor, FreeTable, Throw };

// Hears every call out the editor makes (its own events, the events and watchers of the
// table it shows, the matrix's events), in order; at the call out numbered At it frees the
// editor or the table, or throws.
struct TEditorCalls {
  std::vector<std::string> Heard;
  TMode Mode = TMode::FreeEditor;
  int At = 0;
  TNTabEd* Editor = nullptr;
  TDataTable* Table = nullptr;

  void Hear(const char* What) {
    Heard.emplace_back(What);
    if (static_cast<int>(Heard.size()) != At) return;
    if (Mode == TMode::Throw) throw std::runtime_error("refused");
    if (Mode == TMode::FreeEditor) {
      delete Editor;
      Editor = nullptr;
    } else {
      delete Table;
      Table = nullptr;
    }
  }
  void Hook(TNTabEd& e) {
    Editor = &e;
    Table = e.Data;
    for (TNotifyEvent* ev : {&e.OnChange, &e.OnHeadingChanged, &e.OnAttributeChanged, &e.OnLayoutChanged,
                             &e.OnCellStateChanged, &e.OnSelectionChanged, &e.OnChangeSetup, &e.OnTopLeftChanged,
                             &e.OnPaste})
      *ev = [this](TObject*) { Hear("editor event"); };
    e.OnSetEditText = [this](TObject*, int32_t, int32_t, const std::string&) { Hear("set edit text"); };
    TDataTable& t = *e.Data;
    for (TNotifyEvent* ev : {&t.OnChange, &t.OnChangeSetup, &t.OnChangeNames, &t.OnChangeCellState, &t.OnChangeAttrib})
      *ev = [this](TObject*) { Hear("table event"); };
    t.OnResize = [this](TObject*, int32_t, int32_t, int32_t, int32_t) { Hear("table resize"); };
    t.NoticeWatchers.Watch(this, [this](TObject*, const TDataTableNotice&) { Hear("notice watcher"); });
    t.ChangeWatchers.Watch(this, [this](TObject*) { Hear("values watcher"); });
    t.NumericData->OnChange = [this](TObject*) { Hear("matrix OnChange"); };
  }
};

// The editor with its drawing of a cell and its commit of a typed cell open to the test:
// through the grid, both run inside the grid's own paint and key handling.
struct TOpenEd : TNTabEd {
  using TNTabEd::TNTabEd;
  using TNTabEd::DrawCell;
  using TNTabEd::SetEditText;
};

// The calls of the run under way, for the handlers an operation hooks itself.
TEditorCalls* gCalls = nullptr;

struct TEditorOp {
  const char* Name;
  std::function<void(TNTabEd&)> Run;
  // Driven through Qt events: a throwing handler is no case of these.
  bool Gui;
  // A command that changes the table's cells or size: it tells the table's change once.
  bool TellsTable = false;
};

// A left press and release on grid cell (gc, gr); the release, and whatever the caller
// does next, only while the editor lives.
bool ClickGrid(TNTabEd* e, int gc, int gr) {
  const TAlive alive(e);
  const TRect rc = e->CellRect(gc, gr);
  TabEd::Mouse(e, QEvent::MouseButtonPress, rc.Left + 5, rc.Top + 5);
  if (alive.Gone()) return false;
  TabEd::Mouse(e, QEvent::MouseButtonRelease, rc.Left + 5, rc.Top + 5);
  return !alive.Gone();
}
bool ClickData(TNTabEd* e, int c, int r) { return ClickGrid(e, c + e->ColOffset(), r + e->RowOffset()); }
// A key to the focused widget, while the editor lives.
bool KeyTo(TNTabEd* e, Qt::Key k) {
  const TAlive alive(e);
  TabEd::Key(k);
  return !alive.Gone();
}
void SelectData(TNTabEd& e, int c0, int r0, int c1, int r1) {
  e.SetSelection(TGridRect{c0 + e.ColOffset(), r0 + e.RowOffset(), c1 + e.ColOffset(), r1 + e.RowOffset()});
}

const std::vector<TEditorOp>& EditorOps() {
  static const std::vector<TEditorOp> ops = {
      {"SetColName", [](TNTabEd& e) { e.SetColName(1, "new"); }, false},
      {"SetColAttrib", [](TNTabEd& e) { e.SetColAttrib(2, 9); }, false},
      {"SetCellState", [](TNTabEd& e) { e.SetCellState(1, 1, csMarkB); }, false},
      {"MarkAllElemsA", [](TNTabEd& e) { e.MarkAllElemsA(); }, false},
      {"SetElemMarkedB", [](TNTabEd& e) { e.SetElemMarkedB(2, 2, true); }, false},
      {"SetComment", [](TNTabEd& e) { e.SetComment("note"); }, false},
      {"Redimension", [](TNTabEd& e) { e.Redimension(4, 5); }, false, true},
      {"SetNrRows", [](TNTabEd& e) { e.SetNrRows(2); }, false, true},
      {"CopyContentsFrom",
       [](TNTabEd& e) {
         TDataTable src(nullptr);
         src.Resize(2, 6);
         src.SetElem(2, 6, 8);
         e.CopyContentsFrom(&src);
       },
       false},
      {"FillMarkedCells", [](TNTabEd& e) { e.FillMarkedCells(7, csMarkA); }, false, true},
      {"InsertRow", [](TNTabEd& e) { e.InsertRow(2); }, false, true},
      {"RemoveRow", [](TNTabEd& e) { e.RemoveRow(1); }, false, true},
      {"RemoveColumn", [](TNTabEd& e) { e.RemoveColumn(1); }, false, true},
      {"MirrorRows", [](TNTabEd& e) { e.MirrorRows(); }, false, true},
      {"MirrorColumns", [](TNTabEd& e) { e.MirrorColumns(); }, false, true},
      {"InsertColumn", [](TNTabEd& e) { e.InsertColumn(1); }, false, true},
      {"Clear", [](TNTabEd& e) { e.Clear(); }, false, true},
      {"SortCols with headers", [](TNTabEd& e) { e.SortCols(1, true, 0, 0, 0, 0, true); }, false},
      {"menu Clear",
       [](TNTabEd& e) {
         SelectData(e, 1, 1, 2, 2);
         e.PopupMenuClickClear(&e);
       },
       false, true},
      {"menu Toggle Empty State",
       [](TNTabEd& e) {
         SelectData(e, 1, 1, 2, 2);
         e.PopupMenuClickEmptyCells(&e);
       },
       false, true},
      {"menu Paste",
       [](TNTabEd& e) {
         SelectData(e, 1, 1, 2, 2);
         e.PopupMenuClickCopy(&e);
         SelectData(e, 2, 2, 2, 2);
         e.PopupMenuClickPaste(&e);
       },
       false, true},
      {"menu Extract from Clipboard",
       [](TNTabEd& e) {
         Clipboard()->SetAsText("5 6\n7 8\n");
         SelectData(e, 1, 1, 1, 1);
         e.PopupMenuClickExtClip(&e);
       },
       false, true},
      {"menu Insert Row",
       [](TNTabEd& e) {
         if (ClickGrid(&e, 0, 2 + e.RowOffset())) e.PopupMenuClickInsertRow(&e);
       },
       true, true},
      {"menu Delete Row",
       [](TNTabEd& e) {
         if (ClickGrid(&e, 0, 2 + e.RowOffset())) e.PopupMenuClickDeleteRow(&e);
       },
       true, true},
      {"menu Insert Column",
       [](TNTabEd& e) {
         if (ClickGrid(&e, 2 + e.ColOffset(), 0)) e.PopupMenuClickInsertCol(&e);
       },
       true, true},
      {"menu Delete Column",
       [](TNTabEd& e) {
         if (ClickGrid(&e, 2 + e.ColOffset(), 0)) e.PopupMenuClickDeleteCol(&e);
       },
       true, true},
      {"press", [](TNTabEd& e) { ClickData(&e, 2, 2); }, true},
      {"typed cell", [](TNTabEd& e) { static_cast<TOpenEd&>(e).SetEditText(1 + e.ColOffset(), 2, "42"); }, false},
      {"drawn cell",
       [](TNTabEd& e) {
         e.OnBeforeRenderCell = [](TObject*, int32_t, int32_t, std::string&, TColor&, TColor&, TFontStyles&) {
           gCalls->Hear("render");
         };
         const int gc = 1 + e.ColOffset(), gr = 1 + e.RowOffset();
         const TAlive alive(&e);
         static_cast<TOpenEd&>(e).DrawCell(gc, gr, e.CellRect(gc, gr), TGridDrawState());
         // The paints to come are the grid's.
         if (!alive.Gone()) e.OnBeforeRenderCell = nullptr;
       },
       true},
      {"arrow key",
       [](TNTabEd& e) {
         if (ClickData(&e, 1, 1)) KeyTo(&e, Qt::Key_Down);
       },
       true},
      {"scrolled", [](TNTabEd& e) { e.SetTopRow(3); }, false},
  };
  return ops;
}

}  // namespace ntabed_lifetimes

using namespace ntabed_lifetimes;

namespace {

struct TabEdLifetimes : TabEd {
  // A new editor with a 3 x 4 table of numbers, mark A on column 1, and the handlers of
  // Calls; with Attached the table is the caller's (freed here afterwards when it lives).
  std::vector<std::string> Run(const TEditorOp& Op, TMode Mode, int At, int* Exceptions = nullptr) {
    TNTabEd* e = new TOpenEd(form);
    e->SetParent(form);
    e->SetBounds(10, 10, 520, 300);
    e->SetFocus();
    TDataTable* attached = nullptr;
    if (Mode == TMode::FreeTable) {
      attached = new TDataTable(nullptr);
      e->AssignAnotherDataMatrix(attached);
    }
    e->Redimension(3, 4);
    for (int c = 1; c <= 3; ++c)
      for (int r = 1; r <= 4; ++r) e->SetElem(c, r, c * 10 + r);
    for (int r = 1; r <= 4; ++r) e->SetElemMarkedA(1, r, true);
    TEditorCalls calls;
    calls.Mode = Mode;
    calls.At = At;
    calls.Hook(*e);
    gCalls = &calls;
    try {
      Op.Run(*e);
    } catch (const std::runtime_error&) {
      if (Exceptions) ++*Exceptions;
    }
    QApplication::processEvents();
    // What the operation made heard; the checks below free and throw no more.
    const std::vector<std::string> heard = calls.Heard;
    calls.At = 0;
    if (TNTabEd* live = calls.Editor) {
      // The editor lives, shows a whole table (its own when the attached one went) and
      // paints and hears it again.
      EXPECT_NE(live->Data, nullptr);
      EXPECT_EQ(live->Data->NumericData->NrOfColumns(), live->Data->NrOfColumns());
      EXPECT_EQ(live->Data->NumericData->NrOfRows(), live->Data->NrOfRows());
      EXPECT_EQ(live->ColCount(), live->NrOfColumns() + live->ColOffset() + 1);
      EXPECT_FALSE(live->SuppressPaint());
      int changes = 0;
      live->OnChange = [&changes](TObject*) { ++changes; };
      live->Data->SetElem(1, 1, -5);
      EXPECT_EQ(changes, 1);
      live->Repaint();
      delete live;
    }
    if (attached && calls.Table) delete attached;
    return heard;
  }
};

}  // namespace

// Every call out in turn frees the editor (and with it its own table): the command, the
// drawing or the event stops there, nothing is heard after.
TEST_F(TabEdLifetimes, AHandlerMayFreeTheEditorAtEveryCallOut) {
  for (const TEditorOp& op : EditorOps()) {
    SCOPED_TRACE(op.Name);
    const std::vector<std::string> dry = Run(op, TMode::FreeEditor, 0);
    ASSERT_FALSE(dry.empty());
    for (int k = 1; k <= static_cast<int>(dry.size()); ++k) {
      SCOPED_TRACE("freed by call out " + std::to_string(k) + ": " + dry[k - 1]);
      const std::vector<std::string> run = Run(op, TMode::FreeEditor, k);
      EXPECT_EQ(run.size(), static_cast<std::size_t>(k));
    }
  }
}

// Every call out in turn frees the attached table the editor shows: the editor goes on
// with a table of its own.
TEST_F(TabEdLifetimes, AHandlerMayFreeTheShownTableAtEveryCallOut) {
  for (const TEditorOp& op : EditorOps()) {
    SCOPED_TRACE(op.Name);
    const std::vector<std::string> dry = Run(op, TMode::FreeTable, 0);
    for (int k = 1; k <= static_cast<int>(dry.size()); ++k) {
      SCOPED_TRACE("table freed by call out " + std::to_string(k) + ": " + dry[k - 1]);
      Run(op, TMode::FreeTable, k);
    }
  }
}

// Every call out of a command in turn throws: the exception reaches the caller once, and
// the editor is left painting and hearing its table again.
TEST_F(TabEdLifetimes, AThrowingHandlerLeavesTheEditorWorking) {
  for (const TEditorOp& op : EditorOps()) {
    if (op.Gui) continue;
    SCOPED_TRACE(op.Name);
    const std::vector<std::string> dry = Run(op, TMode::Throw, 0);
    for (int k = 1; k <= static_cast<int>(dry.size()); ++k) {
      SCOPED_TRACE("thrown by call out " + std::to_string(k) + ": " + dry[k - 1]);
      int exceptions = 0;
      Run(op, TMode::Throw, k, &exceptions);
      EXPECT_EQ(exceptions, 1);
    }
  }
}

// A command that changes the table tells it once: the table's OnChange, its values
// watchers (a box plot among them) and the editor's OnChange each hear the change once.
TEST_F(TabEdLifetimes, ACommandTellsTheTableItChangedOnce) {
  for (const TEditorOp& op : EditorOps()) {
    if (!op.TellsTable) continue;
    SCOPED_TRACE(op.Name);
    TNTabEd* e = Add();
    e->Redimension(3, 4);
    for (int col = 1; col <= 3; ++col)
      for (int r = 1; r <= 4; ++r) e->SetElem(col, r, col * 10 + r);
    for (int r = 1; r <= 4; ++r) e->SetElemMarkedA(1, r, true);
    int editor = 0, table = 0, watcher = 0;
    e->OnChange = [&](TObject*) { ++editor; };
    e->Data->OnChange = [&](TObject*) { ++table; };
    e->Data->ChangeWatchers.Watch(&watcher, [&](TObject*) { ++watcher; });
    op.Run(*e);
    EXPECT_EQ(editor, 1);
    EXPECT_EQ(table, 1);
    EXPECT_EQ(watcher, 1);
    e->Data->ChangeWatchers.Unwatch(&watcher);
    delete e;
  }
}

// Setters given what the editor shows already tell no one, so a handler may write back
// what it reads: each handler below writes once more, and that write ends the round.
TEST_F(TabEdLifetimes, SettersGivenTheHeldValueTellNoOne) {
  struct TCase {
    const char* Name;
    // Hooks a handler that counts in Heard and writes back, then makes the first change.
    std::function<void(TNTabEd& E, int& Heard)> Run;
    int Expected;
  };
  const TCase cases[] = {
      {"heading handler writes the name back",
       [](TNTabEd& e, int& heard) {
         e.OnHeadingChanged = [&](TObject*) {
           if (++heard < 20) e.SetColName(1, e.ColName(1));
         };
         e.SetColName(1, "x");
       },
       1},
      {"attribute handler writes the attribute back",
       [](TNTabEd& e, int& heard) {
         e.OnAttributeChanged = [&](TObject*) {
           if (++heard < 20) e.SetRowAttrib(2, e.RowAttrib(2));
         };
         e.SetRowAttrib(2, 9);
       },
       1},
      {"cell state handler keeps the mark",
       [](TNTabEd& e, int& heard) {
         e.OnCellStateChanged = [&](TObject*) {
           if (++heard < 20) e.SetElemMarkedA(1, 1, true);
         };
         e.SetElemMarkedA(1, 1, true);
       },
       1},
      {"layout handler writes decimals, width and colour back",
       [](TNTabEd& e, int& heard) {
         e.OnLayoutChanged = [&](TObject*) {
           if (++heard < 20) {
             e.SetDecPlaces(1, e.DecPlaces(1));
             e.SetNumWidth(e.NumWidth());
             e.SetColorNormal(e.ColorNormal());
             e.SetColWidths(1, e.GetColWidths(1));
           }
         };
         e.SetDecPlaces(1, 5);
       },
       1},
      {"OnChange writes a total",
       [](TNTabEd& e, int& heard) {
         e.OnChange = [&](TObject*) {
           if (++heard < 20) {
             e.SetElem(3, 1, e.Elem(1, 1) + e.Elem(2, 1));
             e.SetComment(e.Comment());
           }
         };
         e.SetElem(1, 1, 5);
       },
       2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TNTabEd* e = Add();
    int heard = 0;
    c.Run(*e, heard);
    EXPECT_EQ(heard, c.Expected);
    delete e;
  }
}

// A typed cell stored while a handler of the change throws: the value and its state are
// stored all the same, the cell is drawn again showing the new value, and the exception
// reaches the caller once.  The handlers of the table's values, of its cell states and of
// the editor, each throwing; the cell empty before, or holding the typed value already
// but shown empty.
TEST_F(TabEdLifetimes, AChangeIsShownWhenItsHandlerThrows) {
  struct TCase {
    const char* Name;
    bool HeldAlready;
    std::function<void(TNTabEd&, const std::function<void()>&)> Arm;
  };
  const TCase cases[] = {
      {"table OnChange", false,
       [](TNTabEd& e, const std::function<void()>& f) { e.Data->OnChange = [f](TObject*) { f(); }; }},
      {"values watcher", false,
       [](TNTabEd& e, const std::function<void()>& f) { e.Data->ChangeWatchers.Watch(&e, [f](TObject*) { f(); }); }},
      {"editor OnChange", false,
       [](TNTabEd& e, const std::function<void()>& f) { e.OnChange = [f](TObject*) { f(); }; }},
      {"table OnChangeCellState", false,
       [](TNTabEd& e, const std::function<void()>& f) { e.Data->OnChangeCellState = [f](TObject*) { f(); }; }},
      {"table OnChangeCellState, value held", true,
       [](TNTabEd& e, const std::function<void()>& f) { e.Data->OnChangeCellState = [f](TObject*) { f(); }; }},
      {"editor OnSetEditText", false,
       [](TNTabEd& e, const std::function<void()>& f) {
         e.OnSetEditText = [f](TObject*, int32_t, int32_t, const std::string&) { f(); };
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TNTabEd* e = new TOpenEd(form);
    e->SetParent(form);
    e->SetBounds(10, 10, 520, 300);
    e->Redimension(3, 4);
    e->Data->SetElem(2, 3, c.HeldAlready ? 42 : 0);
    e->Data->SetCellState(2, 3, csEmpty);
    // The texts the cell is drawn with from here on.
    std::vector<std::string> drawn;
    e->OnBeforeRenderCell = [&](TObject*, int32_t col, int32_t row, std::string& text, TColor&, TColor&, TFontStyles&) {
      if (col == 2 && row == 3) drawn.push_back(text);
    };
    e->Repaint();
    QApplication::processEvents();
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back(), "");
    drawn.clear();
    bool refuse = true;
    c.Arm(*e, [&refuse] {
      if (refuse) throw std::runtime_error("refused");
    });
    int exceptions = 0;
    try {
      static_cast<TOpenEd*>(e)->SetEditText(2 + e->ColOffset(), 3 + e->RowOffset(), "42");
    } catch (const std::runtime_error&) {
      ++exceptions;
    }
    refuse = false;
    EXPECT_EQ(exceptions, 1);
    EXPECT_EQ(e->Data->GetElem(2, 3), 42);
    EXPECT_EQ(e->Data->GetCellState(2, 3), 0);
    QApplication::processEvents();
    ASSERT_FALSE(drawn.empty()) << "the cell was not drawn again";
    EXPECT_NE(drawn.back().find("42"), std::string::npos) << drawn.back();
    e->Data->ChangeWatchers.Unwatch(e);
    delete e;
  }
}
