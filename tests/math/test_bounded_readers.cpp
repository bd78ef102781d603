// Readers given small hostile inputs whose counts ask for far more than the input holds:
// each must refuse them (its result code, false or its exception) without allocating by
// the count, and leave the object as it was.  The writers keep their output readable.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "math/QYR_datatable.h"
#include "math/QYR_matrix.h"
#include "math/QYR_vector.h"
#include "platform/Classes.h"
#include "tests/support/test_files.h"

using namespace qyr;

namespace {

// A file holding Text for the life of the object.
struct TTempFile {
  std::string Path;
  TTempFile(const std::string& name, std::string_view Text) : Path(qyrtest::TempPath(name)) { WriteFileAtomically(Path, Text); }
  ~TTempFile() { std::filesystem::remove(Path); }
};

void PutI32(std::string& s, int32_t v) {
  char b[4];
  std::memcpy(b, &v, 4);
  s.append(b, 4);
}

// A matrix record of the binary file and stream: signature, counts, no identification,
// then the given bytes of values.
std::string MatrixRecord(const char* Sig, int32_t nc, int32_t nr, std::string values = {}) {
  std::string s(Sig);
  PutI32(s, nc);
  PutI32(s, nr);
  s.push_back('\0');
  return s + values;
}

// Reads an XML element through a stream (the 4-D matrix through a file).
template <class M>
bool ReadXml(M& m, const std::string& Text, const std::string& Id) {
  TStringStream s(Text);
  return m.ReadFromXMLStream(&s, Id);
}
bool ReadXml(TMat4D& m, const std::string& Text, const std::string& Id) {
  const TTempFile f("m4.xml", Text);
  return m.LoadFromXMLFile(f.Path, Id);
}
template <class M>
std::string XmlOf(const M& m, const std::string& Id) {
  TStringStream s;
  m.WriteToXMLStream(&s, false, Id);
  return s.DataString();
}

// Reads a matrix text file.
bool ReadText(TMatrix& m, const std::string& Text, bool Adjust, bool AutoDetect) {
  const TTempFile f("m.txt", Text);
  return m.LoadFromFile(f.Path, Adjust, AutoDetect);
}
bool ReadText(TIntMatrix& m, const std::string& Text, bool Adjust) {
  const TTempFile f("im.txt", Text);
  return m.LoadFromFile(f.Path, Adjust);
}

void Fill(TMatrix& m) {
  m.Resize(2, 3);
  for (int32_t c = 1; c <= 2; ++c)
    for (int32_t r = 1; r <= 3; ++r) m.SetVal(c, r, c * 10 + r);
}

void ExpectFilled(const TMatrix& m) {
  ASSERT_EQ(m.NrOfColumns(), 2);
  ASSERT_EQ(m.NrOfRows(), 3);
  for (int32_t c = 1; c <= 2; ++c)
    for (int32_t r = 1; r <= 3; ++r) EXPECT_EQ(m.GetVal(c, r), c * 10 + r);
}

}  // namespace

// ---------------------------------------------------------------- matrices

TEST(BoundedReaders, MatrixXmlSizesMustBeJustifiedByTheText) {
  // A few hundred bytes that announce nine million cells and hold none.
  struct Case {
    const char* what;
    std::function<bool(const std::string&)> read;
    bool sparse;  // a sparse integer matrix stores only the cells given
  };
  const std::string counts = "<numcols>3000</numcols><numrows>3000</numrows><numplanes>1</numplanes>"
                             "<numtimeslots>1</numtimeslots>";
  const std::vector<Case> cases = {
      {"TMatrix",
       [&](const std::string& t) {
         TMatrix m(nullptr);
         Fill(m);
         const bool ok = ReadXml(m, t, "");
         if (!ok) ExpectFilled(m);
         return ok;
       },
       false},
      {"TIntMatrix",
       [&](const std::string& t) {
         TIntMatrix m(nullptr);
         m.Resize(2, 2);
         m.SetVal(1, 2, 7);
         const bool ok = ReadXml(m, t, "");
         if (!ok) {
           EXPECT_TRUE(m.NrOfColumns() == 2 && m.NrOfRows() == 2 && m.GetVal(1, 2) == 7);
         }
         return ok;
       },
       false},
      {"TIntMatrix",
       [&](const std::string& t) {
         TIntMatrix m(nullptr);
         m.ArrayToSparse(4);
         const bool ok = ReadXml(m, t, "");
         if (ok) {
           EXPECT_TRUE(m.NrOfColumns() == 3000 && m.NrOfRows() == 3000 && m.GetVal(3000, 3000) == 0);
         }
         return ok;
       },
       true},
      {"TMat3D",
       [&](const std::string& t) {
         TMat3D m(nullptr);
         m.Resize(2, 2, 2);
         m.SetVal(2, 2, 2, 5);
         const bool ok = ReadXml(m, t, "");
         if (!ok) {
           EXPECT_TRUE(m.NrOfColumns() == 2 && m.GetVal(2, 2, 2) == 5);
         }
         return ok;
       },
       false},
      {"TMat4D",
       [&](const std::string& t) {
         TMat4D m(nullptr);
         m.Resize(1, 2, 1, 1);
         m.SetVal(1, 2, 1, 1, 4);
         const bool ok = ReadXml(m, t, "");
         if (!ok) {
           EXPECT_TRUE(m.NrOfRows() == 2 && m.GetVal(1, 2, 1, 1) == 4);
         }
         return ok;
       },
       false},
  };
  for (const Case& c : cases) {
    const std::string doc = std::string("<matrix type=\"") + c.what + "\" id=\"\">" + counts + "</matrix>";
    EXPECT_EQ(c.read(doc), c.sparse) << c.what << (c.sparse ? " (sparse)" : "");
  }
}

TEST(BoundedReaders, LargeMatrixOfZerosWrittenAsXmlReadsBack) {
  // More cells than a text without them may announce: the writer writes the zeros too.
  TMatrix m(nullptr);
  m.Resize(513, 512);
  m.SetVal(513, 512, 2.5);
  const std::string doc = XmlOf(m, "big");
  EXPECT_GT(doc.size(), 513u * 512u);
  TMatrix r(nullptr);
  ASSERT_TRUE(ReadXml(r, doc, "big"));
  EXPECT_EQ(r.NrOfColumns(), 513);
  EXPECT_EQ(r.NrOfRows(), 512);
  EXPECT_EQ(r.GetVal(513, 512), 2.5);
  EXPECT_EQ(r.GetVal(1, 1), 0.0);
  // A small matrix of zeros keeps its short form.
  TMatrix z(nullptr);
  z.Resize(300, 200);  // 60000 cells: no more than the text may announce
  EXPECT_EQ(XmlOf(z, "").find("<cell>"), std::string::npos);
  TMatrix zr(nullptr);
  ASSERT_TRUE(ReadXml(zr, XmlOf(z, ""), ""));
  EXPECT_EQ(zr.NrOfColumns(), 300);
}

TEST(BoundedReaders, MatrixTextAndRecordsWithOneCountZero) {
  // The writers give an empty matrix as 0 x 0; one count 0 alone would let the other
  // decide the allocation (and the length of the loop over the rows).
  for (const char* header : {"TMatrix 0 3000000\r\n", "TMatrix 3000000 0\r\n"}) {
    TMatrix m(nullptr);
    Fill(m);
    EXPECT_FALSE(ReadText(m, header, true, false)) << header;
    ExpectFilled(m);
  }
  for (const char* header : {"TIntMatrix 0 3000000\r\n", "TIntMatrix 3000000 0\r\n"}) {
    TIntMatrix m(nullptr);
    m.Resize(1, 1);
    m.SetVal(1, 1, 9);
    EXPECT_FALSE(ReadText(m, header, true)) << header;
    EXPECT_EQ(m.NrOfRows(), 1);
    EXPECT_EQ(m.GetVal(1, 1), 9);
  }
  TMatrix e(nullptr);
  Fill(e);
  EXPECT_TRUE(ReadText(e, "TMatrix 0 0\r\n", true, false));
  EXPECT_EQ(e.NrOfColumns(), 0);

  struct Rec {
    const char* sig;
    int32_t nc, nr;
  };
  for (const Rec& r : {Rec{"QYRMATD1", 3000000, 0}, Rec{"QYRMATD1", 0, 3000000}, Rec{"QYRMATI1", 3000000, 0}}) {
    const std::string bytes = MatrixRecord(r.sig, r.nc, r.nr);
    TMemoryStream s;
    s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    s.SetPosition(0);
    if (r.sig[7] == 'D') {
      TMatrix m(nullptr);
      Fill(m);
      EXPECT_FALSE(m.LoadFromStream(&s, true)) << r.nc << " x " << r.nr;
      ExpectFilled(m);
      TTempFile f("rec.bin", bytes);
      EXPECT_THROW(m.LoadBinary(f.Path), EQYRMatrixError);
      ExpectFilled(m);
    } else {
      TIntMatrix m(nullptr);
      m.Resize(2, 2);
      EXPECT_FALSE(m.LoadFromStream(&s, true));
      EXPECT_EQ(m.NrOfColumns(), 2);
    }
  }
}

TEST(BoundedReaders, BareValuesCannotBuildATableFarLargerThanTheText) {
  // One long row and many short ones: the short rows would be filled up with zeros.
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "1 ";
  text += "\n";
  for (int i = 0; i < 2000; ++i) text += "1\n";
  TMatrix m(nullptr);
  Fill(m);
  EXPECT_FALSE(ReadText(m, text, true, true));
  ExpectFilled(m);
  // Ragged rows of sensible extent are read as before.
  EXPECT_TRUE(ReadText(m, "1 2 3\n4\n5 6\n", true, true));
  EXPECT_EQ(m.NrOfColumns(), 3);
  EXPECT_EQ(m.GetVal(3, 3), 0.0);
}

TEST(BoundedReaders, SparseFileIntoADenseMatrix) {
  const TTempFile f("sparse.txt", "TIntMatrix sparse 3000 3000 1\r\n2 2 5\r\n");
  TIntMatrix dense(nullptr);
  dense.Resize(2, 2);
  dense.SetVal(1, 1, 3);
  EXPECT_FALSE(dense.LoadSparseMat(f.Path));
  EXPECT_EQ(dense.NrOfColumns(), 2);
  EXPECT_EQ(dense.GetVal(1, 1), 3);
  // A sparse matrix stores the listed cells alone.
  TIntMatrix sparse(nullptr);
  sparse.ArrayToSparse(4);
  ASSERT_TRUE(sparse.LoadSparseMat(f.Path));
  EXPECT_EQ(sparse.NrOfColumns(), 3000);
  EXPECT_EQ(sparse.GetVal(2, 2), 5);
  // More entries announced than lines can follow.
  const TTempFile g("sparse2.txt", "TIntMatrix sparse 3 3 2000000000\r\n1 1 1\r\n");
  EXPECT_FALSE(sparse.LoadSparseMat(g.Path));
  EXPECT_EQ(sparse.GetVal(2, 2), 5);
}

// ---------------------------------------------------------------- vectors

TEST(BoundedReaders, VectorRecordAndTextMustHoldWhatTheyAnnounce) {
  // A stream record: first 1, last 3000000 (80-bit extended numbers), then no values.
  const auto extended = [](uint64_t mant, uint16_t se) {
    std::string s(10, '\0');
    std::memcpy(s.data(), &mant, 8);
    std::memcpy(s.data() + 8, &se, 2);
    return s;
  };
  const std::string one = extended(0x8000000000000000ull, 0x3FFF);
  // 3000000 = 0x2DC6C0 = 1.0110111000110110 x 2^21
  const std::string big = extended(0xB71B000000000000ull, 0x3FFF + 21);
  TMemoryStream s;
  const std::string rec = one + big + one;  // one value where three million are announced
  s.WriteBuffer(rec.data(), static_cast<int64_t>(rec.size()));
  for (bool adjust : {true, false}) {
    s.SetPosition(0);
    TVector v(nullptr);
    v.Resize(3);
    v.Fill(7);
    EXPECT_FALSE(v.LoadFromStream(&s, adjust));
    EXPECT_EQ(v.NrOfElem(), 3);
    EXPECT_EQ(v.GetVal(1), 7.0);
  }
  // An integer record: first 1, last 3000000, one value.
  std::string irec;
  PutI32(irec, 1);
  PutI32(irec, 3000000);
  PutI32(irec, 42);
  TMemoryStream is;
  is.WriteBuffer(irec.data(), static_cast<int64_t>(irec.size()));
  is.SetPosition(0);
  TIntVector iv(nullptr);
  iv.Resize(2);
  EXPECT_FALSE(iv.LoadFromStream(&is, true));
  EXPECT_EQ(iv.NrOfElem(), 2);
  EXPECT_EQ(iv.GetVal(1), 0);

  // A text header that sets a size its few values cannot justify.
  const TTempFile f("vec.txt", "1 3000000\r\n5\r\n");
  TVector v(nullptr);
  v.Resize(2);
  EXPECT_FALSE(v.LoadFromFile(f.Path, true));
  EXPECT_EQ(v.NrOfElem(), 2);
  EXPECT_EQ(v.GetVal(1), 0.0);
  TIntVector tv(nullptr);
  EXPECT_FALSE(tv.LoadFromFile(f.Path, true));
  EXPECT_EQ(tv.NrOfElem(), 1);
}

// ---------------------------------------------------------------- data table

TEST(BoundedReaders, AscColumnsMustBeHeldByTheDataPart) {
  // No rows and no column names: the column count was not checked at all.
  const std::string asc = "title\r\n100000\r\n0\r\nFALSE FALSE FALSE FALSE\r\n";
  TDataTable t(nullptr);
  t.Resize(2, 2);
  t.SetElem(1, 1, 3.5);
  TStringStream s(asc);
  EXPECT_EQ(t.ImportASC(&s), -1);
  EXPECT_EQ(t.NrOfColumns(), 2);
  EXPECT_EQ(t.GetElem(1, 1), 3.5);
}

TEST(BoundedReaders, ColumnsWithoutIdentifiersCostLittle) {
  // The 150 identifier slots of a column are kept only once one is written; before, every
  // column of a table carried several kilobytes.
  EXPECT_LE(sizeof(TVTypeSpec), 64u);
  TDataTable t(nullptr);
  t.Resize(3, 2);
  t.SetMScaleType(2, TMScaleType::stNominal);
  t.SetNominalID(2, 3, "gamma");
  TDataTable c(nullptr);
  c.CopyContentsFrom(&t);
  t.SetNominalID(2, 3, "other");
  EXPECT_EQ(c.GetNominalID(2, 3), "gamma");
  EXPECT_EQ(c.GetNominalID(1, 3), "");
  EXPECT_EQ(c.GetNominalID(2, 1), "");
}

TEST(BoundedReaders, CsvRecordsTooUnevenForTheirFile) {
  // One long record and many short ones: the table would be quadratic in the file size.
  std::string csv(2999, ',');
  csv += "\r\n";
  for (int i = 0; i < 3000; ++i) csv += "1\r\n";
  const TTempFile f("uneven.csv", csv);
  TDataTable t(nullptr);
  t.Resize(1, 1);
  t.SetElem(1, 1, 2.0);
  EXPECT_THROW(t.ImportFromCSV(f.Path, TCSVDelimiters::csvComma, false, false), EQYRDataTableError);
  EXPECT_EQ(t.NrOfColumns(), 1);
  EXPECT_EQ(t.GetElem(1, 1), 2.0);
  // Short records among records of sensible length still read, filled with empty cells.
  const TTempFile g("ragged.csv", "1,2,3\r\n4\r\n5,6\r\n");
  ASSERT_EQ(t.ImportFromCSV(g.Path, TCSVDelimiters::csvComma, false, false), 0);
  EXPECT_EQ(t.NrOfColumns(), 3);
  EXPECT_EQ(t.NrOfRows(), 3);
  EXPECT_TRUE(t.GetCellState(3, 2) & csEmpty);
}
