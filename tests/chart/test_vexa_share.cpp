// Charts that show one item list: joining an owner, the refusals (read from the modal
// hook), changes seen by every sharing chart, leaving, the owner going away and copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chart/QYR_vexa.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"

using namespace qyr;

namespace {

struct Share : ::testing::Test {
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 800, 600);
    for (int i = 0; i < 6; ++i) {
      auto* c = new TVexa(form);
      c->SetName(std::string("Chart") + char('A' + i));
      c->SetParent(form);
      c->SetBounds(10 + 130 * i, 10, 180, 140);
      charts.push_back(c);
    }
    form->Show();
    previous = SetModalHook([this](TModalRequest& r) {
      messages.push_back(r.Text);
      EXPECT_EQ(r.Kind, TModalKind::mkMessage);
      EXPECT_EQ(r.DlgType, TMsgDlgType::mtInformation);
      EXPECT_EQ(r.Buttons, TMsgDlgButtons{TMsgDlgBtn::mbOK});
      return mrOk;
    });
  }
  void TearDown() override {
    delete form;
    SetModalHook(previous);
  }
  TVexa* C(char name) const { return charts[static_cast<size_t>(name - 'A')]; }
  TForm* form = nullptr;
  std::vector<TVexa*> charts;
  std::vector<std::string> messages;
  TModalHook previous;
};

}  // namespace

TEST_F(Share, OneLevelOfUsersAndTheRefusals) {
  TVexa *a = C('A'), *b = C('B'), *c = C('C'), *d = C('D'), *e = C('E'), *f = C('F');
  b->SetUseDataOf(a);
  c->SetUseDataOf(b);  // b is no owner: c uses a
  EXPECT_EQ(b->UseDataOf(), a);
  EXPECT_EQ(c->UseDataOf(), a);
  EXPECT_EQ(a->NumDataUsers(), 2);
  EXPECT_EQ(b->NumDataUsers(), 0);
  d->SetUseDataOf(a);
  e->SetUseDataOf(c);
  EXPECT_EQ(a->NumDataUsers(), 4);
  EXPECT_TRUE(messages.empty());
  struct Refusal {
    TVexa* who;
    TVexa* what;
    const char* msg;
  } refusals[] = {
      {f, a, "Vexa: Max. number of data shares exceeded"},
      {f, b, "Vexa: Max. number of data shares exceeded"},
      {f, f, "Vexa: Cannot share data with myself"},
      {a, f, "Vexa: Cannot use foreign data. Other Vexas are using my own data."},
  };
  for (const Refusal& r : refusals) {
    messages.clear();
    r.who->SetUseDataOf(r.what);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], r.msg);
  }
  EXPECT_EQ(f->UseDataOf(), nullptr);
  EXPECT_EQ(a->UseDataOf(), nullptr);
  EXPECT_EQ(a->NumDataUsers(), 4);
  // Joining the owner one already uses changes nothing.
  messages.clear();
  e->SetUseDataOf(a);
  e->SetUseDataOf(b);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(a->NumDataUsers(), 4);
  // Leaving makes room for another chart.
  b->SetUseDataOf(nullptr);
  EXPECT_EQ(a->NumDataUsers(), 3);
  EXPECT_EQ(a->DataUser(0), c);
  EXPECT_EQ(a->DataUser(2), e);
  EXPECT_EQ(a->DataUser(3), nullptr);
  f->SetUseDataOf(a);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(f->UseDataOf(), a);
}

TEST_F(Share, ChangesThroughAnyChartAreSeenByAll) {
  TVexa *a = C('A'), *b = C('B'), *c = C('C');
  a->AddMark(1, 1, 1);
  b->SetUseDataOf(a);
  c->SetUseDataOf(a);
  EXPECT_EQ(b->NumItems(), 1);
  // Appending past the capacity through a user: the owner's list grows, nobody writes
  // past an array another chart re-allocated.
  b->SetAllocSize(2);
  for (int i = 0; i < 5000; ++i) b->AddLineTo(i, i);
  c->AddMark(7, 7, 2);
  for (TVexa* v : {a, b, c}) {
    EXPECT_EQ(v->NumItems(), 5002);
    EXPECT_EQ(v->KindCount(3), 5000);
    EXPECT_EQ(v->KindCount(1), 2);
    EXPECT_EQ(v->Capacity(), a->Capacity());
    TChartItem it;
    v->GetItem(5001, it);
    EXPECT_EQ(it.X, 7);
  }
  a->RemoveLastItem();
  EXPECT_EQ(c->NumItems(), 5001);
  TChartItem it;
  a->GetItem(0, it);
  it.X = 42;
  c->SetItem(0, it);
  b->GetItem(0, it);
  EXPECT_EQ(it.X, 42);
  // Leaving keeps a copy of what was shown and stops following.
  b->SetUseDataOf(nullptr);
  EXPECT_EQ(b->NumItems(), 5001);
  a->ClearItems();
  EXPECT_EQ(c->NumItems(), 0);
  EXPECT_EQ(c->Capacity(), 0);
  EXPECT_EQ(b->NumItems(), 5001);
  b->AddMark(0, 0, 1);
  EXPECT_EQ(a->NumItems(), 0);
  EXPECT_EQ(b->NumItems(), 5002);
}

TEST_F(Share, OwnerGoingAwayLeavesEachUserItsItems) {
  TVexa *a = C('A'), *b = C('B'), *c = C('C');
  for (int i = 0; i < 100; ++i) a->AddMark(i, i, 1);
  b->SetUseDataOf(a);
  c->SetUseDataOf(a);
  delete a;
  charts[0] = nullptr;
  EXPECT_TRUE(messages.empty());
  for (TVexa* v : {b, c}) {
    EXPECT_EQ(v->UseDataOf(), nullptr);
    EXPECT_EQ(v->NumItems(), 100);
    EXPECT_EQ(v->KindCount(1), 100);
    v->AddMark(1, 2, 3);
    v->Redraw();
  }
  // Each has its own copy now.
  EXPECT_EQ(b->NumItems(), 101);
  b->RemoveLastItem();
  b->RemoveLastItem();
  EXPECT_EQ(c->NumItems(), 101);
  // A user going away leaves its owner's list.
  c->SetUseDataOf(b);
  EXPECT_EQ(b->NumDataUsers(), 1);
  delete c;
  charts[2] = nullptr;
  EXPECT_EQ(b->NumDataUsers(), 0);
  b->AddMark(0, 0, 1);
  EXPECT_EQ(b->NumItems(), 100);
}

TEST_F(Share, RedrawRepaintsTheSharingCharts) {
  TVexa *a = C('A'), *b = C('B'), *c = C('C'), *d = C('D');
  b->SetUseDataOf(a);
  c->SetUseDataOf(a);
  std::vector<TObject*> painted;
  for (TVexa* v : {a, b, c, d}) v->OnScalesRendered = [&](TObject* s, TCanvas*, int32_t, int32_t) { painted.push_back(s); };
  b->SetDataColor(clRed);
  b->AddLine(0.1, 0.5, 0.9, 0.5);
  EXPECT_TRUE(painted.empty());  // item operations never paint
  b->Redraw();
  auto count = [&](TObject* o) { return std::count(painted.begin(), painted.end(), o); };
  EXPECT_EQ(count(a), 1);
  EXPECT_EQ(count(c), 1);
  EXPECT_EQ(count(d), 0);
  int32_t px, py;
  a->WorldToPixel(1, 0.5, 0.5, px, py);
  EXPECT_EQ(a->ChartBitmap()->Canvas()->Pixels(px - a->MarginLeft(), py - a->MarginTop()), clRed);
  c->SetAutoRedraw(false);
  painted.clear();
  a->Redraw();
  EXPECT_EQ(count(b), 1);
  EXPECT_EQ(count(c), 0);
}

TEST_F(Share, AssignCopiesItemsAndJoinsTheSourcesOwner) {
  TVexa *a = C('A'), *b = C('B'), *c = C('C'), *d = C('D');
  for (int i = 0; i < 10; ++i) a->AddMark(i, i, 1);
  b->SetUseDataOf(a);
  // A copy of a user joins the same owner.
  c->Assign(b);
  EXPECT_EQ(c->UseDataOf(), a);
  EXPECT_EQ(a->NumDataUsers(), 2);
  a->AddMark(0, 0, 1);
  EXPECT_EQ(c->NumItems(), 11);
  // A copy of an owner gets the items as its own list; the users stay with the source.
  d->Assign(a);
  EXPECT_EQ(d->UseDataOf(), nullptr);
  EXPECT_EQ(d->NumDataUsers(), 0);
  EXPECT_EQ(d->NumItems(), 11);
  d->AddMark(0, 0, 1);
  EXPECT_EQ(a->NumItems(), 11);
  // A user that takes a copy of a chart without an owner leaves its owner.
  c->Assign(d);
  EXPECT_EQ(c->UseDataOf(), nullptr);
  EXPECT_EQ(a->NumDataUsers(), 1);
  EXPECT_EQ(c->NumItems(), 12);
  // An owner with users that copies a user of another chart is refused, and keeps its list
  // shared with its own users.
  TVexa* e = C('E');
  e->SetUseDataOf(d);
  messages.clear();
  d->Assign(b);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Vexa: Cannot use foreign data. Other Vexas are using my own data.");
  EXPECT_EQ(e->NumItems(), 11);
  EXPECT_EQ(d->UseDataOf(), nullptr);
}
