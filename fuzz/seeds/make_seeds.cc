// Writes the seed corpora of the fuzz harnesses with the library's own writers:
//   fuzz_seeds <fuzz/corpus folder>
// Each seed starts with the option byte its harness takes first (where it takes one).
// The output is committed; run again when a writer or a harness changes.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <QApplication>

#include "base/QYR_dstruct.h"
#include "base/QYR_htmlsupport.h"
#include "base/QYR_qyrbase.h"
#include "base/QYR_qyrcolors.h"
#include "chem/QYR_CData.h"
#include "chem/QYR_cform.h"
#include "chem/QYR_cstruct.h"
#include "fuzz/fuzz_support.h"
#include "geo/QYR_GeoDB.h"
#include "geo/QYR_geomap.h"
#include "geo/internal/QYR_GeoDB_impl.h"
#include "gui/QYR_NumIO.h"
#include "gui/QYR_NumIO_2.h"
#include "gui/QYR_ntabed.h"
#include "gui/QYR_replist.h"
#include "math/QYR_datatable.h"
#include "math/QYR_kohonen.h"
#include "math/QYR_math2.h"
#include "math/QYR_matrix.h"
#include "math/QYR_vector.h"
#include "platform/Classes.h"
#include "platform/Clipbrd.h"
#include "platform/Graphics.h"
#include "platform/SysUtils.h"
#include "platform/TextFile.h"

namespace fs = std::filesystem;
using namespace qyr;

namespace {

// The corpus folder from the command line; each harness gets a subfolder of it named after the
// harness.
fs::path gRoot;
// Scratch folder for the files the writers produce, named with the process id and removed at the
// end of main.
fs::path gTmp;

// A file that cannot be opened gives an empty string, which PackDatabase then packs as a file of
// length 0.
std::string ReadAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Writes one seed: the option byte (when Mode >= 0) and the bytes.
void Seed(const std::string& Harness, const std::string& Name, int Mode, const std::string& Bytes) {
  // Mode -1 writes the bytes alone, for harnesses that take no option byte; otherwise Mode goes in
  // as one byte, its low eight bits. A seed of the same name is overwritten.
  const fs::path dir = gRoot / Harness;
  fs::create_directories(dir);
  std::ofstream f(dir / Name, std::ios::binary);
  if (Mode >= 0) f.put(static_cast<char>(Mode));
  f << Bytes;
}

std::string Tmp(const char* name) { return (gTmp / name).string(); }

// Copies the whole stream from position 0 whatever its position was, so calling it twice on one
// stream gives the same bytes; an empty stream skips ReadBuffer.
std::string StreamBytes(TMemoryStream& s) {
  std::string b(static_cast<std::size_t>(s.Size()), '\0');
  s.SetPosition(0);
  if (!b.empty()) s.ReadBuffer(b.data(), s.Size());
  return b;
}

template <class M>
std::string XmlOf(const M& m, const std::string& id) {
  TStringStream s;
  m.WriteToXMLStream(&s, true, id);
  return s.DataString();
}

// Fills 3 columns and 4 rows with element c * 1.5 - r * 0.25 (column 2, row 3: 3 - 0.75 = 2.25), a
// column name holding a space, row attributes alternating 1 and 0, two cell states and two nominal
// IDs in column 3.
void Table(TDataTable& t) {
  t.Resize(3, 4);
  t.SetComment("seed table");
  for (int32_t c = 1; c <= 3; ++c) {
    t.SetColName(c, c == 2 ? "two words" : "c" + std::to_string(c));
    t.SetColAttrib(c, c);
    for (int32_t r = 1; r <= 4; ++r) t.SetElem(c, r, c * 1.5 - r * 0.25);
  }
  for (int32_t r = 1; r <= 4; ++r) {
    t.SetRowName(r, "r" + std::to_string(r));
    t.SetRowAttrib(r, r % 2);
  }
  t.SetCellState(2, 3, 1);
  t.SetCellState(1, 4, 2);
  t.SetMScaleType(3, TMScaleType::stNominal);
  t.SetNominalID(3, 1, "low");
  t.SetNominalID(3, 2, "high");
}

void DataTableSeeds() {
  TDataTable t(nullptr);
  Table(t);
  // The same ASC text is seeded under six option bytes, 0 to 4 and 0x85, which is bit 7 set over
  // the value 5.
  const std::string asc = t.ExportAsASC(Tmp("t.asc"), 4);
  for (int m : {0, 1, 2, 3, 4, 0x85}) Seed("asc", "table_" + std::to_string(m), m, asc);
  TDataTable empty(nullptr);
  // Two columns and no rows: the export of a table without data.
  empty.Resize(2, 0);
  Seed("asc", "no_rows", 2, empty.ExportAsASC(Tmp("e.asc"), 2));

  TStringStream xs;
  t.WriteToXMLStream(&xs, true, 4, "t1");
  Seed("datatable_xml", "table_string", 3, xs.DataString());
  Seed("datatable_xml", "table_stream", 0, xs.DataString());

  // One CSV per delimiter value 0 to 3, each with bits 3 and 4 set in its mode: delimiter 2 gives
  // 2 | 8 | 16 = 26.
  for (int d = 0; d < 4; ++d) {
    const std::string csv =
        t.ExportAsCSV(Tmp("t.csv"), 3, static_cast<TCSVDelimiters>(d), true, true, false, false);
    Seed("datatable_csv", "delim" + std::to_string(d), d | 8 | 16, csv);
  }
  // Mode 4 with the same bits, over a semicolon export that leaves its last flags at their
  // defaults.
  Seed("datatable_csv", "detect", 4 | 8 | 16, t.ExportAsCSV(Tmp("t.csv"), 3, TCSVDelimiters::csvSemicolon, true, true));
}

void CurveFitSeeds() {
  TCurveFit f(nullptr);
  // Six points x = i * 0.5, y = i * i - 2, from (0.5, -1) to (3, 34); the curvefit seed takes no
  // option byte, hence -1.
  for (int i = 1; i <= 6; ++i) f.EnterStatValue(i * 0.5, i * i - 2.0);
  Seed("curvefit_asc", "points", -1, f.ExportAsASC(Tmp("f.asc"), "seed points", 5));
}

void KohonenSeeds() {
  TKohonen k(nullptr);
  k.SetNumInsens(3);
  k.SetSizeX(2);
  k.SetSizeY(2);
  k.SetComment("seed map");
  // Twelve weights of a 2 by 2 map over 3 inputs, each x - 0.5 * y + 0.25 * z: (2, 1, 3) gives 2 -
  // 0.5 + 0.75 = 2.25.
  for (int32_t x = 1; x <= 2; ++x)
    for (int32_t y = 1; y <= 2; ++y)
      for (int32_t z = 1; z <= 3; ++z) k.KohMat()->SetVal(x, y, z, x - 0.5 * y + 0.25 * z);
  TStringStream s;
  k.WriteToXMLStream(&s, true, "net2");
  Seed("kohonen_xml", "stream", 1, s.DataString());
  Seed("kohonen_xml", "file", 2, s.DataString());
}

void StringAndAssocSeeds() {
  TStringArray a(nullptr);
  // A 3 by 3 array with a cell at index 0, markup characters to escape and multibyte UTF-8 text,
  // written through the file writer and read back.
  a.Resize(3, 3);
  a.SetString(1, 1, "alpha");
  a.SetString(2, 2, "b <&> \"c\"");
  a.SetString(0, 3, "row head");
  a.SetString(3, 3, "\xC3\xA4\xE2\x82\xAC");
  a.SaveAsXMLFile(Tmp("a.xml"), "s1");
  Seed("strarray_xml", "array", 1, ReadAll(gTmp / "a.xml"));

  TAssocArray m(nullptr);
  // One entry of each value kind seeded: integer, double, text with markup, boolean, a 64-bit
  // integer (2^40 = 1099511627776, beyond 32 bits) and null.
  m.Add("one", Variant(1));
  m.Add("two", Variant(2.5));
  m.Add("Text", Variant(std::string("x <y>")));
  m.Add("flag", Variant(true));
  m.Add("big", Variant(static_cast<int64_t>(1) << 40));
  m.Add("none", Variant::Null());
  TMemoryStream s;
  m.WriteToXMLStream(&s, true, "a1");
  Seed("assocarray_xml", "array", 2, StreamBytes(s));
  // Hand-written attribute text, not a writer's output, under mode 1.
  Seed("assocarray_xml", "attributes", 1, "a=1 b=\"two words\" c=&amp;");
}

void VectorSeeds() {
  TVector v(nullptr);
  v.Resize(5);
  // Values i * 1.25 - 3: -1.75, -0.5, 0.75, 2 and 3.25.
  for (int32_t i = 1; i <= 5; ++i) v.SetVal(i, i * 1.25 - 3);
  v.StoreOnFile(1, 5, 4, Tmp("v.txt"));
  const std::string text = ReadAll(gTmp / "v.txt");
  // The same text with bit 3 of the mode set and clear, so both settings of the adjust flag the
  // vector harness takes from that bit are seeded.
  Seed("vector_files", "text", 0 | 8, text);
  Seed("vector_files", "text_fixed", 0, text);
  // Bare values, one per CRLF line, one of them with an exponent.
  Seed("vector_files", "bare", 1 | 8, "1.5\r\n-2\r\n3e4\r\n");
  TIntVector iv(nullptr);
  iv.Resize(4);
  // Values i * 7 - 10: -3, 4, 11 and 18.
  for (int32_t i = 1; i <= 4; ++i) iv.SetVal(i, i * 7 - 10);
  iv.StoreOnFile(1, 4, Tmp("iv.txt"));
  Seed("vector_files", "int_text", 2 | 8, ReadAll(gTmp / "iv.txt"));
  TMemoryStream* s = nullptr;
  // s goes in as a null pointer and is read and deleted afterwards, so this code relies on the
  // first call creating the stream; the second call writes another record into it, giving two
  // records back to back for the harness's record loop.
  v.SaveToStream(s, 0, 0);
  v.SaveToStream(s, 2, 4);
  Seed("vector_files", "record", 3 | 8, StreamBytes(*s));
  delete s;
  TMemoryStream* is = nullptr;
  iv.SaveToStream(is, 0, 0);
  Seed("vector_files", "int_record", 4 | 8, StreamBytes(*is));
  delete is;
}

void MatrixSeeds() {
  TMatrix m(nullptr);
  // A 3 by 2 matrix with element c - 0.5 * r, so (3, 2) holds 2.
  m.Resize(3, 2);
  for (int32_t c = 1; c <= 3; ++c)
    for (int32_t r = 1; r <= 2; ++r) m.SetVal(c, r, c - r * 0.5);
  m.SetDataID("seed");
  m.StoreOnFile(0, 0, 0, 0, Tmp("m.txt"));
  Seed("matrix_files", "text", 0 | 16, ReadAll(gTmp / "m.txt"));
  // Bare rows of 3, 2 and 4 values separated by spaces, commas and semicolons.
  Seed("matrix_files", "bare", 0 | 16 | 64, "1 2 3\r\n4,5\r\n6;7;8;9\r\n");
  m.SaveBinary(Tmp("m.bin"));
  // One binary file seeded under modes 2 and 6.
  Seed("matrix_files", "binary", 2, ReadAll(gTmp / "m.bin"));
  Seed("matrix_files", "header", 6, ReadAll(gTmp / "m.bin"));
  TMemoryStream* s = nullptr;
  m.SaveToStream(s, 0, 0, 0, 0);
  Seed("matrix_files", "record", 4 | 16, StreamBytes(*s));
  delete s;

  TIntMatrix im(nullptr);
  im.Resize(4, 3);
  im.SetVal(1, 1, 5);
  im.SetVal(4, 2, -7);
  // A value of 2^30, near the top of the 32-bit range, beside a negative one.
  im.SetVal(2, 3, 1 << 30);
  im.StoreOnFile(0, 0, 0, 0, Tmp("im.txt"));
  Seed("matrix_files", "int_text", 1 | 16, ReadAll(gTmp / "im.txt"));
  im.SaveBinary(Tmp("im.bin"));
  Seed("matrix_files", "int_binary", 3, ReadAll(gTmp / "im.bin"));
  TMemoryStream* is = nullptr;
  im.SaveToStream(is, 0, 0, 0, 0);
  Seed("matrix_files", "int_record", 5 | 16, StreamBytes(*is));
  delete is;
  // The sparse form is seeded under mode 7, with and without bit 5.
  im.StoreSparseMat(Tmp("im.sparse"));
  Seed("matrix_files", "sparse", 7, ReadAll(gTmp / "im.sparse"));
  Seed("matrix_files", "sparse_into_sparse", 7 | 32, ReadAll(gTmp / "im.sparse"));

  Seed("matrix_xml", "matrix", 0, XmlOf(m, "m1"));
  Seed("matrix_xml", "matrix_file", 1 | 8, XmlOf(m, "m1"));
  Seed("matrix_xml", "int", 2, XmlOf(im, ""));
  Seed("matrix_xml", "int_sparse", 3, XmlOf(im, ""));
  TMat3D m3(nullptr);
  m3.Resize(2, 2, 3);
  m3.SetVal(1, 2, 3, -1.5);
  // A value of 1e-300, close to the smallest normal double, beside a negative one.
  m3.SetVal(2, 1, 1, 1e-300);
  Seed("matrix_xml", "m3d", 4, XmlOf(m3, ""));
  TMat4D m4(nullptr);
  m4.Resize(2, 3, 2, 2);
  // Each element spells its indices as decimal digits, x + 10y + 100z + 1000t: (2, 3, 1, 2) holds
  // 2132.
  for (int32_t t = 1; t <= 2; ++t)
    for (int32_t z = 1; z <= 2; ++z)
      for (int32_t y = 1; y <= 3; ++y)
        for (int32_t x = 1; x <= 2; ++x) m4.SetVal(x, y, z, t, x + 10 * y + 100 * z + 1000 * t);
  m4.SaveAsXMLFile(Tmp("m4.xml"), "");
  Seed("matrix_xml", "m4d", 5, ReadAll(gTmp / "m4.xml"));

  m4.SetDataID("four");
  m4.SaveBinary(Tmp("m.m4d"), 1, 2);
  const std::string file4 = ReadAll(gTmp / "m.m4d");
  // The mat4d seeds take no single option byte: each starts with three bytes of its own, a mode 0
  // to 4 then 1 and 2, and all_slots uses three zeros.
  for (int mode = 0; mode < 5; ++mode)
    Seed("mat4d_file", "file_" + std::to_string(mode), -1, std::string{static_cast<char>(mode), 1, 2} + file4);
  Seed("mat4d_file", "all_slots", -1, std::string{0, 0, 0} + file4);
}

void TextSeeds() {
  TDataTable t(nullptr);
  Table(t);
  TStringStream xs;
  t.WriteToXMLStream(&xs, true, 4, "t1");
  TMatrix m(nullptr);
  m.Resize(2, 2);
  m.SetVal(1, 2, 3.5);
  // The same matrix XML under modes 0 to 3, one for each tag reader of the tags harness: string,
  // detect, stream and text file.
  for (int mode = 0; mode < 4; ++mode) Seed("tags_streams", "xml_" + std::to_string(mode), mode, XmlOf(m, "m"));
  Seed("tags_streams", "table", 2, xs.DataString());
  // For mode 4: the name id on the first line, then attribute text with an escaped ampersand for
  // XmlUnescape.
  Seed("tags_streams", "attrib", 4, "id\ntype=\"TMatrix\" id=\"a&amp;b\" n=3");
  // Mode 77 = 5 | 8 | 64 picks the line readers with options 1 and 2, over CRLF, LF, CR and a last
  // line without an ending.
  Seed("tags_streams", "lines", 5 | 8 | 64, "one\r\ntwo\nthree\rfour");
  TMemoryStream* vs = nullptr;
  TVector v(nullptr);
  v.Resize(3);
  v.SetVal(2, -0.1);
  v.SaveToStream(vs, 0, 0);
  // A vector record as the binary input that mode 6 reads as extended, double and long integer
  // values.
  Seed("tags_streams", "binary", 6, StreamBytes(*vs));
  delete vs;
  // Mode 15: 15 % 8 = 7 selects the number scanners, with the flag set and 1.
  Seed("tags_streams", "numbers", 7 | 8, "12 -3.5e2 0x1F 4,25 +7");

  // Hand-written inputs for the scanners harness, with low values 0 to 6 in their mode bytes and
  // option bits above them.
  Seed("scanners", "decimal", 0, "  -12345xyz");
  Seed("scanners", "hex", 1, "$1aF0 ");
  Seed("scanners", "float", 2 | 64, "-1.25e-3 ");
  Seed("scanners", "float_comma", 2 | 64 | 128, "3,5E7");
  Seed("scanners", "degrees", 3 | 64, "47 12' 30.5\"N");
  Seed("scanners", "binary", 4, "101101b");
  Seed("scanners", "octal", 5, "7771");
  // The date seeds hold a format line and then a text line.
  Seed("scanners", "date", 6 | 8, "dd.mm.yyyy hh:nn:ss\n24.12.2024 18:30:05");
  Seed("scanners", "date_words", 6 | 16, "mmm d, yyyy\nDecember 5, 1999");

  // Each regex seed holds a pattern line and then a subject line.
  Seed("regex", "groups", 0, "a[bc]*d+e?\\.$\nxxabcbddde.");
  Seed("regex", "classes", 1, "^[0-9a-f]+[^xyz]\\d\nDEADbeef9 7");
  Seed("regex", "any", 2, ".*[*]\nfoo*");

  Seed("html", "template", 0, "<html><#title x=1>\r\n<p><#body a=\"b c\"></p></html>");
  // A URL with valid escapes, an invalid one and one cut short at the end.
  Seed("html", "url", 1, "a%20b+c%zz%C3%A4?x=1&y=%2");
  Seed("html", "words", 2 | 16, "<b>Two words</b> and 3 numbers");

  TMemoryStream in, out;
  const std::string plain = "The seed text, with a binary tail \x01\x02\xFF\x00 and four zeros \0\0\0\0.";
  in.WriteBuffer(plain.data(), static_cast<int64_t>(plain.size()));
  in.SetPosition(0);
  // The encoder reads in from position 0, set just above, and writes into out; the seed is out's
  // bytes.
  EncodeASCII85(&in, &out);
  Seed("ascii85", "text", -1, StreamBytes(out));
}

// Structure files: every reader's format, written by the connection table's writers where
// it has one.
void ChemSeeds() {
  // Five atoms of atomic numbers 6, 6, 8, 7 and 17; the second gets a mass one above IntAtWeight,
  // and Coords[1] steps by 1.5 so no two atoms coincide.
  TCTab t(nullptr);
  const int z[] = {6, 6, 8, 7, 17};
  for (int i = 0; i < 5; ++i) {
    CTElem e;
    e.AtNum = static_cast<uint8_t>(z[i]);
    e.AtWeight = static_cast<uint16_t>(IntAtWeight(z[i]) + (i == 1 ? 1 : 0));
    e.Coords[1] = 1.5f * static_cast<float>(i);
    e.Coords[2] = i % 2 ? 0.75f : -0.5f;
    t.AddAtom(e);
  }
  // Bonds 1-2, 2-3 (with 2 as its order argument), 2-4 and 4-5, then charge +1 on atom 4.
  t.MakeConnection(1, 2, 1);
  t.MakeConnection(2, 3, 2);
  t.MakeConnection(2, 4, 1);
  t.MakeConnection(4, 5, 1);
  t.SetCharge(4, 1);
  t.SetStrucName("Seed structure");
  TMemoryStream ct;
  t.WriteToMDLCTabStream(&ct);
  Seed("chem_files", "ctab", 0, StreamBytes(ct));
  // The connection table is seeded under modes 0 and 4, the molfile under 1 and 3.
  Seed("chem_files", "ctab_stream", 4, StreamBytes(ct));
  TMemoryStream mol;
  std::string user = "QY";
  t.WriteToMDLMolStream(&mol, user, "seeds", 1, "seed");
  const std::string molText = StreamBytes(mol);
  Seed("chem_files", "mol", 1, molText);
  Seed("chem_files", "mol_stream", 3, molText);
  // Two molfile records, the first followed by two data fields, each record closed by a $$$$ line.
  Seed("chem_files", "sdf", 2,
       molText + "> <MELTP>\r\n12.5\r\n\r\n> <CAS_RN>\r\n64-17-5\r\n\r\n$$$$\r\n" + molText + "$$$$\r\n");
  // Charges and mass numbers in the charge and isotope lines only (0 in the atom block),
  // behind alias and atom value lines, as other programs write them; then a record of the
  // library's writer with a charge beyond the atom block's codes, which lists every charge
  // in those lines.
  const std::string otherProgram =
      "Lines\r\n  other   0101261200\r\n\r\n  3  2  0  0  0  0  0  0  0  0999 V2000\r\n"
      "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\r\n"
      "    1.5000    0.0000    0.0000 N   0  0  0  0  0  0  0  0  0  0  0  0\r\n"
      "    3.0000    0.5000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\r\n"
      "  1  2  1  0\r\n  2  3  1  0\r\nA    1\r\nMe\r\nV    2 value\r\nM  CHG  2   2   1   3  -1\r\n"
      "M  ISO  1   1  13\r\nM  END\r\n> <MELTP>\r\n1.5\r\n\r\n$$$$\r\n";
  // Charges -1 and 5 hold only for this record; they are set back to 0 and 1 so the clear-text
  // file below is written from the table as it was.
  t.SetCharge(3, -1);
  t.SetCharge(4, 5);
  TMemoryStream charged;
  t.WriteToMDLMolStream(&charged, user, "seeds", 2, "seed");
  t.SetCharge(3, 0);
  t.SetCharge(4, 1);
  Seed("chem_files", "sdf_lines", 2, otherProgram + StreamBytes(charged) + "$$$$\r\n");
  {
    TTextFile w(Tmp("contab.txt"));
    w.Rewrite();
    t.WriteToClearTextFile(w);
    w.CloseFile();
  }
  Seed("chem_files", "contab", 5, ReadAll(Tmp("contab.txt")));
  // A hand-written CTABG record of two atoms for mode 6.
  Seed("chem_files", "ctabg", 6,
       "/CTABG 3 2\r\n Methanol\r\n6 12 1 0 10 20 2 0 0 0 0 0 0 0 1 0 0 0 0 0 0 0\r\n"
       "8 16 1 -1 30 40 1 0 0 0 0 0 0 0 1 0 0 0 0 0 0 0\r\n");
  // Structures whose hydrogen counts need care, as fragments of one table: methyl
  // isocyanide with a deuterium atom on a second isocyanide nitrogen (D-N#C), a nitrile
  // oxide HC#N+-O-, protonated methyl isocyanide CH3-N+#CH and a nitrogen with charge -3
  // and a deuterium atom.
  {
    TCTab h(nullptr);
    struct TAtom {
      int z, mass, charge;
    };
    // Atom i + 1 in the bond list is atoms[i]; mass 2 on atomic number 1 is deuterium. Bonds 2-3,
    // 5-6, 7-8 and 11-12 carry 3, and the fragments are atoms 1-3, 4-6, 7-9, 10-12 and 13-14.
    const TAtom atoms[] = {{6, 12, 0}, {7, 14, 0}, {6, 12, 0}, {1, 2, 0},  {7, 14, 0}, {6, 12, 0}, {6, 12, 0},
                           {7, 14, 1}, {8, 16, -1}, {6, 12, 0}, {7, 14, 1}, {6, 12, 0}, {7, 14, -3}, {1, 2, 0}};
    for (int i = 0; i < 14; ++i) {
      CTElem e;
      e.AtNum = static_cast<uint8_t>(atoms[i].z);
      e.AtWeight = static_cast<uint16_t>(atoms[i].mass);
      e.Charge = static_cast<int8_t>(atoms[i].charge);
      e.Coords[1] = 1.5f * static_cast<float>(i);
      e.Coords[2] = i % 2 ? 0.75f : -0.5f;
      h.AddAtom(e);
    }
    const int bonds[][3] = {{1, 2, 1}, {2, 3, 3}, {4, 5, 1}, {5, 6, 3}, {7, 8, 3},
                            {8, 9, 1}, {10, 11, 1}, {11, 12, 3}, {13, 14, 1}};
    for (const auto& b : bonds) h.MakeConnection(b[0], b[1], static_cast<uint8_t>(b[2]));
    h.SetStrucName("Hydrogen counts");
    TMemoryStream hm;
    h.WriteToMDLMolStream(&hm, user, "seeds", 3, "seed");
    Seed("chem_files", "hydrogens", 1, StreamBytes(hm));
  }
}

void PictureSeeds() {
  fuzz::EnsureGuiApp();
  // A 5 by 3 bitmap with one red pixel at (1, 1), saved as BMP, PNG and JPG bytes.
  TBitmap b(5, 3);
  b.Canvas()->SetPixels(1, 1, clRed);
  const std::string bmp = b.SaveToBytes("BMP"), png = b.SaveToBytes("PNG"), jpg = b.SaveToBytes("JPG");
  Seed("pictures", "bmp_bytes", 0, bmp);
  Seed("pictures", "png_bytes", 0, png);
  Seed("pictures", "bmp_stream", 1, bmp);
  Seed("pictures", "bmp_size", 2, bmp);
  Seed("pictures", "png_size", 2 | 8, png);
  Seed("pictures", "jpeg", 3, jpg);
  Seed("pictures", "jpeg_picture", 5 | 16, jpg);
  // A top-down BMP: the same picture with a negative height and its rows reversed.
  std::string td = bmp;
  const int32_t h = 3;
  const int32_t neg = -h;
  // Offset 22 of a BMP is the height in its info header, after the 14-byte file header and the
  // size and width fields; neg's bytes go in host order, which is the format's little-endian order
  // on a little-endian host.
  td.replace(22, 4, reinterpret_cast<const char*>(&neg), 4);
  Seed("pictures", "bmp_topdown", 0, td);
  Seed("pictures", "bmp_topdown_size", 2, td);
  TMetafile mf;
  mf.SetWidth(20);
  mf.SetHeight(10);
  TMemoryStream ms;
  mf.SaveToStream(&ms);
  // StreamBytes reads from position 0 each time, so both seeds hold the same bytes.
  Seed("pictures", "svg", 4, StreamBytes(ms));
  Seed("pictures", "svg_picture", 5 | 24, StreamBytes(ms));
}


// The seven files of a database packed as the geodb harness takes them: each as a 32-bit
// little-endian length and its bytes (0xFFFFFFFF: the file is not there).
std::string PackDatabase(const std::string& Base, int Missing = -1) {
  // Missing drops one file: index 4 is .qyrgi2, as in the no_index seed. A file not on disk that
  // is not Missing is packed as length 0; a 300-byte file gets the length bytes 2C 01 00 00.
  static const char* const ext[7] = {".qyrgds", ".qyrgdd", ".qyrgi0", ".qyrgi1", ".qyrgi2", ".qyrgi3", ".qyrgi4"};
  std::string r;
  for (int i = 0; i < 7; ++i) {
    const std::string b = i == Missing ? std::string() : ReadAll(Base + ext[i]);
    const uint32_t n = i == Missing ? 0xFFFFFFFFu : static_cast<uint32_t>(b.size());
    for (int k = 0; k < 4; ++k) r.push_back(static_cast<char>(n >> (8 * k)));
    r += b;
  }
  return r;
}

// A file as the geodb harness takes the journal and the two files a garbage collection
// renames: a 32-bit little-endian length and its bytes, 0xFFFFFFFF when it is not there.
std::string PackPendingFile(const std::string& Name) {
  // A file not on disk becomes four 0xFF bytes with nothing after, unlike PackDatabase, which
  // packs it as length 0.
  if (!fs::exists(Name)) return std::string(4, '\xFF');
  const std::string b = ReadAll(Name);
  std::string r;
  for (int k = 0; k < 4; ++k) r.push_back(static_cast<char>(static_cast<uint32_t>(b.size()) >> (8 * k)));
  return r + b;
}

// The database's files right after the step named gSeedStep of a change (what a crash
// there leaves), taken by the writers' step hook while the change goes on to its end.
std::string gSeedBase, gSeedStep, gSeedState;

// Runs at every step of a change but captures only the named one; if that step comes more than
// once, the last capture stands. The state has ten entries: the seven files, then the journal,
// .qyrgdd.new and .qyrgds.new.
void SeedCapture(const char* Step) {
  if (gSeedStep != Step) return;
  gSeedState = PackDatabase(gSeedBase);
  for (const char* e : {".qyrgdj", ".qyrgdd.new", ".qyrgds.new"}) gSeedState += PackPendingFile(gSeedBase + e);
}

std::string StateAfter(const std::string& Base, const char* Step, const std::function<void(TGeoDB&)>& Change) {
  gSeedBase = Base;
  gSeedStep = Step;
  // Cleared first, so a change that never reaches the step yields an empty state.
  gSeedState.clear();
  gdbimpl::SetStepHook(&SeedCapture);
  {
    TGeoDB db(nullptr);
    db.SetDBName(Base);
    Change(db);
  }
  // The hook is removed only after db is destroyed at the end of the inner scope, so steps taken
  // during its destruction are captured too.
  gdbimpl::SetStepHook(nullptr);
  return gSeedState;
}

// Databases written by the component itself: an item of every kind, polygons, a BLOB.
void GeoDBSeeds() {
  // The base database that every geodb seed and copy below starts from; its files are read only
  // after db leaves its scope.
  const std::string base = Tmp("seeddb");
  {
    TGeoDB db(nullptr);
    db.SetDBName(base);
    db.SetDescription("Seed database");
    db.SetRevision(3);
    const TgdbPolygon square = {{47.0f, 8.0f}, {47.0f, 9.0f}, {46.0f, 9.0f}, {46.0f, 8.0f}};
    const TgdbPolygon line = {{46.5f, 7.5f}, {46.7f, 7.9f}, {46.9f, 8.4f}};
    db.AddBorder("Border", square, true, 45000.5, 1, 0, 0, 0, 0, 0.0f, 1, 11);
    db.AddTown("Town", 45001.25, 2, {46.95f, 7.45f}, 540.0f, 2, 12);
    db.AddCity("City", square, true, 45002.0, 0, 0, 0, 0, 0, 400.0f, 3, 13);
    db.AddLake("Lake", square, 45003.0, 0, 0, 0, 0, 0, 372.0f, 4, 14);
    db.AddRiver("River", line, 45004.0, 0, 0, 0, 0, 0, 0.0f, 5, 15);
    db.AddRoad("Road", line, 45005.0, 0, 0, 0, 0, 0, 0.0f, 6, 16);
    db.AddRoute("Route", line, 45006.0, 0, 0, 0, 0, 0, 0.0f, 7, 17);
    TMetaInfo mi;
    mi.Keywords = "seed, blob";
    mi.Caption = "A seed BLOB";
    mi.FilePath = "seed.bin";
    mi.Descriptor = "bytes";
    mi.Comment = "written by the seed program";
    const std::string blob = "BLOB data \x01\x02\x03 of the seed database";
    db.AddBLOB("blob.bin", 45007.0, 0, 46.0f, 47.0f, 8.0f, 9.0f, 0.0f, 8, 18, mi, blob.data(),
               static_cast<int32_t>(blob.size()));
    db.AddTown("Stadt Zuerich", 45008.0, 0, {47.37f, 8.54f}, 408.0f, 2, 19);
  }
  // One pack seeded under several modes; no_index leaves out .qyrgi2, and system_record holds only
  // the first gdbSysRecSize bytes of the data file.
  const std::string db = PackDatabase(base);
  Seed("geodb", "read", 0, db);
  Seed("geodb", "read_lazy_files", 4 | 8, db);
  Seed("geodb", "collect", 1, db);
  Seed("geodb", "change", 2, db);
  Seed("geodb", "change_lazy", 2 | 4, db);
  Seed("geodb", "no_index", 0, PackDatabase(base, 4));
  Seed("geodb", "system_record", 3, ReadAll(base + ".qyrgdd").substr(0, gdbSysRecSize));
  {
    // An empty database as the component creates it.
    TGeoDB e(nullptr);
    e.SetDBName(Tmp("emptydb"));
  }
  Seed("geodb", "empty", 2, PackDatabase(Tmp("emptydb")));

  // Changes a crash stopped, as the next opening finds them (the journal and the two files
  // a garbage collection renames follow the seven files in the input): a garbage
  // collection between its two renames, a deletion between its two writes.
  const auto copyOf = [&](const char* Name) {
    // Copies the seven files of base under a new name, overwriting any earlier copy, so the second
    // pendingdb starts again from base without the town the first one replaced.
    const std::string copy = Tmp(Name);
    for (const char* e : {".qyrgds", ".qyrgdd", ".qyrgi0", ".qyrgi1", ".qyrgi2", ".qyrgi3", ".qyrgi4"})
      fs::copy_file(base + e, copy + e, fs::copy_options::overwrite_existing);
    return copy;
  };
  {
    const std::string copy = copyOf("pendingdb");
    {
      TGeoDB p(nullptr);
      p.SetDBName(copy);
      // Item 2 is replaced in its own scope, so the garbage collection below runs on a database
      // that has been changed.
      p.ReplaceTown(2, "Moved town", 45010.0, 0, {46.0f, 7.0f}, 0.0f, 2, 12);
    }
    Seed("geodb", "pending_pack", 0,
         StateAfter(copy, "pack: data file renamed", [](TGeoDB& d) { d.GarbageCollection(); }));
  }
  Seed("geodb", "pending_delete", 2,
       StateAfter(copyOf("pendingdb"), "delete: last record moved", [](TGeoDB& d) { d.DeleteData(2); }));

  // The same as the earlier version of the component left them, whose journals record
  // nothing about the files: a garbage collection whose journal is written (the new data
  // file and summary beside the old ones) and a deletion between its two writes.
  const auto lengthOf = [](const std::string& b) {
    // The same length prefix as PackPendingFile, for bytes held in memory.
    std::string r;
    for (int k = 0; k < 4; ++k) r.push_back(static_cast<char>(static_cast<uint32_t>(b.size()) >> (8 * k)));
    return r + b;
  };
  // Every journal written below starts with this line.
  const std::string head = "qyr geographic database journal\n";
  {
    const std::string copy = Tmp("packdb");
    for (const char* e : {".qyrgds", ".qyrgdd", ".qyrgi0", ".qyrgi1", ".qyrgi2", ".qyrgi3", ".qyrgi4"})
      std::filesystem::copy_file(base + e, copy + e, std::filesystem::copy_options::overwrite_existing);
    TGeoDB p(nullptr);
    p.SetDBName(copy);
    p.ReplaceTown(2, "Moved town", 45010.0, 0, {46.0f, 7.0f}, 0.0f, 2, 12);
    p.DeleteData(3);
    // before holds the seven files ahead of the collection; the seed follows them with the journal
    // text, then the data file and summary after the collection, in the order SeedCapture uses for
    // the journal, .qyrgdd.new and .qyrgds.new.
    const std::string before = PackDatabase(copy);
    p.GarbageCollection();
    p.SetDBName("");
    Seed("geodb", "pending_pack_earlier_version", 0,
         before + lengthOf(head + "pack\nend\n") + lengthOf(ReadAll(copy + ".qyrgdd")) +
             lengthOf(ReadAll(copy + ".qyrgds")));
  }
  {
    // A deletion of item 2 whose last record is written over it, the file not cut yet.
    std::string sum = ReadAll(base + ".qyrgds");
    // The summary is taken as n records of 120 bytes; the last one is copied over record 2, bytes
    // 120 to 239, and hex gives two lowercase digits per byte, so 0x3A becomes 3a.
    const std::size_t n = sum.size() / 120;
    const std::string last = sum.substr((n - 1) * 120, 120);
    std::string hex;
    for (unsigned char c : last) {
      hex += "0123456789abcdef"[c >> 4];
      hex += "0123456789abcdef"[c & 15];
    }
    sum.replace(120, 120, last);
    // The changed summary replaces the first packed entry, which takes 4 + n * 120 bytes; the
    // journal line names item 2, the count n and the saved record, and no entries follow it.
    std::string packed = lengthOf(sum) + PackDatabase(base).substr(4 + n * 120);
    Seed("geodb", "pending_delete_earlier_version", 2,
         packed + lengthOf(head + "delete 2 " + std::to_string(n) + " " + hex + "\nend\n"));
  }
}

// Corners spanning 40 to 50 and 10 to 20, nine quads stored from index 1 (i = 1, j = 2 gives {45,
// 20, 200, 50}), and four lines: parallels at 42 and 48, meridians at 12 and 18.
TCalibData SeedCalibration() {
  TCalibData d;
  d.MapFName = "seed.jpg";
  d.Caption = "Seed map <1> & \"2\"";
  d.Corners[TCorners::gcoTopLeft] = {50.0, 10.0};
  d.Corners[TCorners::gcoBottomLeft] = {40.0, 10.0};
  d.Corners[TCorners::gcoBottomRight] = {40.0, 20.0};
  d.Corners[TCorners::gcoTopRight] = {50.0, 20.0};
  d.Resolution = 5000.0;
  d.UTMZone = 33;
  d.Ellipsoid = TGeoEllipsoid::gelGRS80;
  int n = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) d.CalQuads[++n] = TCalQuad{40.0 + 5.0 * i, 10.0 + 5.0 * j, 100 * j, 100 - 50 * i};
  d.NumCalQuads = n;
  const double values[4] = {42.0, 48.0, 12.0, 18.0};
  for (int l = 1; l <= 4; ++l) {
    TCalibLine& L = d.CalLines[l];
    L.LineType = l <= 2 ? TGratLineKind::gtlParallel : TGratLineKind::gtlMeridian;
    L.LineValue = values[l - 1];
    L.NumPoints = 3;
    // Three points per line, off a straight line by k % 2: the line at 42 gets y = 100 - (42 - 40)
    // * 10 = 80, so (50, 81), (100, 80), (150, 81); the one at 12 gets x = (12 - 10) * 20 = 40, so
    // (41, 30), (40, 60), (41, 90).
    for (int k = 1; k <= 3; ++k)
      L.CalPoints[k] = l <= 2 ? TPoint{50 * k, int32_t(100 - (values[l - 1] - 40.0) * 10.0) + k % 2}
                              : TPoint{int32_t((values[l - 1] - 10.0) * 20.0) + k % 2, 30 * k};
  }
  d.NumCalLines = 4;
  return d;
}

std::string RawCalDoc(const TCalibData& d, TCalibModel Model, const std::string& Id) {
  // Each call rewrites the same scratch file and returns its contents.
  const std::string f = Tmp("cal.xml");
  TTextFile w(f);
  w.Rewrite();
  WriteRawCalDataToOpenXMLFile(w, true, Id, d, Model);
  w.CloseFile();
  return ReadAll(f);
}

// The map control's documents, written by their writers.
void GeoMapSeeds() {
  fuzz::EnsureGuiApp();
  const TCalibData cal = SeedCalibration();
  // The biquadratic document is seeded under four modes, each other model once.
  const std::string quads = RawCalDoc(cal, TCalibModel::cmBiquadraticPn, "m1");
  Seed("geomap", "cal_file", 0 | 8, quads);
  Seed("geomap", "cal_open_file", 2, quads);
  Seed("geomap", "cal_parse", 3 | 8, quads);
  Seed("geomap", "cal_image", 0 | 16, quads);
  Seed("geomap", "cal_lines", 0, RawCalDoc(cal, TCalibModel::cmParabolicIp, ""));
  Seed("geomap", "cal_utm", 2 | 16, RawCalDoc(cal, TCalibModel::cmUTM, "utm"));
  Seed("geomap", "cal_conic", 3 | 16, RawCalDoc(cal, TCalibModel::cmConicConformal, ""));
  Seed("geomap", "cal_miller", 1, RawCalDoc(cal, TCalibModel::cmMillerCylindrical, ""));
  Seed("geomap", "cal_equirect", 0, RawCalDoc(cal, TCalibModel::cmEquiRect, ""));
  {
    // The stream form of the control's writer, from a control that read the document.
    TGeoMap m(nullptr);
    // The handler clears the file name it is given.
    m.OnMapImageRequest = [](TObject*, std::string& File) { File.clear(); };
    // The document is read into the control from a memory stream rewound to 0 and then written out
    // again in the stream form.
    TMemoryStream in;
    in.WriteBuffer(quads.data(), static_cast<int64_t>(quads.size()));
    in.SetPosition(0);
    m.LoadCalDataFromXML(&in, "m1");
    TMemoryStream s;
    m.SaveCalDataAsXML(&s, "m1");
    Seed("geomap", "cal_stream", 1 | 8, StreamBytes(s));

    // Four landmarks through different AddLandMark forms, with markup and an ampersand in their
    // texts, written to a scratch file and seeded under three modes.
    m.AddLandMark(47.5, 12.25, 400.0);
    m.AddLandMark(46.0, 15.5, 1200.0, "Peak", 45000.75, "Peak <caption>", 10, clBlue);
    m.AddLandMark(45.25, 10.0, 0.0, TLandMarkElement::lmArrowTo, 3, "Arrow", 45001.0, 42, clRed, clYellow, 6, true,
                  135, 25);
    m.AddLandMark(-33.9, 151.2, 5.0, "Sydney & co", 10, clGreen);
    m.SaveLandmarks(Tmp("lm.xml"), "m1");
    const std::string lm = ReadAll(Tmp("lm.xml"));
    Seed("geomap", "landmarks_open", 4 | 8, lm);
    Seed("geomap", "landmarks_file", 5, lm);
    Seed("geomap", "landmarks_drawn", 5 | 16, lm);
  }
  TSymbolRepository r(nullptr);
  r.SetNEntries(3);
  // s is reused for all three entries, so a field set for one entry carries over to the next
  // unless it is set again.
  TSymbol s = DefaultSymbolRecord();
  s.Name = "Default cross";
  r.SetValues(1, s);
  s.Properties = TSymbolProperties{TLandMarkElement::lmSpade, 12, clRed, clWhite, true, 45, 0};
  s.Name = "Spade \"red\"";
  s.Category = 4;
  r.SetValues(2, s);
  s.Properties = TSymbolProperties{TLandMarkElement::lmArrowFrom, 5, clBlack, clAqua, false, 270, 30};
  s.Name = "Arrow";
  s.Category = 7;
  r.SetValues(3, s);
  r.StoreOnFile(Tmp("sym.xml"), "m1");
  const std::string sym = ReadAll(Tmp("sym.xml"));
  Seed("geomap", "symbols_open", 6 | 8, sym);
  Seed("geomap", "symbols_file", 7, sym);
}
// The text label's element and the palette file, written by their own writers.
void LabelPaletteSeeds() {
  TCustomTextLabel l;
  l.SetTxtLblPosX(12.5);
  l.SetTxtLblPosY(-0.25);
  l.SetTxtLblCaption("Peak <A> & B\nsecond line");
  l.SetTxtLblColorBkg(0x80FF00);
  l.SetTxtLblShadowDx(3);
  l.SetTxtLblShadowDy(-2);
  l.SetTxtLblLayer(7);
  l.SetTxtLblTranspar(true);
  l.SetTxtLblAlignment(TAlignment::taRightJustify);
  l.SetTxtLblVertAlignment(TVerticalAlignment::vaBottom);
  // Writes the label element to a scratch file and returns the file's bytes.
  const auto write = [&](const char* file, bool header, const std::string& id, int32_t indent) {
    TTextFile w(Tmp(file));
    w.Rewrite();
    l.WriteToOpenXMLFile(w, header, id, indent);
    w.CloseFile();
    return ReadAll(Tmp(file));
  };
  const std::string first = write("l1.xml", true, "Chart1", 1);
  Seed("label_palette", "label", 0, first);
  l.SetTxtLblCaption("");
  // A second element with an empty caption, no header, id L1 and indent 4, seeded after the first
  // so one input holds two elements.
  const std::string second = write("l2.xml", false, "L1", 4);
  Seed("label_palette", "label_id", 1, first + second);
  // The first half of the first document's bytes, cut before its end.
  Seed("label_palette", "label_unclosed", 0, first.substr(0, first.size() / 2));

  TColorArray a(nullptr);
  a.Resize(5);
  // A colour with its high byte set, beside the named ones.
  const TColor cols[] = {clRed, clLime, clBlue, static_cast<TColor>(0xFF00000F), clWhite};
  for (int32_t i = 1; i <= 5; ++i) a.SetColorElem(i, cols[i - 1]);
  a.StoreOnFile(1, 5, Tmp("p.pal"));
  const std::string pal = ReadAll(Tmp("p.pal"));
  // The full palette under modes 8 to 11, then a file of entries 3 and 4 only.
  for (int mode = 8; mode < 12; ++mode) Seed("label_palette", "palette_" + std::to_string(mode), mode, pal);
  a.StoreOnFile(3, 4, Tmp("p2.pal"));
  Seed("label_palette", "palette_range", 9, ReadAll(Tmp("p2.pal")));
}

// The report list document of a small table with every element kind, for each reader.
void RepListSeeds() {
  // Three columns and four rows with text in column 0, a box column, a radio column, and rows 1
  // and 3 checked in column 2.
  TRLData d(nullptr);
  d.SetNrCols(3);
  d.SetNrRows(4);
  d.SetColName(1, "Name");
  d.SetColName(2, "Done");
  d.SetColName(3, "Rest <&>");
  d.SetColumnFormat(1, "[i][80]rix4");
  d.SetColCheckMode(2, TCheckMode::cmBox);
  d.SetColCheckMode(3, TCheckMode::cmRadio);
  d.SetCommonHeader("Seed list");
  d.SetComment("a \"comment\"");
  for (int32_t r = 1; r <= 4; ++r) {
    d.SetElem(0, r, "hidden " + std::to_string(r));
    d.SetElem(1, r, "row <" + std::to_string(r) + "> & more");
    d.SetElemChecked(2, r, r % 2 == 1);
  }
  const std::string doc = d.XMLText(true, "R1");
  // Odd modes get bit 3 as well: 0, 9, 2, 11, 4, 13, 6 and 15.
  for (int mode = 0; mode < 8; ++mode) Seed("replist", "doc_" + std::to_string(mode), mode | (mode % 2 ? 8 : 0), doc);
  TRLData other(nullptr);
  other.SetNrCols(1);
  // A one-column document without header followed by the full one.
  Seed("replist", "two_docs", 8, other.XMLText(false, "R0") + doc);
  // Lines ending in LF and CRLF, an empty line and a 300-character line.
  Seed("replist", "lines", 5 | 16, "first line\nsecond\r\nthird\n\n" + std::string(300, 'x') + "\n");
}

// What the controls' writers put on the clipboard or show, for the readers of that text.
void GuiTextSeeds() {
  TNTabEd ed(nullptr);
  ed.SetNrCols(3);
  ed.SetNrRows(3);
  for (int32_t c = 1; c <= 3; ++c)
    for (int32_t r = 1; r <= 3; ++r) ed.SetElem(c, r, c * 1.25 - r * 10);
  // Selecting all and copying puts the table on the clipboard, which is read back as text; the
  // second copy comes after full precision is switched on. Element (1, 1) is 1.25 - 10 = -8.75.
  ed.PopupMenuClickSelAll(&ed);
  ed.PopupMenuClickCopy(&ed);
  Seed("gui_text", "table_copy", 0, Clipboard()->AsText());
  ed.SetClipboardUseFullPrec(true);
  ed.PopupMenuClickCopy(&ed);
  Seed("gui_text", "table_copy_full", 0 | 16, Clipboard()->AsText());
  Seed("gui_text", "table_text", 0, "name\tvalue\n1,5\t-2e1\n####\t7\r\n");

  for (int f = 0; f < 8; ++f) {
    TNumIO2 n(nullptr);
    n.SetInFormatType(static_cast<TInFormat>(f));
    n.SetNioValue(f < 4 ? -1234.5 : 201);
    // The format sits in bits 4 to 6 of the mode, so format 5 gives 1 | 80 = 81; formats 0 to 3
    // show -1234.5 and 4 to 7 show 201.
    Seed("gui_text", "number_" + std::to_string(f), 1 | (f << 4), n.Text());
  }

  for (int f = 0; f < 8; ++f) {
    TNumIO n(nullptr);
    n.SetInputFormat(static_cast<TInFormat>(f));
    n.SetRangeLow(-1e6);
    n.SetRangeHigh(1e6);
    n.SetLabValue(f < 4 ? -1234.5 : 201);
    // Mode 3 | 12 | (f << 4) = 15 + 16f, so 47 for format 2.
    Seed("gui_text", "edit_number_" + std::to_string(f), 3 | (3 << 2) | (f << 4), n.Text());
  }

  TMolForm m(nullptr);
  m.SetMolFormula("(C H3)3 C Cl");
  // The formula text itself, its AsString(1) form, and its AsString(0) form with extra text
  // appended.
  Seed("gui_text", "formula_groups", 2, "(C H3)3 C Cl");
  Seed("gui_text", "formula_mass", 2, m.AsString(1));
  Seed("gui_text", "formula_parts", 2 | 16, m.AsString(0) + " 13C2 D");
}

// Scripts of operations on a file stream that reads, in the harness's coding: the file's
// size (three bytes), a pattern, then each operation's byte and its arguments.
class StreamScript {
 public:
  // Codes fill the low four bits of an operation byte and Do puts the variant in the high four, so
  // a seek from the end, variant 2, is 3 | 2 << 4 = 0x23.
  enum Code {
    Read = 0,
    ReadBuf = 2,
    Seek = 3,
    Position = 5,
    Size = 6,
    Copy = 7,
    CopyWhole = 8,
    Loop = 9,
    Append = 10,
    Cut = 11,
    Rewrite = 12,
    Reopen = 13,
    Peek = 14,
    PutBack = 15
  };
  StreamScript(int32_t FileSize, const std::string& Pattern) {
    // The size as three little-endian bytes, up to 16777215, then the pattern's length as one
    // byte: 300000 gives E0 93 04.
    for (int i = 0; i < 3; ++i) FBytes += static_cast<char>(FileSize >> (8 * i));
    FBytes += static_cast<char>(Pattern.size());
    FBytes += Pattern;
  }
  // An operation: its code, the variant (the origin of a seek, the bytes of a peek or a
  // put-back, LoadFromStream for a whole copy) and the bytes of its arguments.
  StreamScript& Do(Code C, int Variant = 0, const std::string& Args = {}) {
    FBytes += static_cast<char>(C | Variant << 4);
    FBytes += Args;
    return *this;
  }
  // Counts: 16 bits wide, near a multiple of the buffer, from the position to the end or
  // to the size the stream keeps.
  static std::string Wide(int32_t N) { return {2, static_cast<char>(N), static_cast<char>(N >> 8)}; }
  // A count is a tag byte and its data: Wide is tag 2 and 16 bits low byte first, so 1000 gives 2,
  // E8, 03; NearBlocks puts K above tag 4, so K = 2 gives 20, then D as one byte; ToEnd is tag 5
  // and ToKept tag 13, each with one byte D.
  static std::string NearBlocks(int K, int D) { return {static_cast<char>(4 | K << 3), static_cast<char>(D)}; }
  static std::string ToEnd(int D) { return {5, static_cast<char>(D)}; }
  static std::string ToKept(int D) { return {5 | 8, static_cast<char>(D)}; }
  // Seek offsets: a small step, a target given as a count, a value at the ends of the range.
  static std::string Step(int D) { return {0, static_cast<char>(D)}; }
  static std::string ToCount(const std::string& Count) { return std::string(1, 2) + Count; }
  static std::string Edge(int I) { return {static_cast<char>(3 | I << 2)}; }
  const std::string& Bytes() const { return FBytes; }

 private:
  std::string FBytes;
};

void FileStreamSeeds() {
  using S = StreamScript;
  // The script is the whole input, so no option byte is written.
  const auto seed = [](const char* Name, const S& Script) { Seed("file_stream", Name, -1, Script.Bytes()); };
  // The seek origins, passed to Do as the variant.
  const int soBeginning = 0, soCurrent = 1, soEnd = 2;
  // Unchanged files: reads through the buffer and past it, seeks of every origin, sizes,
  // copies, a refused read and seeks that overflow.
  seed("reads_and_seeks", S(300000, "seed")
                              .Do(S::Read, 0, S::Wide(1000))
                              .Do(S::Read, 0, S::NearBlocks(1, 5))
                              .Do(S::Size)
                              .Do(S::Seek, soCurrent, S::Step(-100))
                              .Do(S::ReadBuf, 0, S::NearBlocks(2, 0))
                              .Do(S::Seek, soEnd, S::Step(-10))
                              .Do(S::ReadBuf, 0, S::Wide(20))
                              .Do(S::Position)
                              .Do(S::Seek, soBeginning, S::ToCount(S::NearBlocks(1, -1)))
                              .Do(S::Copy, 0, S::NearBlocks(3, 7))
                              .Do(S::Seek, soEnd, S::Edge(0))
                              .Do(S::Seek, soCurrent, S::Edge(8))
                              .Do(S::CopyWhole)
                              .Do(S::Size));
  seed("peek_and_put_back", S(70000, "ab")
                                .Do(S::Peek, 7)
                                .Do(S::PutBack, 3)
                                .Do(S::Peek, 15)
                                .Do(S::PutBack, 15)
                                .Do(S::Loop, 0, S::Wide(333))
                                .Do(S::PutBack, 5)
                                .Do(S::Size)
                                .Do(S::CopyWhole, 1));
  // Size 0 and an empty pattern make the header four zero bytes.
  seed("empty_file", S(0, "").Do(S::Read, 0, S::Wide(10)).Do(S::Size).Do(S::Loop, 0, S::Wide(1)).Do(S::CopyWhole));
  // Files changed under the stream: cut behind and ahead of the position, grown after
  // reading to the end, rewritten and grown, opened again.
  seed("cut_behind", S(200000, "cut")
                         .Do(S::Read, 0, S::Wide(60000))
                         .Do(S::Size)
                         .Do(S::Cut, 0, S::ToEnd(100))
                         .Do(S::Loop, 0, S::Wide(1000))
                         .Do(S::CopyWhole));
  seed("cut_ahead", S(200000, "cut")
                        .Do(S::Read, 0, S::Wide(60000))
                        .Do(S::Size)
                        .Do(S::Cut, 0, S::Wide(50000))
                        .Do(S::Read, 0, S::NearBlocks(2, 0))
                        .Do(S::Size)
                        .Do(S::Seek, soCurrent, S::Step(-50))
                        .Do(S::Size));
  seed("grown_after_the_end", S(100000, "grow")
                                  .Do(S::Loop, 0, S::Wide(4096))
                                  .Do(S::Append, 0, S::Wide(50000))
                                  .Do(S::Size)
                                  .Do(S::PutBack, 9)
                                  .Do(S::Size)
                                  .Do(S::Read, 0, S::Wide(60000))
                                  .Do(S::Seek, soEnd, S::Step(-1))
                                  .Do(S::Size));
  // A file grown after the stream came to the size it kept, by reading or by asking at
  // the end, and after a step back: what the stream put back and Size see it grown.
  seed("grown_after_coming_to_the_size", S(100000, "kept")
                                             .Do(S::Read, 0, S::Wide(3000))
                                             .Do(S::Size)
                                             .Do(S::Read, 0, S::ToKept(0))
                                             .Do(S::Append, 0, S::Wide(5000))
                                             .Do(S::PutBack, 4)
                                             .Do(S::Size)
                                             .Do(S::Loop, 0, S::Wide(999)));
  seed("grown_after_asking_at_the_end", S(100000, "end")
                                            .Do(S::Loop, 0, S::Wide(4096))
                                            .Do(S::Size)
                                            .Do(S::Append, 0, S::Wide(5000))
                                            .Do(S::PutBack, 4)
                                            .Do(S::Size));
  seed("grown_and_stepped_back", S(100000, "back")
                                     .Do(S::Read, 0, S::Wide(30000))
                                     .Do(S::Size)
                                     .Do(S::Append, 0, S::Wide(20000))
                                     .Do(S::Seek, soBeginning, S::Step(0))
                                     .Do(S::Size)
                                     .Do(S::Read, 0, S::Wide(30000))
                                     .Do(S::Size)
                                     .Do(S::Cut, 0, S::Wide(50000))
                                     .Do(S::Seek, soCurrent, S::Step(-100))
                                     .Do(S::Size));
  // Rewrite takes two 16-bit counts as its arguments.
  seed("rewritten_and_grown", S(150000, "rewrite")
                                  .Do(S::Read, 0, S::Wide(5000))
                                  .Do(S::Rewrite, 0, S::Wide(60000) + S::Wide(30000))
                                  .Do(S::Read, 0, S::NearBlocks(1, 0))
                                  .Do(S::Loop, 0, S::Wide(2000))
                                  .Do(S::CopyWhole)
                                  .Do(S::Reopen)
                                  .Do(S::Read, 0, S::Wide(100))
                                  .Do(S::CopyWhole));
}

}  // namespace

// Expects exactly the corpus folder; Seed creates the harness subfolders and any missing parents.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds <corpus folder>\n");
    return 2;
  }
  // The controls need the widget application; the pictures are content with it too.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // argc is static because QApplication keeps a reference to it; with a count of 1 it sees only
  // argv[0]. The application exists from here on, so EnsureGuiApp returns at once in the seed
  // functions that call it.
  static int appArgc = 1;
  new QApplication(appArgc, argv);
  gRoot = argv[1];
  gTmp = fs::temp_directory_path() / ("qyr_seeds_" + std::to_string(::getpid()));
  fs::create_directories(gTmp);
  // A fixed seed, so anything that draws from the generator repeats on every run.
  SetRandSeed(12345);
  DataTableSeeds();
  CurveFitSeeds();
  KohonenSeeds();
  StringAndAssocSeeds();
  VectorSeeds();
  MatrixSeeds();
  TextSeeds();
  FileStreamSeeds();
  PictureSeeds();
  ChemSeeds();
  GeoDBSeeds();
  GeoMapSeeds();
  LabelPaletteSeeds();
  RepListSeeds();
  GuiTextSeeds();
  // Removes the scratch files, the databases among them, once all seeds are written.
  fs::remove_all(gTmp);
  std::printf("seeds written to %s\n", gRoot.c_str());
  return 0;
}
