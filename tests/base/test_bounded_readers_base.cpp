// Base readers given small hostile inputs: they refuse sizes the input cannot hold and
// leave the object as it was; the writers keep their output readable.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/QYR_dstruct.h"
#include "platform/Classes.h"
#include "tests/support/test_files.h"

using namespace qyr;

namespace {

std::string ArrayDoc(const std::string& size, const std::string& cells = {}) {
  return "<stringarray sig=\"Korvantix\" vers=\"1.0\" id=\"\">\r\n  <size " + size + " />\r\n" + cells +
         "</stringarray>\r\n";
}

}  // namespace

TEST(BoundedReadersBase, StringArraySizeMustBeJustifiedByTheText) {
  const std::string path = qyrtest::TempPath("sa.xml");
  struct Case {
    const char* size;
    bool ok;
  };
  // cols + 1 once overflowed for the largest count; nine million empty cells in a few
  // bytes were allocated.
  for (const Case& c : {Case{"cols=2147483647 rows=1", false}, Case{"cols=3000 rows=3000", false},
                        Case{"cols=1 rows=2147483647", false}, Case{"cols=300 rows=200", true}}) {
    WriteFileAtomically(path, ArrayDoc(c.size, "  <cell c=1 r=1>x</cell>\r\n"));
    TStringArray a(nullptr);
    a.Resize(2, 2);
    a.SetString(2, 2, "kept");
    EXPECT_EQ(a.LoadFromXMLFile(path, ""), c.ok) << c.size;
    if (!c.ok) {
      EXPECT_EQ(a.NrOfColumns(), 2) << c.size;
      EXPECT_EQ(a.GetString(2, 2), "kept") << c.size;
    } else {
      EXPECT_EQ(a.GetString(1, 1), "x");
    }
  }
  std::filesystem::remove(path);
}

TEST(BoundedReadersBase, StringArrayTakesOneSize) {
  // A second size that shrinks the array came after cells and attributes checked against
  // the first: they were stored outside the smaller array.
  const std::string path = qyrtest::TempPath("sa2.xml");
  for (const char* rest : {"  <size cols=1 rows=1 />\r\n  <cell c=1 r=1>a</cell>\r\n",
                           "  <cell c=9 r=9>beyond</cell>\r\n  <size cols=1 rows=1 />\r\n",
                           "  <colattr c=9 val=5 />\r\n  <size cols=1 rows=1 />\r\n",
                           "  <rowattr r=9 val=5 />\r\n  <size cols=1 rows=1 />\r\n",
                           "  <size cols=9 rows=9 />\r\n"}) {
    WriteFileAtomically(path, ArrayDoc("cols=9 rows=9", rest));
    TStringArray a(nullptr);
    a.Resize(2, 2);
    a.SetString(2, 2, "kept");
    EXPECT_FALSE(a.LoadFromXMLFile(path, "")) << rest;
    EXPECT_EQ(a.NrOfColumns(), 2) << rest;
    EXPECT_EQ(a.NrOfRows(), 2) << rest;
    EXPECT_EQ(a.GetString(2, 2), "kept") << rest;
  }
  std::filesystem::remove(path);
}

TEST(BoundedReadersBase, LargeEmptyStringArrayReadsBack) {
  // More cells than a text without them may announce: the writer writes the empty cells.
  const std::string path = qyrtest::TempPath("big.xml");
  TStringArray a(nullptr);
  a.Resize(511, 512);  // 512 x 512 cells with the row headers
  a.SetString(511, 512, "corner");
  a.SaveAsXMLFile(path, "big");
  TStringArray r(nullptr);
  ASSERT_TRUE(r.LoadFromXMLFile(path, "big"));
  EXPECT_EQ(r.NrOfColumns(), 511);
  EXPECT_EQ(r.NrOfRows(), 512);
  EXPECT_EQ(r.GetString(511, 512), "corner");
  EXPECT_EQ(r.GetString(1, 1), "");
  std::filesystem::remove(path);
}

TEST(BoundedReadersBase, AssocArrayKeysReadWithAnIndex) {
  // The reader keeps an index of the keys; a repeated key keeps its first place and takes
  // the last value, with or without regard to case, as Add does.
  struct Case {
    bool ignoreCase;
    int32_t entries;
    const char* firstKey;
    int32_t firstValue;
  };
  for (const Case& c : {Case{false, 3, "k", 3}, Case{true, 2, "k", 4}}) {
    std::string doc = "<assocarray sig=\"Korvantix\" vers=\"1.0\" id=\"\">\r\n  <options ignorecase=";
    doc += c.ignoreCase ? "1" : "0";
    doc += " granularity=2 dataid=\"\" />\r\n";
    for (const char* e : {"<entry key=\"k\" type=int>1</entry>", "<entry key=\"m\" type=int>2</entry>",
                          "<entry key=\"k\" type=int>3</entry>", "<entry key=\"K\" type=int>4</entry>"})
      doc += std::string("  ") + e + "\r\n";
    doc += "</assocarray>\r\n";
    TStringStream s(doc);
    TAssocArray a(nullptr);
    ASSERT_TRUE(a.ReadFromXMLStream(&s, ""));
    EXPECT_EQ(a.NumEntries(), c.entries);
    EXPECT_EQ(a.GetKeys(1), c.firstKey);
    EXPECT_EQ(a.Resolve("k").AsInt64(), c.firstValue);
    EXPECT_EQ(a.GetKeys(2), "m");
  }
  // Twenty thousand keys read back in their order.
  TAssocArray big(nullptr);
  for (int i = 0; i < 20000; ++i) big.Add("key" + std::to_string(i), Variant(i));
  TMemoryStream ms;
  big.WriteToXMLStream(&ms, true, "");
  ms.SetPosition(0);
  TAssocArray r(nullptr);
  ASSERT_TRUE(r.ReadFromXMLStream(&ms, ""));
  ASSERT_EQ(r.NumEntries(), 20000);
  EXPECT_EQ(r.GetKeys(12345), "key12344");
  EXPECT_EQ(r.Resolve("key19999").AsInt64(), 19999);
}
