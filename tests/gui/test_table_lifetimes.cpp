// Controls freed by the handlers of their own change events, and the table editor's watch
// of its table: the program's table events are its own before, during and after the editor
// shows the table.  The frees are checked by the sanitizer build, which reports any read of
// a freed control.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "gui/QYR_ntabed.h"
#include "gui/QYR_replist.h"
#include "math/QYR_matrix.h"
#include "platform/Forms.h"

using namespace qyr;

namespace {

struct TableLifetimes : testing::Test {
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(50, 50, 500, 400);
    form->Show();
  }
  void TearDown() override { delete form; }
  template <class T>
  T* Add() {
    auto* c = new T(form);
    c->SetParent(form);
    c->SetBounds(10, 10, 300, 200);
    return c;
  }
  TForm* form = nullptr;
};

}  // namespace

// OnChange frees the control; the change that raised it then returns without touching it.
TEST_F(TableLifetimes, AControlMayBeFreedByItsOwnChangeHandler) {
  struct TCase {
    const char* Name;
    std::function<void(TableLifetimes&, TComponent*& Freed, bool& Heard)> Run;
  };
  const TCase cases[] = {
      {"report list view, cell set",
       [](TableLifetimes& f, TComponent*& freed, bool& heard) {
         auto* v = f.Add<TReportListView>();
         v->SetNrOfColumns(2);
         v->SetNrOfRows(3);
         freed = v;
         v->OnChange = [&freed, &heard](TObject*) {
           heard = true;
           delete freed;
           freed = nullptr;
         };
         v->SetElem(1, 1, "x");
       }},
      {"table editor with its own table",
       [](TableLifetimes& f, TComponent*& freed, bool& heard) {
         auto* e = f.Add<TNTabEd>();
         freed = e;
         e->OnChange = [&freed, &heard](TObject*) {
           heard = true;
           delete freed;
           freed = nullptr;
         };
         e->Data->SetElem(1, 1, 5);
       }},
      {"table editor with an attached table",
       [](TableLifetimes& f, TComponent*& freed, bool& heard) {
         static TDataTable* table = nullptr;
         delete table;
         table = new TDataTable(nullptr);
         table->Resize(3, 3);
         auto* e = f.Add<TNTabEd>();
         e->AssignAnotherDataMatrix(table);
         freed = e;
         e->OnChange = [&freed, &heard](TObject*) {
           heard = true;
           delete freed;
           freed = nullptr;
         };
         table->NumericData->SetVal(1, 1, 5);
         EXPECT_EQ(table->GetElem(1, 1), 5);
         // The table goes on without the editor.
         table->SetElem(2, 2, 7);
         delete table;
         table = nullptr;
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TComponent* freed = nullptr;
    bool heard = false;
    c.Run(*this, freed, heard);
    EXPECT_TRUE(heard);
    EXPECT_EQ(freed, nullptr);
  }
}

// A report list view whose OnChange copies another view replaces the store that is telling
// it of the change.
TEST_F(TableLifetimes, ReportListViewAssignedInItsChangeHandler) {
  auto* v = Add<TReportListView>();
  auto* source = Add<TReportListView>();
  v->SetNrOfColumns(2);
  v->SetNrOfRows(3);
  source->SetNrOfColumns(3);
  source->SetNrOfRows(4);
  source->SetElem(3, 4, "from the source");
  int heard = 0;
  v->OnChange = [&](TObject*) {
    if (++heard == 1) v->Assign(source);
  };
  v->SetElem(1, 1, "x");
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(v->GetElem(3, 4), "from the source");
  // The handler was replaced by the source's (none) while it ran; the new store is
  // watched: a change of it reaches the view's next handler.
  EXPECT_FALSE(v->OnChange);
  int later = 0;
  v->OnChange = [&](TObject*) { ++later; };
  v->SetElem(1, 1, "y");
  EXPECT_EQ(later, 1);
}

// The program's table events are heard whether it set them before or after attaching the
// table to an editor, while the editor shows it and after the editor is gone; the editor
// follows every change meanwhile.
TEST_F(TableLifetimes, TheTablesEventsStayTheProgramsAroundAnEditor) {
  enum TWhen { kBeforeAttaching, kAfterAttaching };
  for (TWhen when : {kBeforeAttaching, kAfterAttaching}) {
    SCOPED_TRACE(when == kBeforeAttaching ? "set before attaching" : "set after attaching");
    TDataTable table(nullptr);
    table.Resize(2, 2);
    int change = 0, setup = 0, resize = 0;
    auto assign = [&] {
      table.OnChange = [&](TObject*) { ++change; };
      table.OnChangeSetup = [&](TObject*) { ++setup; };
      table.OnResize = [&](TObject*, int32_t, int32_t, int32_t, int32_t) { ++resize; };
    };
    if (when == kBeforeAttaching) assign();
    auto* editor = Add<TNTabEd>();
    int editorChange = 0;
    editor->OnChange = [&](TObject*) { ++editorChange; };
    editor->AssignAnotherDataMatrix(&table);
    if (when == kAfterAttaching) assign();
    change = setup = resize = 0;

    table.SetElem(1, 1, 4);
    EXPECT_EQ(change, 1);
    EXPECT_EQ(editorChange, 1);
    table.Resize(5, 3);
    EXPECT_EQ(resize, 1);
    EXPECT_EQ(editor->ColCount(), 5 + 2);  // the editor fitted its grid
    table.SetComment("c");
    EXPECT_EQ(setup, 1);

    delete editor;
    change = setup = resize = 0;
    table.SetElem(1, 1, 6);
    table.SetComment("d");
    table.Resize(2, 2);
    EXPECT_EQ(change, 1);
    EXPECT_EQ(setup, 1);
    EXPECT_EQ(resize, 1);
  }
}

// A table operation that throws leaves the editor painting again.
TEST_F(TableLifetimes, AThrowingTableOperationLeavesTheEditorPainting) {
  auto* editor = Add<TNTabEd>();
  editor->SetNrCols(3);
  editor->SetNrRows(3);
  const std::function<void()> operations[] = {
      [editor] { editor->InsertRow(2); },
      [editor] { editor->InsertColumn(2); },
      [editor] { editor->RemoveRow(2); },
      [editor] { editor->RemoveColumn(2); },
      [editor] { editor->MirrorColumns(); },
      [editor] { editor->Clear(); },
      [editor] {
        editor->Data->SetAllCellStates(csMarkA);
        editor->FillMarkedCells(1, csMarkA);
      },
  };
  editor->Data->OnChangeSetup = [](TObject*) { throw std::runtime_error("refused"); };
  editor->Data->OnChangeNames = [](TObject*) { throw std::runtime_error("refused"); };
  editor->Data->OnChange = [](TObject*) { throw std::runtime_error("refused"); };
  for (std::size_t i = 0; i < std::size(operations); ++i) {
    SCOPED_TRACE(i);
    EXPECT_THROW(operations[i](), std::runtime_error);
    EXPECT_FALSE(editor->SuppressPaint());
  }
}
