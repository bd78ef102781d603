// The data table's operations against handlers that free the table or throw, at every
// call out an operation makes: the table's events, its watchers, and its matrix's events.
// - Freed at the k-th call out, the operation stops there: nothing is heard after it (and
//   the sanitizer build reports any touch of the freed table).
// - Throwing at the k-th call out, the operation goes on as if nothing had happened:
//   everyone hears the same as without the throw, the table ends the same and whole, and
//   the exception reaches the caller once.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "math/QYR_datatable.h"
#include "math/QYR_kohonen.h"
#include "math/QYR_matrix.h"
#include "math/QYR_statis.h"
#include "math/QYR_vector.h"
#include "platform/Classes.h"
#include "platform/SysUtils.h"
#include "test_datatable_util.h"

using namespace qyr;

namespace table_lifetimes {

constexpr const char* kNoticeNames[] = {"setup notice",       "names notice", "cell state notice", "attrib notice",
                                        "resize notice",      "exchange notice", "percent notice"};

// Hears every call out of a table and of its matrix, in order, and at the call out
// numbered FreeAt frees the table, at ThrowAt throws.
struct TCallOuts {
  std::vector<std::string> Heard;
  int FreeAt = 0, ThrowAt = 0;
  TDataTable* Table = nullptr;

  void Hear(const char* What) {
    Heard.emplace_back(What);
    const int n = static_cast<int>(Heard.size());
    if (n == FreeAt) {
      delete Table;
      Table = nullptr;
    } else if (n == ThrowAt) {
      throw std::runtime_error("refused");
    }
  }
  void HookMatrix(TMatrix& m) {
    m.OnChange = [this](TObject*) { Hear("matrix OnChange"); };
    m.ChangeWatchers.Watch(this, [this](TObject*) { Hear("matrix watcher"); });
  }
  void Hook(TDataTable& t) {
    Table = &t;
    t.OnChange = [this](TObject*) { Hear("OnChange"); };
    t.OnChangeSetup = [this](TObject*) { Hear("OnChangeSetup"); };
    t.OnChangeNames = [this](TObject*) { Hear("OnChangeNames"); };
    t.OnChangeCellState = [this](TObject*) { Hear("OnChangeCellState"); };
    t.OnChangeAttrib = [this](TObject*) { Hear("OnChangeAttrib"); };
    t.OnResize = [this](TObject*, int32_t, int32_t, int32_t, int32_t) { Hear("OnResize"); };
    t.OnSortExchange = [this](TObject*, uint8_t, int32_t, int32_t, int32_t, int32_t) { Hear("OnSortExchange"); };
    t.OnPercentDone = [this](TObject*, int32_t) { Hear("OnPercentDone"); };
    t.ChangeWatchers.Watch(this, [this](TObject*) { Hear("values watcher"); });
    t.NoticeWatchers.Watch(this, [this](TObject*, const TDataTableNotice& n) {
      Hear(kNoticeNames[static_cast<int>(n.Kind)]);
    });
    HookMatrix(*t.NumericData);
  }
};

int CountOf(const std::vector<std::string>& Heard, const std::string& What) {
  int n = 0;
  for (const auto& h : Heard) n += h == What;
  return n;
}

// Size, names, attributes, types, states, values and comment in one text.
std::string Summary(const TDataTable& t) {
  return std::to_string(t.NrOfColumns()) + "x" + std::to_string(t.NrOfRows()) + " " + t.CRCofNamesAndAttributes() +
         " " + t.CRCofCellStates() + " " + t.NumericData->CRCofData() + " " + t.Comment();
}

// The table is whole: its sizes agree with its matrix, and the statistics, which read
// every cell state, run over all of it.
void ExpectWhole(const TDataTable& t) {
  ASSERT_EQ(t.NumericData->NrOfColumns(), t.NrOfColumns());
  ASSERT_EQ(t.NumericData->NrOfRows(), t.NrOfRows());
  double q1, q2, q3, mean, var;
  int32_t n;
  t.QuartilesOfNumCells(0, 0, 0, 0, q1, q2, q3, n);
  t.MeanVarOfNumCells(0, 0, 0, 0, mean, var);
  EXPECT_GE(t.CountNumCells(0, 0, 0, 0), 0);
}

// 3 x 4 with names, attributes, a nominal column, marks and an empty cell.
TDataTable* NewTable() {
  auto* t = new TDataTable(nullptr);
  t->Resize(3, 4);
  for (int c = 1; c <= 3; ++c) {
    t->SetColName(c, std::string(1, static_cast<char>('z' - c)));
    t->SetColAttrib(c, 4 - c);
    for (int r = 1; r <= 4; ++r) t->SetElem(c, r, (c * 7 + r * 5) % 11);
  }
  for (int r = 1; r <= 4; ++r) {
    t->SetRowName(r, std::string(1, static_cast<char>('p' + (r * 3) % 4)));
    t->SetRowAttrib(r, (r * 3) % 4);
  }
  t->SetMScaleType(3, TMScaleType::stNominal);
  t->SetNominalID(3, 1, "one");
  t->SetCellState(1, 2, csMarkA);
  t->SetCellState(2, 3, csMarkA | csMarkB);
  t->SetCellState(3, 4, csEmpty);
  t->SetComment("fixture");
  return t;
}

// The files the readers read: written once from another table.
struct TFiles {
  std::string Csv, Asc, Xml;
  TFiles() {
    std::unique_ptr<TDataTable> src(NewTable());
    src->Resize(4, 2);
    src->SetElem(4, 2, 9.5);
    Csv = dttest::TempFile("lifetimes.csv");
    src->ExportAsCSV(Csv, 0, TCSVDelimiters::csvSemicolon, true, true);
    Asc = dttest::TempFile("lifetimes.asc");
    src->ExportAsASC(Asc, 0);
    TStringStream xml;
    src->WriteToXMLStream(&xml, true, 0, "t");
    Xml = xml.DataString();
  }
};
const TFiles& Files() {
  static const TFiles f;
  return f;
}

struct TTableOp {
  const char* Name;
  std::function<void(TDataTable&)> Run;
  // The operation tells of new values: the values watcher and OnChange hear it.
  bool Values;
};

// The matrix AssignAnotherDataMatrix attaches (5 x 11); it outlives every table.
TMatrix& Attached() {
  static TMatrix* m = [] {
    auto* a = new TMatrix(nullptr);
    a->Resize(5, 11);
    a->SetVal(5, 11, 4.0);
    return a;
  }();
  return *m;
}

const std::vector<TTableOp>& Operations() {
  static const std::vector<TTableOp> ops = {
      {"Resize", [](TDataTable& t) { t.Resize(5, 6); }, false},
      {"InsertRow", [](TDataTable& t) { t.InsertRow(2); }, false},
      {"RemoveRow", [](TDataTable& t) { t.RemoveRow(2); }, false},
      {"InsertColumn", [](TDataTable& t) { t.InsertColumn(2); }, false},
      {"RemoveColumn", [](TDataTable& t) { t.RemoveColumn(1); }, false},
      {"ExchangeRows", [](TDataTable& t) { t.ExchangeRows(1, 3); }, true},
      {"ExchangeColumns", [](TDataTable& t) { t.ExchangeColumns(1, 3); }, true},
      {"MirrorRows", [](TDataTable& t) { t.MirrorRows(); }, true},
      {"MirrorColumns", [](TDataTable& t) { t.MirrorColumns(); }, true},
      {"SortCols with headers", [](TDataTable& t) { t.SortCols(1, true, 0, 0, 0, 0, true); }, true},
      {"SortRows with headers", [](TDataTable& t) { t.SortRows(1, true, 0, 0, 0, 0, true); }, true},
      {"SortRows", [](TDataTable& t) { t.SortRows(2, false, 0, 0, 0, 0, false); }, true},
      {"SortRowNames", [](TDataTable& t) { t.SortRowNames(true, 0, 0, 0, 0); }, true},
      {"SortColAttributes", [](TDataTable& t) { t.SortColAttributes(true, 0, 0, 0, 0); }, true},
      {"the matrix's SortRows", [](TDataTable& t) { t.NumericData->SortRows(1, true, 0, 0, 0, 0); }, true},
      {"Clear", [](TDataTable& t) { t.Clear(); }, true},
      {"CopyContentsFrom",
       [](TDataTable& t) {
         std::unique_ptr<TDataTable> src(NewTable());
         src->Resize(2, 7);
         src->SetElem(2, 7, 3.0);
         t.CopyContentsFrom(src.get());
       },
       true},
      {"AssignAnotherDataMatrix", [](TDataTable& t) { t.AssignAnotherDataMatrix(&Attached()); }, true},
      {"ImportFromCSV", [](TDataTable& t) { t.ImportFromCSV(Files().Csv, TCSVDelimiters::csvUnknown, true, true); },
       true},
      {"ImportASC", [](TDataTable& t) { t.ImportASC(Files().Asc); }, true},
      {"ReadFromASC with names", [](TDataTable& t) { t.ReadFromASC(Files().Asc, 2, 2, true); }, true},
      {"ReadFromXMLString",
       [](TDataTable& t) {
         int32_t at = 1;
         t.ReadFromXMLString(Files().Xml, at, "t");
       },
       true},
      {"Serialize", [](TDataTable& t) { t.Serialize(true, true); }, true},
      {"FillMarkedCells", [](TDataTable& t) { t.FillMarkedCells(-1.0, csMarkA); }, true},
      {"StandardizeNumCellColumns", [](TDataTable& t) { t.StandardizeNumCellColumns(nullptr, nullptr); }, true},
      {"SetIsEmpty", [](TDataTable& t) { t.SetIsEmpty(1, 1, true); }, true},
      {"CopyFrom", [](TDataTable& t) { t.CopyFrom(&t, 1, 1, 2, 2, 2, 3); }, true},
  };
  return ops;
}

// One run of an operation on a new table; the table is freed afterwards when it lives.
struct TRun {
  std::vector<std::string> Heard;
  std::string Summary;
  bool Freed = false;
  int Exceptions = 0;
};
TRun RunOperation(const TTableOp& Op, int FreeAt, int ThrowAt) {
  TCallOuts calls;
  calls.FreeAt = FreeAt;
  calls.ThrowAt = ThrowAt;
  TDataTable* t = NewTable();
  calls.Hook(*t);
  TRun r;
  try {
    Op.Run(*t);
  } catch (const std::runtime_error&) {
    ++r.Exceptions;
  }
  r.Heard = calls.Heard;
  r.Freed = calls.Table == nullptr;
  if (!r.Freed) {
    ExpectWhole(*t);
    r.Summary = Summary(*t);
    delete t;
  }
  // The attached matrix lives on, heard by nobody of the freed table and muted by none.
  EXPECT_FALSE(Attached().ChangesMuted());
  Attached().ChangeWatchers.Unwatch(&calls);
  Attached().OnChange = nullptr;
  return r;
}

}  // namespace table_lifetimes

using namespace table_lifetimes;

// Every call out of every operation, in turn, frees the table: the operation stops there.
TEST(TableLifetimes, AnOperationStopsWhereAHandlerFreesTheTable) {
  for (const TTableOp& op : Operations()) {
    SCOPED_TRACE(op.Name);
    const TRun dry = RunOperation(op, 0, 0);
    ASSERT_FALSE(dry.Heard.empty());
    for (int k = 1; k <= static_cast<int>(dry.Heard.size()); ++k) {
      SCOPED_TRACE("freed by call out " + std::to_string(k) + ": " + dry.Heard[k - 1]);
      const TRun run = RunOperation(op, k, 0);
      EXPECT_TRUE(run.Freed);
      EXPECT_EQ(run.Exceptions, 0);
      EXPECT_EQ(run.Heard, std::vector<std::string>(dry.Heard.begin(), dry.Heard.begin() + k));
    }
  }
}

// Every call out of every operation, in turn, throws: the operation completes, everyone
// hears what they hear without the throw, and the exception reaches the caller once.
TEST(TableLifetimes, AThrowingHandlerLeavesTheTableWholeAndEveryoneTold) {
  for (const TTableOp& op : Operations()) {
    SCOPED_TRACE(op.Name);
    const TRun dry = RunOperation(op, 0, 0);
    // Told once: one resize at most, and the new values when there are some.
    EXPECT_LE(CountOf(dry.Heard, "resize notice"), 1);
    EXPECT_LE(CountOf(dry.Heard, "OnResize"), 1);
    if (op.Values) {
      EXPECT_GE(CountOf(dry.Heard, "values watcher"), 1);
      EXPECT_GE(CountOf(dry.Heard, "OnChange"), 1);
    }
    for (int k = 1; k <= static_cast<int>(dry.Heard.size()); ++k) {
      SCOPED_TRACE("thrown by call out " + std::to_string(k) + ": " + dry.Heard[k - 1]);
      const TRun run = RunOperation(op, 0, k);
      EXPECT_EQ(run.Exceptions, 1);
      EXPECT_EQ(run.Heard, dry.Heard);
      EXPECT_EQ(run.Summary, dry.Summary);
    }
  }
}

// A setter given the value held tells no one, so a handler may write back what it reads:
// each handler below writes once more, and the second write must end the round.
TEST(TableLifetimes, SettersGivenTheHeldValueTellNoOne) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct TCase {
    const char* Name;
    // Hooks a handler that counts in Heard and writes back, then makes the first change.
    std::function<void(TDataTable& T, int& Heard)> Run;
  };
  const TCase cases[] = {
      {"matrix watcher keeps a derived element",
       [](TDataTable& t, int& heard) {
         TMatrix& m = *t.NumericData;
         m.ChangeWatchers.Watch(&heard, [&m, &heard](TObject*) {
           if (++heard < 20) m.SetVal(2, 2, m.GetVal(1, 1) * 2);
         });
         m.SetVal(1, 1, 4.0);
         m.ChangeWatchers.Unwatch(&heard);
       }},
      {"a NaN written over a NaN",
       [&](TDataTable& t, int& heard) {
         TMatrix& m = *t.NumericData;
         m.SetVal(1, 1, kNaN);
         m.OnChange = [&m, &heard, kNaN](TObject*) {
           if (++heard < 20) m.SetVal(1, 1, -kNaN);
         };
         m.SetVal(1, 1, kNaN);
         m.SetVal(2, 1, kNaN);
       }},
      {"table OnChange writes a total",
       [](TDataTable& t, int& heard) {
         t.OnChange = [&t, &heard](TObject*) {
           if (++heard < 20) t.SetElem(3, 1, t.GetElem(1, 1) + t.GetElem(2, 1));
         };
         t.SetElem(1, 1, 5.0);
       }},
      {"names watcher normalises names",
       [](TDataTable& t, int& heard) {
         t.NoticeWatchers.Watch(&heard, [&t, &heard](TObject*, const TDataTableNotice& n) {
           if (n.Kind == TDataTableNoticeKind::dtnNames && ++heard < 20) t.SetColName(1, UpperCase(t.GetColName(1)));
         });
         t.SetColName(1, "mixed Case");
         t.NoticeWatchers.Unwatch(&heard);
       }},
      {"attribute, scale and comment written back",
       [](TDataTable& t, int& heard) {
         t.OnChangeAttrib = [&t, &heard](TObject*) {
           if (++heard < 20) t.SetRowAttrib(1, t.GetRowAttrib(1));
         };
         t.OnChangeSetup = [&t, &heard](TObject*) {
           if (++heard < 20) {
             t.SetMScaleType(1, t.GetMScaleType(1));
             t.SetComment(t.Comment());
           }
         };
         t.SetRowAttrib(1, 7);
         t.SetMScaleType(1, TMScaleType::stRatio);
       }},
  };
  const int expected[] = {2, 1, 2, 2, 2};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].Name);
    TDataTable t(nullptr);
    t.Resize(3, 3);
    int heard = 0;
    cases[i].Run(t, heard);
    EXPECT_EQ(heard, expected[i]);
  }
}

// The table's hook into its matrix is no setting of the matrix: a copy of the matrix does
// not take it, so sorting the copy moves nothing of the table, even once it is gone, and a
// table whose matrix takes another's contents keeps moving its own headers.
TEST(TableLifetimes, AMatrixCopyTakesNoTablesSortHook) {
  auto* a = NewTable();
  const std::string states = a->CRCofCellStates();
  TMatrix copy(nullptr);
  copy.Assign(a->NumericData);
  EXPECT_FALSE(copy.OnSortExchange);
  copy.SortRows(1, false, 0, 0, 0, 0);
  EXPECT_EQ(a->CRCofCellStates(), states);

  std::unique_ptr<TDataTable> b(NewTable());
  for (int r = 1; r <= 4; ++r) b->SetRowName(r, "b" + std::to_string(r));
  b->NumericData->Assign(a->NumericData);
  b->SortRows(1, true, 0, 0, 0, 0, true);
  EXPECT_EQ(a->CRCofCellStates(), states);
  EXPECT_NE(b->GetRowName(1), "b1");  // b's own names went with its rows
  delete a;
  copy.SortRows(1, true, 0, 0, 0, 0);  // no table of a's is told
  b->SortRows(2, false, 0, 0, 0, 0, true);
  ExpectWhole(*b);
}

// The other math objects with events of their own: a handler that frees the object ends
// the routine that raised the event there (the sanitizer build reports any touch of the
// freed object).
TEST(TableLifetimes, MathObjectsFreedByTheirOwnEvents) {
  const std::string file4d = dttest::TempFile("lifetimes4d.bin");
  {
    TMat4D m(nullptr);
    m.Resize(2, 2, 2, 3);
    m.SaveBinary(file4d, 0, 0);
  }
  struct TCase {
    const char* Name;
    // Makes the object, hooks a handler that frees it (through Free, which the handler
    // calls and which clears Freed) and runs the routine.
    std::function<void(bool& Freed)> Run;
  };
  const TCase cases[] = {
      {"matrix sort exchange",
       [](bool& freed) {
         auto* m = new TMatrix(nullptr);
         m->Resize(2, 6);
         for (int r = 1; r <= 6; ++r) m->SetVal(1, r, 7 - r);
         m->OnSortExchange = [m, &freed](TObject*, uint8_t, int32_t, int32_t, int32_t, int32_t) {
           delete m;
           freed = true;
         };
         m->SortRows(1, true, 0, 0, 0, 0);
       }},
      {"matrix distance handler",
       [](bool& freed) {
         auto* m = new TMatrix(nullptr);
         m->Resize(2, 4);
         TMatrix d(nullptr);
         d.Resize(4, 4);
         m->OnCalcDistance = [m, &freed](TObject*, int32_t, int32_t, double&) {
           delete m;
           freed = true;
         };
         EXPECT_EQ(m->CalcDistMat(TDistMode::dmUserDef, &d), -3);
       }},
      {"matrix copied element by element",
       [](bool& freed) {
         TMatrix src(nullptr);
         src.Resize(3, 3);
         src.Fill(2.0);
         auto* m = new TMatrix(nullptr);
         m->Resize(3, 3);
         m->OnChange = [m, &freed](TObject*) {
           delete m;
           freed = true;
         };
         m->Clone(&src);
       }},
      {"integer matrix sort exchange",
       [](bool& freed) {
         auto* m = new TIntMatrix(nullptr);
         m->Resize(2, 6);
         for (int r = 1; r <= 6; ++r) m->SetVal(1, r, 7 - r);
         m->OnSortExchange = [m, &freed](TObject*, uint8_t, int32_t, int32_t, int32_t, int32_t) {
           delete m;
           freed = true;
         };
         m->SortRows(1, true, 0, 0, 0, 0);
       }},
      {"vector sort exchange",
       [](bool& freed) {
         auto* v = new TVector(nullptr);
         v->Resize(6);
         for (int i = 1; i <= 6; ++i) v->SetVal(i, 7 - i);
         v->OnSortExchange = [v, &freed](TObject*, uint8_t, int32_t, int32_t, int32_t, int32_t) {
           delete v;
           freed = true;
         };
         v->SortElems(true, 0, 0);
       }},
      {"4-D matrix progress while transposed",
       [](bool& freed) {
         auto* m = new TMat4D(nullptr);
         m->Resize(3, 2, 2, 2);
         m->OnPercentDone = [m, &freed](TObject*, int32_t) {
           delete m;
           freed = true;
         };
         EXPECT_FALSE(m->Transpose());
       }},
      {"4-D matrix progress of its checksum",
       [](bool& freed) {
         auto* m = new TMat4D(nullptr);
         m->Resize(3, 2, 2, 2);
         m->OnPercentDone = [m, &freed](TObject*, int32_t) {
           delete m;
           freed = true;
         };
         EXPECT_EQ(m->CRCofData(), "");
       }},
      {"4-D matrix element read",
       [&file4d](bool& freed) {
         auto* m = new TMat4D(nullptr);
         m->OnReadElement = [m, &freed](TObject*, int32_t, int32_t, int32_t, int32_t, double) {
           delete m;
           freed = true;
         };
         m->ReadBinary(file4d, 0, 0);
       }},
      {"Kohonen feedback",
       [](bool& freed) {
         auto* k = new TKohonen(nullptr);
         k->OnFeedback = [k, &freed](TObject*, int32_t) {
           delete k;
           freed = true;
         };
         k->Trainit();
       }},
      {"cross validation model request",
       [](bool& freed) {
         TMatrix x(nullptr), y(nullptr);
         x.Resize(1, 6);
         y.Resize(1, 6);
         auto* cv = new TCrossValidator(nullptr);
         cv->SetXMat(&x);
         cv->SetYMat(&y);
         cv->OnModelCreateRequest = [](TObject*, int32_t, const TIntArray&, bool& ok) { ok = true; };
         cv->OnModelApplyRequest = [cv, &freed](TObject*, int32_t, const TDoubleArray&, TDoubleArray&) {
           delete cv;
           freed = true;
         };
         EXPECT_FALSE(cv->Execute());
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    bool freed = false;
    c.Run(freed);
    EXPECT_TRUE(freed);
  }
}

// A sort whose OnSortExchange throws, at every exchange, goes on to the end: the table
// ends sorted as without the handler, its change is told once (as without the handler),
// and the exception reaches the caller once.  Every sort of the table, with and without
// the headers, and the sort of its matrix, which the table follows.
TEST(TableLifetimes, ASortGoesOnPastAThrowingExchangeHandler) {
  const std::vector<std::pair<const char*, std::function<void(TDataTable&)>>> sorts = {
      {"SortCols", [](TDataTable& t) { t.SortCols(2, true, 0, 0, 0, 0, false); }},
      {"SortCols with headers", [](TDataTable& t) { t.SortCols(2, true, 0, 0, 0, 0, true); }},
      {"SortRows", [](TDataTable& t) { t.SortRows(1, false, 0, 0, 0, 0, false); }},
      {"SortRows with headers", [](TDataTable& t) { t.SortRows(1, false, 0, 0, 0, 0, true); }},
      {"SortRows of a block", [](TDataTable& t) { t.SortRows(2, true, 1, 2, 2, 4, true); }},
      {"SortRowNames", [](TDataTable& t) { t.SortRowNames(false, 0, 0, 0, 0); }},
      {"SortRowNames ignoring case", [](TDataTable& t) { t.SortRowNames(true, true, 0, 0, 0, 0); }},
      {"SortColNames", [](TDataTable& t) { t.SortColNames(true, 0, 0, 0, 0); }},
      {"SortColNames ignoring case", [](TDataTable& t) { t.SortColNames(false, true, 0, 0, 0, 0); }},
      {"SortRowAttributes", [](TDataTable& t) { t.SortRowAttributes(true, 0, 0, 0, 0); }},
      {"SortColAttributes", [](TDataTable& t) { t.SortColAttributes(false, 0, 0, 0, 0); }},
      {"the matrix's SortRows", [](TDataTable& t) { t.NumericData->SortRows(2, true, 0, 0, 0, 0); }},
      {"the matrix's SortCols", [](TDataTable& t) { t.NumericData->SortCols(1, false, 0, 0, 0, 0); }},
  };
  // The fixture grown to 5 x 7, every name, attribute and value out of order.
  auto make = [] {
    TDataTable* t = NewTable();
    t->Resize(5, 7);
    for (int c = 1; c <= 5; ++c) {
      t->SetColName(c, std::string(1, static_cast<char>((c * 3) % 5 % 2 ? 'a' + (c * 3) % 5 : 'A' + (c * 3) % 5)));
      t->SetColAttrib(c, (c * 2) % 5);
      for (int r = 1; r <= 7; ++r) t->SetElem(c, r, (c * 7 + r * 5) % 11);
    }
    for (int r = 1; r <= 7; ++r) {
      t->SetRowName(r, std::string(1, static_cast<char>(r % 2 ? 'p' + (r * 3) % 7 : 'P' + (r * 3) % 7)));
      t->SetRowAttrib(r, (r * 5) % 7);
    }
    return t;
  };
  for (const auto& [name, sort] : sorts) {
    SCOPED_TRACE(name);
    // Without the handler: the sorted table and the changes told.
    std::unique_ptr<TDataTable> plain(make());
    int plainChanges = 0, plainExchanges = 0;
    plain->OnChange = [&](TObject*) { ++plainChanges; };
    plain->OnSortExchange = [&](TObject*, uint8_t, int32_t, int32_t, int32_t, int32_t) { ++plainExchanges; };
    sort(*plain);
    ASSERT_GT(plainExchanges, 1);
    EXPECT_EQ(plainChanges, 1);
    // Every exchange throws.
    std::unique_ptr<TDataTable> t(make());
    int changes = 0, exchanges = 0, exceptions = 0;
    t->OnChange = [&](TObject*) { ++changes; };
    t->OnSortExchange = [&](TObject*, uint8_t, int32_t, int32_t, int32_t, int32_t) {
      ++exchanges;
      throw std::runtime_error("refused");
    };
    try {
      sort(*t);
    } catch (const std::runtime_error&) {
      ++exceptions;
    }
    EXPECT_EQ(exceptions, 1);
    EXPECT_EQ(exchanges, plainExchanges);
    EXPECT_EQ(changes, plainChanges);
    ExpectWhole(*t);
    EXPECT_EQ(Summary(*t), Summary(*plain));
  }
}

// The covariances into a result whose handlers free the table at each call out in turn:
// the calculation stops after that change of the result (whose other handler still hears
// it) and says so.
TEST(TableLifetimes, CovariancesStopWhereTheResultsHandlerFreesTheTable) {
  auto run = [](int FreeAt, bool& Done) {
    TCallOuts calls;
    calls.FreeAt = FreeAt;
    calls.Table = NewTable();
    TMatrix result(nullptr);
    result.Resize(2, 2);
    calls.HookMatrix(result);
    Done = calls.Table->CalcCovar(&result, 1, 2, 1, 4, 1);
    if (calls.Table) {
      delete calls.Table;
    } else {
      EXPECT_FALSE(Done);
    }
    return calls.Heard;
  };
  bool done = false;
  const std::vector<std::string> dry = run(0, done);
  ASSERT_TRUE(done);
  ASSERT_FALSE(dry.empty());
  constexpr int kPerChange = 2;  // the result's watcher and its OnChange
  ASSERT_EQ(dry.size() % kPerChange, 0u);
  for (int k = 1; k <= static_cast<int>(dry.size()); ++k) {
    const int heard = (k + kPerChange - 1) / kPerChange * kPerChange;
    EXPECT_EQ(run(k, done), std::vector<std::string>(dry.begin(), dry.begin() + heard)) << "freed by call out " << k;
  }
}
