// The rules the four matrix classes share (TMatrixTemplate): Resize and ResizeAndClear
// answers, the notifications of Fill and Clone, and the XML members, checked on every class
// through one typed test.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <tuple>
#include <string>
#include <vector>

#include "math/QYR_matrix.h"
#include "math/QYR_vector.h"
#include "platform/Classes.h"
#include "tests/support/xml_documents.h"
#include "tests/support/test_files.h"

using namespace qyr;

namespace {

// What the tests need to know of each class: its rank, how it is sized and addressed, and
// whether its SetVal notifies (then Clone notifies once per element).
struct DoubleMat {
  using M = TMatrix;
  static constexpr bool kElementNotifies = true;
  static constexpr bool kRefusesZero = false;
  static std::unique_ptr<M> Make() { return std::make_unique<M>(nullptr); }
  static bool Resize(M& m, int n) { return m.Resize(n, n + 1); }
  static bool ResizeAndClear(M& m, int n) { return m.ResizeAndClear(n, n + 1); }
  static int Count(int n) { return n * (n + 1); }
  static void Set(M& m, int i, double v) { m.SetVal(i % m.NrOfColumns() + 1, i / m.NrOfColumns() + 1, v); }
  static double Get(const M& m, int i) { return m.GetVal(i % m.NrOfColumns() + 1, i / m.NrOfColumns() + 1); }
  static bool SameSize(const M& a, const M& b) {
    return a.NrOfColumns() == b.NrOfColumns() && a.NrOfRows() == b.NrOfRows();
  }
};

struct IntMat {
  using M = TIntMatrix;
  static constexpr bool kElementNotifies = true;
  static constexpr bool kRefusesZero = false;
  static std::unique_ptr<M> Make() { return std::make_unique<M>(nullptr); }
  static bool Resize(M& m, int n) { return m.Resize(n, n + 1); }
  static bool ResizeAndClear(M& m, int n) { return m.ResizeAndClear(n, n + 1); }
  static int Count(int n) { return n * (n + 1); }
  static void Set(M& m, int i, double v) {
    m.SetVal(i % m.NrOfColumns() + 1, i / m.NrOfColumns() + 1, static_cast<int32_t>(v));
  }
  static double Get(const M& m, int i) { return m.GetVal(i % m.NrOfColumns() + 1, i / m.NrOfColumns() + 1); }
  static bool SameSize(const M& a, const M& b) {
    return a.NrOfColumns() == b.NrOfColumns() && a.NrOfRows() == b.NrOfRows();
  }
};

struct Mat3 {
  using M = TMat3D;
  static constexpr bool kElementNotifies = false;
  static constexpr bool kRefusesZero = true;
  static std::unique_ptr<M> Make() { return std::make_unique<M>(nullptr); }
  static bool Resize(M& m, int n) { return m.Resize(n, n + 1, 2); }
  static bool ResizeAndClear(M& m, int n) { return m.ResizeAndClear(n, n + 1, 2); }
  static int Count(int n) { return n * (n + 1) * 2; }
  static void Set(M& m, int i, double v) {
    const int nc = m.NrOfColumns(), nr = m.NrOfRows();
    m.SetVal(i % nc + 1, i / nc % nr + 1, i / (nc * nr) + 1, v);
  }
  static double Get(const M& m, int i) {
    const int nc = m.NrOfColumns(), nr = m.NrOfRows();
    return m.GetVal(i % nc + 1, i / nc % nr + 1, i / (nc * nr) + 1);
  }
  static bool SameSize(const M& a, const M& b) {
    return a.NrOfColumns() == b.NrOfColumns() && a.NrOfRows() == b.NrOfRows() && a.NrOfLayers() == b.NrOfLayers();
  }
};

struct Mat4 {
  using M = TMat4D;
  static constexpr bool kElementNotifies = false;
  static constexpr bool kRefusesZero = true;
  static std::unique_ptr<M> Make() { return std::make_unique<M>(nullptr); }
  static bool Resize(M& m, int n) { return m.Resize(n, n + 1, 1, 2); }
  static bool ResizeAndClear(M& m, int n) { return m.ResizeAndClear(n, n + 1, 1, 2); }
  static int Count(int n) { return n * (n + 1) * 2; }
  static void Set(M& m, int i, double v) {
    const int nc = m.NrOfColumns(), nr = m.NrOfRows();
    m.SetVal(i % nc + 1, i / nc % nr + 1, 1, i / (nc * nr) + 1, v);
  }
  static double Get(const M& m, int i) {
    const int nc = m.NrOfColumns(), nr = m.NrOfRows();
    return m.GetVal(i % nc + 1, i / nc % nr + 1, 1, i / (nc * nr) + 1);
  }
  static bool SameSize(const M& a, const M& b) {
    return a.NrOfColumns() == b.NrOfColumns() && a.NrOfRows() == b.NrOfRows() && a.NrOfLayers() == b.NrOfLayers() &&
           a.NrOfTimeSlots() == b.NrOfTimeSlots();
  }
};

template <class K>
class MatrixCommon : public ::testing::Test {
 protected:
  using M = typename K::M;
  // A matrix of size n holding 1, 2, 3, ... and a counter of its notifications.
  std::unique_ptr<M> Filled(int n) {
    auto m = K::Make();
    K::Resize(*m, n);
    for (int i = 0; i < K::Count(n); ++i) K::Set(*m, i, i + 1);
    return m;
  }
  void Listen(M& m) {
    m.OnChange = [this](TObject*) { ++FNotified; };
  }
  int FNotified = 0;
};

using Kinds = ::testing::Types<DoubleMat, IntMat, Mat3, Mat4>;
TYPED_TEST_SUITE(MatrixCommon, Kinds);

// Resize to the size a matrix has answers true and notifies nothing; a new size answers
// true and notifies once.
TYPED_TEST(MatrixCommon, ResizeAnswersTrueAlsoForTheSameSize) {
  auto m = this->Filled(3);
  this->Listen(*m);
  EXPECT_TRUE(TypeParam::Resize(*m, 3));
  EXPECT_EQ(this->FNotified, 0);
  EXPECT_EQ(TypeParam::Get(*m, 4), 5);
  EXPECT_TRUE(TypeParam::Resize(*m, 4));
  EXPECT_EQ(this->FNotified, 1);
}

// A refused count (below 1 for the 3-D and 4-D arrays) answers false, changes nothing and
// clears nothing; the 2-D matrices take it as an empty dimension.
TYPED_TEST(MatrixCommon, RefusedCountAnswersFalse) {
  auto m = this->Filled(2);
  const int cols = m->NrOfColumns(), rows = m->NrOfRows();
  this->Listen(*m);
  const bool resized = TypeParam::ResizeAndClear(*m, 0);
  if (TypeParam::kRefusesZero) {
    EXPECT_FALSE(resized);
    EXPECT_EQ(m->NrOfColumns(), cols);
    EXPECT_EQ(m->NrOfRows(), rows);
    EXPECT_EQ(TypeParam::Get(*m, 1), 2);
    EXPECT_EQ(this->FNotified, 0);
  } else {
    EXPECT_TRUE(resized);
    EXPECT_EQ(m->NrOfColumns(), 0);
  }
}

// ResizeAndClear clears exactly when Resize answers true, also at the same size.
TYPED_TEST(MatrixCommon, ResizeAndClearClearsAtTheSameSize) {
  auto m = this->Filled(3);
  EXPECT_TRUE(TypeParam::ResizeAndClear(*m, 3));
  for (int i = 0; i < TypeParam::Count(3); ++i) EXPECT_EQ(TypeParam::Get(*m, i), 0) << i;
  TypeParam::Set(*m, 0, 9);
  EXPECT_TRUE(TypeParam::ResizeAndClear(*m, 2));
  EXPECT_EQ(TypeParam::Get(*m, 0), 0);
}

TYPED_TEST(MatrixCommon, FillNotifiesOnce) {
  auto m = this->Filled(2);
  this->Listen(*m);
  m->Fill(7);
  EXPECT_EQ(this->FNotified, 1);
  EXPECT_EQ(TypeParam::Get(*m, TypeParam::Count(2) - 1), 7);
}

// Clone copies size and elements, not the data identifier; it notifies like the class's
// element writes (once per element when SetVal notifies), after the resize, and once at the
// end.  Without a listener the copy is the same.
TYPED_TEST(MatrixCommon, CloneNotifiesAsTheElementWritesAndOnceAtTheEnd) {
  const auto src = this->Filled(3);
  src->SetDataID("source");
  for (const bool listening : {true, false}) {
    auto m = TypeParam::Make();
    this->FNotified = 0;
    if (listening) this->Listen(*m);
    m->Clone(src.get());
    EXPECT_TRUE(TypeParam::SameSize(*m, *src));
    for (int i = 0; i < TypeParam::Count(3); ++i) EXPECT_EQ(TypeParam::Get(*m, i), i + 1) << i;
    EXPECT_EQ(m->DataID(), "");
    const int expected = listening ? 1 + (TypeParam::kElementNotifies ? TypeParam::Count(3) : 0) + 1 : 0;
    EXPECT_EQ(this->FNotified, expected) << "listening " << listening;
  }
}

// A clone into itself and from null: the matrix stays; the first notifies once, the second
// not at all.
TYPED_TEST(MatrixCommon, CloneOfItselfNotifiesOnce) {
  auto m = this->Filled(2);
  this->Listen(*m);
  m->Clone(m.get());
  EXPECT_EQ(this->FNotified, 1);
  m->Clone(nullptr);
  EXPECT_EQ(this->FNotified, 1);
  for (int i = 0; i < TypeParam::Count(2); ++i) EXPECT_EQ(TypeParam::Get(*m, i), i + 1) << i;
}

// The six XML members work alike for every class: a stream round trip, a null stream, and
// an element of another identification not found (the matrix unchanged).
TYPED_TEST(MatrixCommon, XmlStreamRoundTrip) {
  const auto src = this->Filled(2);
  TMemoryStream s;
  src->WriteToXMLStream(&s, true, "one");
  s.SetPosition(0);
  auto m = TypeParam::Make();
  EXPECT_TRUE(m->ReadFromXMLStream(&s, "one"));
  EXPECT_TRUE(TypeParam::SameSize(*m, *src));
  for (int i = 0; i < TypeParam::Count(2); ++i) EXPECT_EQ(TypeParam::Get(*m, i), i + 1) << i;
  EXPECT_EQ(m->DataID(), "one");
  EXPECT_FALSE(m->ReadFromXMLStream(nullptr, "one"));
  s.SetPosition(0);
  auto other = TypeParam::Make();
  EXPECT_FALSE(other->ReadFromXMLStream(&s, "two"));
  EXPECT_EQ(other->NrOfColumns(), 1);
}

// The element of a matrix as its stream writer writes it, with the matrix's identification.
template <class M>
std::string MatrixXml(const M& m) {
  TStringStream s;
  m.WriteToXMLStream(&s, true, "");
  return s.DataString();
}

// The document of Src, damaged in every way of DamagedCopies and with a letter for a
// digit of a count and of a cell, is refused from a stream and from a file by a matrix
// holding other content, which keeps it; the whole document reads.
template <class M>
void ExpectDamagedXmlRefused(const M& Src, const std::function<std::unique_ptr<M>()>& Holder) {
  Src.SaveAsXMLFile(qyrtest::TempPath("whole.xml"), "");
  const std::string doc = ReadWholeFile(qyrtest::TempPath("whole.xml"));
  std::vector<qyrtest::TDamagedDocument> cases = qyrtest::DamagedCopies(doc, "matrix");
  const std::size_t cell = doc.find("<cell>", doc.size() / 2) + 6;
  for (const auto& [what, at, by] : {std::tuple<const char*, std::size_t, const char*>{"a letter in a count",
                                                                                       doc.find("<numrows>") + 9, "x"},
                                     {"a letter in a cell's index", cell, "x"},
                                     {"a letter in a cell's value", doc.find("</cell>", cell) - 1, "x"},
                                     {"a tag in a cell", cell, "<b>"}}) {
    std::string t = doc;
    t.replace(at, 1, by);
    cases.push_back({what, t});
  }
  for (const auto& c : cases)
    for (const bool file : {false, true}) {
      const std::unique_ptr<M> m = Holder();
      const std::string before = MatrixXml(*m);
      int notified = 0;
      m->OnChange = [&](TObject*) { ++notified; };
      bool ok = true;
      if (file) {
        WriteFileAtomically(qyrtest::TempPath("damaged.xml"), c.Text);
        ok = m->LoadFromXMLFile(qyrtest::TempPath("damaged.xml"), "");
      } else {
        TStringStream s(c.Text);
        ok = m->ReadFromXMLStream(&s, "");
      }
      EXPECT_FALSE(ok) << c.What << (file ? ", file" : ", stream");
      EXPECT_EQ(MatrixXml(*m), before) << c.What << (file ? ", file" : ", stream");
      EXPECT_EQ(notified, 0) << c.What;
    }
  const std::unique_ptr<M> m = Holder();
  TStringStream s(doc.substr(0, doc.size() - 2));  // without the line end after the element
  ASSERT_TRUE(m->ReadFromXMLStream(&s, ""));
  EXPECT_EQ(MatrixXml(*m), MatrixXml(Src));
}

TYPED_TEST(MatrixCommon, DamagedXmlLeavesTheMatrixAlone) {
  const auto src = this->Filled(3);
  src->SetDataID("source");
  ExpectDamagedXmlRefused<typename TypeParam::M>(*src, [this] {
    auto m = this->Filled(2);
    m->SetDataID("held");
    return m;
  });
}

TEST(MatrixCommonSparse, DamagedXmlLeavesTheMatrixAlone) {
  const std::unique_ptr<TIntMatrix> src(TIntMatrix::CreateSparse(nullptr, 4));
  for (int32_t i = 1; i <= 6; ++i) src->SetVal(i, 7 - i, 10 * i);
  ExpectDamagedXmlRefused<TIntMatrix>(*src, [] {
    std::unique_ptr<TIntMatrix> m(TIntMatrix::CreateSparse(nullptr, 2));
    m->SetVal(3, 2, -5);
    return m;
  });
}

// The counts of an element may stand after its cells, or between them: Src's element so
// rearranged reads into a matrix holding other content as the element the writer wrote
// does.  Cells beyond counts that follow them, a missing count, or a count changed after
// the matrix was made (at the first cell behind all the counts) are refused, the matrix
// kept.
template <class M>
void ExpectCountsReadAnywhere(const M& Src, const std::function<std::unique_ptr<M>()>& Holder) {
  const std::string doc = MatrixXml(Src);
  const std::size_t bodyAt = doc.find('\n', doc.find("<matrix")) + 1, tailAt = doc.rfind("</matrix>");
  std::vector<std::string> counts, cells;  // the lines of the element, with their line ends
  for (std::size_t p = bodyAt; p < tailAt;) {
    const std::size_t e = doc.find('\n', p) + 1;
    (doc.compare(p, 8, "  <cell>") == 0 ? cells : counts).push_back(doc.substr(p, e - p));
    p = e;
  }
  ASSERT_GE(counts.size(), 2u);
  ASSERT_GE(cells.size(), 2u);
  const auto join = [](std::initializer_list<std::vector<std::string>> parts) {
    std::string t;
    for (const auto& part : parts)
      for (const auto& line : part) t += line;
    return t;
  };
  const std::vector<std::string> firstCell(cells.begin(), cells.begin() + 1), otherCells(cells.begin() + 1, cells.end());
  const std::vector<std::string> firstCount(counts.begin(), counts.begin() + 1),
      otherCounts(counts.begin() + 1, counts.end());
  std::string outside = cells[0], changed = counts[0];
  outside.insert(outside.find('>') + 1, "9");  // the first index 90 or more
  changed.insert(changed.find('>') + 1, "9");
  const struct {
    const char* what;
    std::string content;
    bool ok;
  } cases[] = {
      {"the counts after the cells", join({cells, counts}), true},
      {"the counts between the cells", join({firstCell, counts, otherCells}), true},
      {"one count first, the others last", join({firstCount, cells, otherCounts}), true},
      {"the counts before and again after the cells", join({counts, cells, counts}), true},
      {"a count changed before the matrix was made", join({cells, {changed}, counts}), true},
      {"a cell beyond the counts after it", join({{outside}, cells, counts}), false},
      {"a count missing", join({cells, otherCounts}), false},
      {"a count changed after the matrix was made", join({counts, cells, {changed}}), false},
      {"a count changed after the counts that came last", join({cells, counts, firstCell, {changed}}), false},
  };
  for (const auto& c : cases) {
    const std::unique_ptr<M> m = Holder();
    const std::string before = MatrixXml(*m);
    int notified = 0;
    m->OnChange = [&](TObject*) { ++notified; };
    TStringStream s(doc.substr(0, bodyAt) + c.content + doc.substr(tailAt));
    EXPECT_EQ(m->ReadFromXMLStream(&s, ""), c.ok) << c.what;
    EXPECT_EQ(MatrixXml(*m), c.ok ? doc : before) << c.what;
    EXPECT_EQ(notified > 0, c.ok) << c.what;
  }
}

TYPED_TEST(MatrixCommon, XmlCountsAfterTheCells) {
  const auto src = this->Filled(3);
  src->SetDataID("source");
  ExpectCountsReadAnywhere<typename TypeParam::M>(*src, [this] {
    auto m = this->Filled(2);
    m->SetDataID("held");
    return m;
  });
}

TEST(MatrixCommonSparse, XmlCountsAfterTheCells) {
  const std::unique_ptr<TIntMatrix> src(TIntMatrix::CreateSparse(nullptr, 4));
  for (int32_t i = 1; i <= 6; ++i) src->SetVal(i, 7 - i, 10 * i);
  ExpectCountsReadAnywhere<TIntMatrix>(*src, [] {
    std::unique_ptr<TIntMatrix> m(TIntMatrix::CreateSparse(nullptr, 2));
    m->SetVal(3, 2, -5);
    return m;
  });
}

// The range rule shared by all four classes.
TYPED_TEST(MatrixCommon, ValidRanges) {
  auto m = this->Filled(3);
  int lo = 0, hi = 0;
  m->MakeValidColRange(lo, hi);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 3);
  lo = 9;
  hi = -2;
  m->MakeValidRowRange(lo, hi);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 4);
}

// The vectors follow the same Clone rule: one notification per element when someone
// listens, a direct copy otherwise.
TEST(VectorClone, NotifiesPerElementOnlyWhenListened) {
  TVector src(nullptr);
  src.Resize(4);
  for (int i = 1; i <= 4; ++i) src.SetVal(i, i * 1.5);
  for (const bool listening : {true, false}) {
    TVector v(nullptr);
    int notified = 0;
    if (listening) v.OnChange = [&](TObject*) { ++notified; };
    v.Clone(&src);
    EXPECT_FALSE(v.IsEmpty());
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(v.GetVal(i), i * 1.5);
    EXPECT_EQ(notified, listening ? 1 + 4 + 1 : 0);
  }
}

}  // namespace
