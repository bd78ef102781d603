// Text, binary, stream and XML files of the matrices: round trips and hand-written files
// (tests/data/math/matrix_*).
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "math/QYR_matrix.h"
#include "platform/Classes.h"
#include "platform/TextFile.h"

using namespace qyr;

namespace {

// Hand-written inputs live under QYR_TEST_DATA_DIR/math; the tests compare against them or read
// them and never write there.
std::string Data(const char* name) { return std::string(QYR_TEST_DATA_DIR) + "/math/" + name; }

// Values that a printed decimal form must carry exactly.
void FillAwkward(TMatrix& m) {
  // These cover a decimal that binary cannot hold exactly (0.1), a repeating fraction, a subnormal
  // (1e-310 is below the smallest normal double), the largest finite double, a negative zero and a
  // long mantissa, so a printed form must round-trip every bit.
  const double v[] = {0.1, -1.0 / 3, 1e-310, 1.7976931348623157e308, -0.0, 2.5, 123456789.0123456789, 0.0};
  m.Resize(4, 3);
  int k = 0;
  // The loop fills column by column and k wraps modulo 8 over 12 cells. Column 4 takes v[1..3]
  // times 3, so it holds -1, 3e-310 and DBL_MAX*3, which overflows to +infinity. Cell (3,3) is
  // k=8, which gives v[0]=0.1.
  for (int c = 1; c <= 4; ++c)
    for (int r = 1; r <= 3; ++r) m.SetVal(c, r, v[k++ % 8] * (c == 4 ? 3 : 1));
}

// The comparison is of bit patterns, so -0.0 differs from 0.0 here; it assumes an 8-byte double.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, 8) == 0; }

// On a size mismatch the ASSERTs return from this helper only, and the caller's test continues.
void ExpectSame(const TMatrix& a, const TMatrix& b) {
  ASSERT_EQ(a.NrOfColumns(), b.NrOfColumns());
  ASSERT_EQ(a.NrOfRows(), b.NrOfRows());
  for (int c = 1; c <= a.NrOfColumns(); ++c)
    for (int r = 1; r <= a.NrOfRows(); ++r) EXPECT_TRUE(SameBits(a.GetVal(c, r), b.GetVal(c, r))) << c << "," << r;
}

class MatrixFiles : public ::testing::Test {
 protected:
  // Each test gets a fresh directory, which is removed when the fixture is destroyed.
  QTemporaryDir dir;
  std::string Path(const char* n) { return QDir(dir.path()).filePath(n).toStdString(); }
};

}  // namespace

TEST_F(MatrixFiles, TextRoundTripIsExact) {
  TMatrix a(nullptr), b(nullptr);
  FillAwkward(a);
  ASSERT_TRUE(a.StoreOnFile(0, 0, 0, 0, Path("m.txt")));
  // The header is "TMatrix", then the column count and the row count, separated by spaces and
  // ended by CRLF: 11 characters plus 2 gives 13.
  EXPECT_EQ(ReadWholeFile(Path("m.txt")).substr(0, 13), "TMatrix 4 3\r\n");
  // With true the load takes the file's size. With false the matrix must already be large enough,
  // as the block case below shows.
  ASSERT_TRUE(b.LoadFromFile(Path("m.txt"), true));
  ExpectSame(a, b);
  // A block only, read into a matrix that must be large enough.
  ASSERT_TRUE(a.StoreOnFile(2, 2, 3, 3, Path("blk.txt")));
  TMatrix small(nullptr);
  // A new matrix has 1 column, too small for the block, and the failed load leaves it unchanged.
  EXPECT_FALSE(small.LoadFromFile(Path("blk.txt"), false));
  EXPECT_EQ(small.NrOfColumns(), 1);
  small.Resize(2, 2);
  ASSERT_TRUE(small.LoadFromFile(Path("blk.txt"), false));
  EXPECT_TRUE(SameBits(small.GetVal(1, 1), a.GetVal(2, 2)));
  // A missing text file yields false rather than an exception.
  EXPECT_FALSE(b.LoadFromFile(Path("missing.txt"), true));
}

TEST_F(MatrixFiles, HandWrittenTextFiles) {
  TMatrix m(nullptr);
  ASSERT_TRUE(m.LoadFromFile(Data("matrix_text.txt"), true));
  EXPECT_EQ(m.NrOfColumns(), 3);
  EXPECT_EQ(m.NrOfRows(), 2);
  EXPECT_EQ(m.GetVal(2, 1), -2.5);
  EXPECT_EQ(m.GetVal(3, 1), 3e-7);
  EXPECT_EQ(m.GetVal(1, 2), 0.1);
  // The sign bit shows that a written negative zero stays negative.
  EXPECT_TRUE(std::signbit(m.GetVal(3, 2)));
  // Bare values need the automatic detection: rows by lines, columns by the longest line.
  EXPECT_FALSE(m.LoadFromFile(Data("matrix_bare.txt"), true));
  ASSERT_TRUE(m.LoadFromFile(Data("matrix_bare.txt"), true, true));
  EXPECT_EQ(m.NrOfColumns(), 3);
  EXPECT_EQ(m.NrOfRows(), 3);
  EXPECT_EQ(m.GetVal(1, 1), 1.5);
  EXPECT_EQ(m.GetVal(3, 1), 0);
  EXPECT_EQ(m.GetVal(3, 2), 5);
  EXPECT_EQ(m.GetVal(1, 3), -1e300);
  // A damaged file changes nothing; a plus before a minus makes no number either.
  for (const char* bad : {"TMatrix 2 2\r\n1 2\r\n3 x\r\n", "TMatrix 2 2\r\n1 2\r\n3 +-4\r\n"}) {
    WriteFileAtomically(Path("bad.txt"), bad);
    EXPECT_FALSE(m.LoadFromFile(Path("bad.txt"), true)) << bad;
    EXPECT_EQ(m.NrOfColumns(), 3);
  }
  // The integer matrices read their numbers by the same rule.
  TIntMatrix im(nullptr);
  im.Resize(1, 1);
  // 2147483648 is one above INT32_MAX and must be rejected, not wrapped.
  for (const char* bad : {"TIntMatrix 2 1\r\n1 +-4\r\n", "TIntMatrix 2 1\r\n1 2147483648\r\n"}) {
    WriteFileAtomically(Path("badi.txt"), bad);
    EXPECT_FALSE(im.LoadFromFile(Path("badi.txt"), true)) << bad;
    EXPECT_EQ(im.NrOfColumns(), 1);
  }
  // A leading plus is accepted, and -2147483648 fits exactly.
  WriteFileAtomically(Path("goodi.txt"), "TIntMatrix 2 1\r\n+1 -2147483648\r\n");
  ASSERT_TRUE(im.LoadFromFile(Path("goodi.txt"), true));
  EXPECT_EQ(im.GetVal(1, 1), 1);
  EXPECT_EQ(im.GetVal(2, 1), INT32_MIN);
  // Separators after a number and infinities are read as before.
  WriteFileAtomically(Path("sep.txt"), "TMatrix 2 1\r\n+1.5, -inf;\r\n");
  ASSERT_TRUE(m.LoadFromFile(Path("sep.txt"), true));
  EXPECT_EQ(m.GetVal(1, 1), 1.5);
  EXPECT_EQ(m.GetVal(2, 1), -std::numeric_limits<double>::infinity());
}

TEST_F(MatrixFiles, BinaryAndStreamRoundTrip) {
  TMatrix a(nullptr), b(nullptr);
  FillAwkward(a);
  // In UTF-8 "Grüße" takes 7 bytes, because ü and ß take two each. The id is stored as bytes,
  // which the length byte checked below confirms.
  a.SetDataID("Grüße");
  a.SaveBinary(Path("m.bin"));
  const std::string bytes = ReadWholeFile(Path("m.bin"));
  // The layout is an 8-byte signature, 4-byte column and row counts, 1 length byte, the id bytes,
  // then 12 doubles.
  ASSERT_EQ(bytes.size(), 8u + 4 + 4 + 1 + 7 + 12 * 8);
  EXPECT_EQ(bytes.substr(0, 8), "QYRMATD1");
  // The low byte comes first in the counts.
  EXPECT_EQ(bytes[8], 4);
  EXPECT_EQ(bytes[12], 3);
  EXPECT_EQ(bytes[16], 7);
  double first;
  // The data starts at 8+4+4+1+7 = 24 with cell (1,1).
  std::memcpy(&first, bytes.data() + 24, 8);
  EXPECT_EQ(first, 0.1);
  int nc, nr;
  std::string id;
  ASSERT_TRUE(b.ReadBinaryHeader(Path("m.bin"), nc, nr, id));
  EXPECT_EQ(nc, 4);
  EXPECT_EQ(id, "Grüße");
  b.LoadBinary(Path("m.bin"));
  ExpectSame(a, b);
  EXPECT_EQ(b.DataID(), "Grüße");
  // The three failures take different paths: truncated data throws EQYRMatrixError, a missing file
  // throws EInOutError, and a file without the signature returns false.
  WriteFileAtomically(Path("cut.bin"), bytes.substr(0, bytes.size() - 3));
  EXPECT_THROW(b.LoadBinary(Path("cut.bin")), EQYRMatrixError);
  EXPECT_THROW(b.ReadBinaryHeader(Path("none.bin"), nc, nr, id), EInOutError);
  EXPECT_FALSE(b.ReadBinaryHeader(Data("matrix_text.txt"), nc, nr, id));
  // Streams: a null memory stream is created for the caller.
  TMemoryStream* ms = nullptr;
  // A null pointer makes the save allocate the stream. The unique_ptr below then owns it.
  a.SaveToStream(ms, 2, 1, 3, 3);
  ASSERT_NE(ms, nullptr);
  std::unique_ptr<TMemoryStream> own(ms);
  // Writing left the position at the end, so it must be rewound before reading.
  ms->SetPosition(0);
  TMatrix c(nullptr);
  ASSERT_TRUE(c.LoadFromStream(ms, true));
  EXPECT_EQ(c.NrOfColumns(), 2);
  EXPECT_TRUE(SameBits(c.GetVal(2, 3), a.GetVal(3, 3)));
  ms->SetPosition(0);
  // Cutting one byte makes the load fail, and d keeps its default single column.
  ms->SetSize(ms->Size() - 1);
  TMatrix d(nullptr);
  EXPECT_FALSE(d.LoadFromStream(ms, true));
  EXPECT_EQ(d.NrOfColumns(), 1);
}

TEST_F(MatrixFiles, XmlRoundTripAndSelectionById) {
  TMatrix a(nullptr), b(nullptr);
  FillAwkward(a);
  // The id contains characters XML must escape. The load matches "MINE <1>" regardless of case,
  // and DataID keeps the case as written.
  a.SaveAsXMLFile(Path("m.xml"), "mine <1>");
  ASSERT_TRUE(b.LoadFromXMLFile(Path("m.xml"), "MINE <1>"));
  ExpectSame(a, b);
  EXPECT_EQ(b.DataID(), "mine <1>");
  EXPECT_FALSE(b.LoadFromXMLFile(Path("m.xml"), "other"));
  // Two elements in one stream; the reader picks by identification.
  TMemoryStream s;
  // The flag is true only for the first element written into this stream.
  a.WriteToXMLStream(&s, true, "one");
  TMatrix small(nullptr);
  small.Resize(2, 1);
  small.SetVal(2, 1, 9);
  small.WriteToXMLStream(&s, false, "two");
  s.SetPosition(0);
  TMatrix c(nullptr);
  // The reader passes over element "one" to reach "two".
  ASSERT_TRUE(c.ReadFromXMLStream(&s, "two"));
  EXPECT_EQ(c.NrOfColumns(), 2);
  EXPECT_EQ(c.GetVal(2, 1), 9);
  // An open text file.
  {
    // The scope closes the file before it is reopened for reading. Rewrite comes before writing
    // and Reset before reading.
    TTextFile f(Path("open.xml"));
    f.Rewrite();
    small.WriteToOpenXMLFile(f, true, "x");
    f.CloseFile();
  }
  TTextFile f(Path("open.xml"));
  f.Reset();
  TMatrix e(nullptr);
  // An empty id accepts the first matrix element found.
  EXPECT_TRUE(e.ReadFromOpenXMLFile(f, ""));
  EXPECT_EQ(e.GetVal(2, 1), 9);
}

TEST_F(MatrixFiles, HandWrittenXmlDocument) {
  TMatrix m(nullptr);
  // With an empty id the first element, "First", is read.
  ASSERT_TRUE(m.LoadFromXMLFile(Data("matrix_doc.xml"), ""));
  EXPECT_EQ(m.DataID(), "First");
  EXPECT_EQ(m.GetVal(1, 1), 0.1);
  EXPECT_EQ(m.GetVal(2, 2), -3);
  ASSERT_TRUE(m.LoadFromXMLFile(Data("matrix_doc.xml"), "second & last"));
  EXPECT_EQ(m.NrOfColumns(), 3);
  EXPECT_EQ(m.GetVal(3, 1), 1e-310);
  // Cell (1,1) reads 0, not the first element's 0.1, so a load replaces all values.
  EXPECT_EQ(m.GetVal(1, 1), 0);
  TIntMatrix im(nullptr);
  ASSERT_TRUE(im.LoadFromXMLFile(Data("matrix_doc.xml"), ""));
  EXPECT_EQ(im.NrOfRows(), 3);
  EXPECT_EQ(im.GetVal(2, 3), -42);
  TMat3D cube(nullptr);
  ASSERT_TRUE(cube.LoadFromXMLFile(Data("matrix_doc.xml"), "cube"));
  EXPECT_EQ(cube.NrOfLayers(), 3);
  EXPECT_EQ(cube.GetVal(2, 1, 3), 7.25);
  TMat4D hyper(nullptr);
  ASSERT_TRUE(hyper.LoadFromXMLFile(Data("matrix_doc.xml"), "hyper"));
  EXPECT_EQ(hyper.NrOfTimeSlots(), 2);
  EXPECT_EQ(hyper.GetVal(1, 2, 1, 2), 5);
  // A cell outside the declared size makes the element invalid; nothing changes.
  WriteFileAtomically(Path("bad.xml"),
                      "<matrix type=\"TMatrix\" id=\"\"><numcols>1</numcols><numrows>1</numrows>"
                      "<cell>2 1 5</cell></matrix>");
  // The cell names column 2 of a 1-column matrix. m keeps the 3 columns of the last good load.
  EXPECT_FALSE(m.LoadFromXMLFile(Path("bad.xml"), ""));
  EXPECT_EQ(m.NrOfColumns(), 3);
}

TEST_F(MatrixFiles, IntMatrixFilesDenseAndSparse) {
  TIntMatrix a(nullptr), b(nullptr);
  a.Resize(3, 2);
  // INT32_MIN is written this way because the literal 2147483648 does not fit in int.
  a.SetVal(1, 1, -2147483647 - 1);
  a.SetVal(3, 2, 2147483647);
  a.SetVal(2, 1, 5);
  ASSERT_TRUE(a.StoreOnFile(0, 0, 0, 0, Path("i.txt")));
  ASSERT_TRUE(b.LoadFromFile(Path("i.txt"), true));
  // One CRC compares every value, including both extremes.
  EXPECT_EQ(b.CRCofData(), a.CRCofData());
  a.SaveBinary(Path("i.bin"));
  TIntMatrix c(nullptr);
  c.LoadBinary(Path("i.bin"));
  EXPECT_EQ(c.CRCofData(), a.CRCofData());
  a.SaveAsXMLFile(Path("i.xml"), "");
  TIntMatrix d(nullptr);
  ASSERT_TRUE(d.LoadFromXMLFile(Path("i.xml"), ""));
  EXPECT_EQ(d.CRCofData(), a.CRCofData());
  // The sparse list file, hand-written and round trip.
  std::unique_ptr<TIntMatrix> s(TIntMatrix::CreateSparse(nullptr, 4));
  ASSERT_TRUE(s->LoadSparseMat(Data("matrix_sparse.txt")));
  EXPECT_EQ(s->NrOfColumns(), 4);
  EXPECT_EQ(s->NrOfRows(), 3);
  EXPECT_EQ(s->SparseNumElem(), 2);
  EXPECT_EQ(s->GetVal(1, 2), -7);
  EXPECT_EQ(s->GetVal(4, 3), 2147483647);
  ASSERT_TRUE(s->StoreSparseMat(Path("s.txt")));
  // The stored sparse file must equal the hand-written one byte for byte.
  EXPECT_EQ(ReadWholeFile(Path("s.txt")), ReadWholeFile(Data("matrix_sparse.txt")));
  std::unique_ptr<TIntMatrix> t(TIntMatrix::CreateSparse(nullptr, 1));
  s->SaveAsXMLFile(Path("s.xml"), "sp");
  ASSERT_TRUE(t->LoadFromXMLFile(Path("s.xml"), "sp"));
  EXPECT_EQ(t->SparseNumElem(), 2);
  EXPECT_EQ(t->GetVal(4, 3), 2147483647);
  TMemoryStream* ms = nullptr;
  // A dense matrix reads the sparse matrix's stream and gets the same values and width.
  s->SaveToStream(ms, 0, 0, 0, 0);
  std::unique_ptr<TMemoryStream> own(ms);
  ms->SetPosition(0);
  TIntMatrix e(nullptr);
  ASSERT_TRUE(e.LoadFromStream(ms, true));
  EXPECT_EQ(e.GetVal(1, 2), -7);
  EXPECT_EQ(e.NrOfColumns(), 4);
}

TEST_F(MatrixFiles, Mat3DAnd4DXmlRoundTrip) {
  TMat3D a(nullptr), b(nullptr);
  a.Resize(3, 2, 4);
  a.FillRandomUniform(-1, 1);
  // Negative zero is set after the random fill so that the CRC comparison covers its sign.
  a.SetVal(1, 1, 1, -0.0);
  TMemoryStream s;
  a.WriteToXMLStream(&s, true, "c");
  s.SetPosition(0);
  ASSERT_TRUE(b.ReadFromXMLStream(&s, "c"));
  EXPECT_EQ(b.CRCofData(), a.CRCofData());
  TMat4D p(nullptr), q(nullptr);
  p.Resize(2, 3, 2, 2);
  // A standard deviation of 1e-200 makes every value tiny, so the XML text must keep full
  // precision there.
  p.FillRandomGauss(0, 1e-200);
  p.SaveAsXMLFile(Path("p.xml"), "");
  ASSERT_TRUE(q.LoadFromXMLFile(Path("p.xml"), ""));
  EXPECT_EQ(q.CRCofData(), p.CRCofData());
}

// Headers announcing more values than could ever be held or allocated: false, matrix
// unchanged.
TEST_F(MatrixFiles, HugeCountsInTextAndRecordsGiveFalse) {
  // Both counts are INT32_MAX, which announces about 4.6e18 cells against two written values.
  WriteFileAtomically(Path("huge.txt"), "TMatrix 2147483647 2147483647\r\n1 2\r\n");
  WriteFileAtomically(Path("hugei.txt"), "TIntMatrix 2147483647 2147483647\r\n1 2\r\n");
  TMatrix m(nullptr);
  m.Resize(2, 1);
  // Column 2 holding 7 lets the last checks prove that m survived every failed load.
  m.SetVal(2, 1, 7);
  EXPECT_FALSE(m.LoadFromFile(Path("huge.txt"), true));
  TIntMatrix im(nullptr);
  EXPECT_FALSE(im.LoadFromFile(Path("hugei.txt"), true));
  for (const char* sig : {"QYRMATD1", "QYRMATI1"}) {
    TMemoryStream s;
    std::string rec(sig);
    // These nine bytes stand where the binary layout above keeps the two counts and the id length.
    // The header therefore announces far more values than the 64 zero bytes that follow.
    rec += std::string("\xff\xff\xff\x7f\xff\xff\xff\x7f\x00", 9);
    rec += std::string(64, '\0');
    s.WriteBuffer(rec.data(), static_cast<int64_t>(rec.size()));
    s.SetPosition(0);
    // sig[6] is 'D' or 'I', which picks the matrix type that reads the record.
    if (sig[6] == 'D')
      EXPECT_FALSE(m.LoadFromStream(&s, true));
    else
      EXPECT_FALSE(im.LoadFromStream(&s, true));
  }
  WriteFileAtomically(Path("huge.xml"),
                      "<matrix type=\"TMatrix\" id=\"\"><numcols>2000000000</numcols>"
                      "<numrows>2000000000</numrows></matrix>");
  EXPECT_FALSE(m.LoadFromXMLFile(Path("huge.xml"), ""));
  EXPECT_EQ(m.NrOfColumns(), 2);
  EXPECT_EQ(m.GetVal(2, 1), 7);
  // im never loaded successfully, so it keeps its default single column.
  EXPECT_EQ(im.NrOfColumns(), 1);
}
