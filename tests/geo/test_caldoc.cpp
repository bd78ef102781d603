// The calibration document: the file writer's exact bytes, the stream writer's items,
// read-back of every model, identifiers, counts, escaping, file names and SaveMap.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "geo/QYR_geomap.h"
#include "tests/support/exception_message.h"
#include "tests/support/test_files.h"

using namespace qyr;

namespace {

// A record with one parallel, one quad and everything else away from its default.
TCalibData SmallRecord() {
  // The record's calibration lines and quads are filled from index 1, and NumCalLines and
  // NumCalQuads say how many of those entries count.
  TCalibData d;
  d.MapFName = "Area.jpg";
  // A quote, angle brackets and an ampersand in the caption make the writer's escaping visible:
  // the expected bytes hold them as &quot;, &lt;, &gt; and &amp;.
  d.Caption = "Cap \"1\" <x> & y";
  d.Corners[TCorners::gcoTopLeft] = {47.5, 10.0};
  d.Corners[TCorners::gcoBottomLeft] = {46.0, 10.0};
  d.Corners[TCorners::gcoBottomRight] = {46.0, 12.25};
  d.Corners[TCorners::gcoTopRight] = {47.5, 12.25};
  // Written with three decimals, so 12.5 appears as 12.500 in the expected bytes.
  d.Resolution = 12.5;
  d.UTMZone = 32;
  d.UTMSouth = false;
  d.Ellipsoid = TGeoEllipsoid::gelGRS80;
  d.NumCalLines = 1;
  d.CalLines[1].LineType = TGratLineKind::gtlParallel;
  d.CalLines[1].LineValue = 46.5;
  d.CalLines[1].NumPoints = 3;
  d.CalLines[1].CalPoints[1] = {10, 20};
  d.CalLines[1].CalPoints[2] = {30, 21};
  d.CalLines[1].CalPoints[3] = {50, 22};
  d.NumCalQuads = 1;
  // Latitude, longitude, map x and map y; the writer keeps five decimals of the angles, so
  // 46.123456 is expected as 46.12346 and -10.0 as -10.00000.
  d.CalQuads[1] = TCalQuad{46.123456, -10.0, 5, 6};
  return d;
}

// Nine quads of an equirectangular picture 200 x 100 over 40..50 N, 10..20 E, and two
// parallels and two meridians of three points each.
TCalibData FullRecord() {
  // Pixels follow x = (lon - 10) * 20 and y = 100 - (lat - 40) * 10 over the 200 x 100 picture.
  TCalibData d;
  d.NumCalQuads = 9;
  int n = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) d.CalQuads[++n] = TCalQuad{40.0 + 5.0 * i, 10.0 + 5.0 * j, 100 * j, 100 - 50 * i};
  // The first two entries are latitudes of the parallels, the last two longitudes of the
  // meridians.
  const double values[4] = {42.0, 48.0, 12.0, 18.0};
  for (int l = 1; l <= 4; ++l) {
    TCalibLine& L = d.CalLines[l];
    L.LineType = l <= 2 ? TGratLineKind::gtlParallel : TGratLineKind::gtlMeridian;
    L.LineValue = values[l - 1];
    L.NumPoints = 3;
    for (int k = 1; k <= 3; ++k) {
      if (l <= 2)
        L.CalPoints[k] = TPoint{50 * k, int32_t(100 - (values[l - 1] - 40.0) * 10.0) + k % 2};
      else
        L.CalPoints[k] = TPoint{int32_t((values[l - 1] - 10.0) * 20.0) + k % 2, 30 * k};
    }
  }
  d.NumCalLines = 4;
  return d;
}

}  // namespace

TEST(CalDoc, FileWriterBytes) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("cal.xml").toStdString();
  TTextFile f(path);
  f.Rewrite();
  // The true flag puts the XML declaration first; the model is written as a lower-case name in the
  // root line.
  WriteRawCalDataToOpenXMLFile(f, true, "Alps", SmallRecord(), TCalibModel::cmParabolicIp);
  f.CloseFile();
  // Every line ends in CR LF, each bracketed list leaves a blank after its last item, corners keep
  // five decimals and calibration points are integers.
  const std::string expected =
      "<?xml version=\"1.0\"?>\r\n"
      "\r\n"
      "<!-- TGeoMap Calibration / QYR Component Suite -->\r\n"
      "<geomap sig=\"Korvantix\" vers=\"1.0\" id=\"Alps\" model=\"parabolicip\" map=\"Area.jpg\" "
      "caption=\"Cap &quot;1&quot; &lt;x&gt; &amp; y\">\r\n"
      "<corners>\r\n"
      "[47.50000,10.00000] [46.00000,10.00000] [46.00000,12.25000] [47.50000,12.25000] \r\n"
      "</corners>\r\n"
      "<resolution>12.500</resolution>\r\n"
      "<utmzone>32</utmzone>\r\n"
      "<utmsouth>FALSE</utmsouth>\r\n"
      "<ellipsoid>gelGRS80</ellipsoid>\r\n"
      "<calline type=\"parallel\" value=\"46.5\" npoints=\"3\">\r\n"
      "[10,20] [30,21] [50,22] \r\n"
      "</calline>\r\n"
      "<calquads npoints=\"1\">\r\n"
      "[46.12346,-10.00000,5,6] \r\n"
      "</calquads>\r\n"
      "</geomap>\r\n";
  EXPECT_EQ(qyrtest::ReadAll(path), expected);

  // Without the declaration the empty line stays; no resolution, zone or quads when unset.
  TCalibData bare;
  TTextFile g(path);
  g.Rewrite();
  // Without the declaration the document opens with the empty line; the default record names the
  // ellipsoid gelWGS84.
  WriteRawCalDataToOpenXMLFile(g, false, "x", bare, TCalibModel::cmUTM);
  g.CloseFile();
  const std::string text = qyrtest::ReadAll(path);
  // rfind starting at 0 can only match at the beginning, so this is a prefix check.
  EXPECT_EQ(text.rfind("\r\n<!-- TGeoMap", 0), 0u);
  EXPECT_EQ(text.find("<resolution>"), std::string::npos);
  EXPECT_EQ(text.find("<utmzone>"), std::string::npos);
  EXPECT_EQ(text.find("<calquads"), std::string::npos);
  EXPECT_NE(text.find("<ellipsoid>gelWGS84</ellipsoid>"), std::string::npos);
}

TEST(CalDoc, StreamWriterAndReadBack) {
  TGeoMap m(nullptr);
  m.SetCalibModel(TCalibModel::cmBiquadraticPn);
  m.SetUTMZone(33);
  TMemoryStream ms;
  // Saved through the map into a stream; for this model the output keeps a resolution and an empty
  // calquads block but has no zone, hemisphere or ellipsoid elements.
  m.SaveCalDataAsXML(&ms, "s");
  std::string text(reinterpret_cast<const char*>(ms.Memory()), static_cast<std::size_t>(ms.Size()));
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\"?>\r\n\r\n", 0), 0u);
  EXPECT_NE(text.find("<resolution>0.000</resolution>"), std::string::npos);
  EXPECT_NE(text.find("<calquads npoints=\"0\">\r\n\r\n</calquads>"), std::string::npos);
  EXPECT_EQ(text.find("<utmzone>"), std::string::npos);
  EXPECT_EQ(text.find("<utmsouth>"), std::string::npos);
  EXPECT_EQ(text.find("<ellipsoid>"), std::string::npos);

  TGeoMap r(nullptr);
  // Zone 12 and the southern hemisphere are set before loading to show that the reader replaces
  // them instead of keeping them.
  r.SetUTMZone(12);
  r.SetUTMHemisphere(THemisphere::hemiSouth);
  ms.SetPosition(0);
  // The document was stored as "s" and is found as "S", so identifiers match regardless of case.
  r.LoadCalDataFromXML(&ms, "S");
  EXPECT_EQ(r.CalibModel(), TCalibModel::cmBiquadraticPn);
  // Without a zone element the reader gives zone -1 and the northern hemisphere.
  EXPECT_EQ(r.UTMZone(), -1);
  EXPECT_EQ(r.UTMHemisphere(), THemisphere::hemiNorth);
  EXPECT_EQ(r.CalibData().Ellipsoid, TGeoEllipsoid::gelWGS84);
}

TEST(CalDoc, EveryModelRoundTrips) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("m.xml").toStdString();
  // Walks every model value from 0 through cmUndefined, which needs the enumeration to run
  // contiguously from 0.
  for (int k = 0; k <= static_cast<int>(TCalibModel::cmUndefined); ++k) {
    const auto model = static_cast<TCalibModel>(k);
    TGeoMap m(nullptr);
    m.SetCalibData(FullRecord());
    m.SetCalibModel(model);
    // Zone 60 and the southern hemisphere are written for every model.
    TCalibData d = m.CalibData();
    d.UTMZone = 60;
    d.UTMSouth = true;
    d.Ellipsoid = TGeoEllipsoid::gelKrass40;
    m.SetCalibData(d);
    m.SaveCalDataAsXML(path, "Id" + std::to_string(k));
    // The record as the map holds it after SetCalibData is what the read-back is compared against,
    // rather than FullRecord itself.
    const TCalibData& w = m.CalibData();

    TGeoMap r(nullptr);
    // Stored as "Id<k>" and read as "id<k>", again relying on identifiers matching without regard
    // to case.
    EXPECT_EQ(r.LoadCalDataFromXML(path, "id" + std::to_string(k)), true) << k;
    const TCalibData& g = r.CalibData();
    EXPECT_EQ(r.CalibModel(), model) << k;
    EXPECT_EQ(g.UTMZone, 60);
    EXPECT_TRUE(g.UTMSouth);
    EXPECT_EQ(g.Ellipsoid, TGeoEllipsoid::gelKrass40);
    ASSERT_EQ(g.NumCalQuads, 9);
    for (int i = 1; i <= 9; ++i) {
      EXPECT_NEAR(g.CalQuads[i].Latitude, w.CalQuads[i].Latitude, 1e-9);
      EXPECT_NEAR(g.CalQuads[i].Longitude, w.CalQuads[i].Longitude, 1e-9);
      EXPECT_EQ(g.CalQuads[i].MapX, w.CalQuads[i].MapX);
      EXPECT_EQ(g.CalQuads[i].MapY, w.CalQuads[i].MapY);
    }
    ASSERT_EQ(g.NumCalLines, 4);
    for (int l = 1; l <= 4; ++l) {
      EXPECT_EQ(g.CalLines[l].LineType, w.CalLines[l].LineType);
      EXPECT_EQ(g.CalLines[l].LineValue, w.CalLines[l].LineValue);
      for (int p = 1; p <= 3; ++p) EXPECT_EQ(g.CalLines[l].CalPoints[p], w.CalLines[l].CalPoints[p]);
    }
    for (TCorners c : {TCorners::gcoTopLeft, TCorners::gcoBottomLeft, TCorners::gcoBottomRight, TCorners::gcoTopRight}) {
      // Corners are written with five decimals, so a read-back value may differ by half of 1e-5.
      EXPECT_NEAR(g.Corners[c].Latit, w.Corners[c].Latit, 5e-6);
      EXPECT_NEAR(g.Corners[c].Longit, w.Corners[c].Longit, 5e-6);
    }
    // Resolution keeps three decimals, so half of 0.001 is allowed.
    EXPECT_NEAR(g.Resolution, w.Resolution, 5e-4);
  }
}

TEST(CalDoc, IdentifiersCountsAndRefusals) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("two.xml").toStdString();
  {
    TTextFile f(path);
    f.Rewrite();
    TCalibData a = FullRecord(), b = FullRecord();
    a.Caption = "first";
    b.Caption = "second";
    // Two documents in one file: the first with the declaration, the second appended without it.
    WriteRawCalDataToOpenXMLFile(f, true, "a", a, TCalibModel::cmEquiRect);
    WriteRawCalDataToOpenXMLFile(f, false, "b", b, TCalibModel::cmMillerCylindrical);
    f.CloseFile();
  }
  TGeoMap m(nullptr);
  // "B" finds the second document although it was written as "b".
  EXPECT_TRUE(m.LoadCalDataFromXML(path, "B"));
  EXPECT_EQ(m.Caption(), "second");
  EXPECT_EQ(m.CalibModel(), TCalibModel::cmMillerCylindrical);
  // An empty identifier takes the first document of the file.
  EXPECT_TRUE(m.LoadCalDataFromXML(path, ""));
  EXPECT_EQ(m.Caption(), "first");
  // An identifier that is not there, and a root line without the signature, leave the
  // control as it was.
  const std::string noSig = dir.filePath("nosig.xml").toStdString();
  // The root line lacks the sig attribute, so the reader must not take this document as a
  // calibration.
  qyrtest::WriteText(noSig, "<geomap vers=\"1.0\" id=\"a\" model=\"utm\" caption=\"x\">\r\n</geomap>\r\n");
  for (const auto& [file, id] : {std::pair{path, std::string("c")}, std::pair{noSig, std::string("a")}}) {
    // Both the unknown identifier and the missing signature give false and leave caption, model
    // and quads from the last successful load.
    EXPECT_FALSE(m.LoadCalDataFromXML(file, id));
    EXPECT_EQ(m.Caption(), "first");
    EXPECT_EQ(m.CalibModel(), TCalibModel::cmEquiRect);
    EXPECT_EQ(m.CalibData().NumCalQuads, 9);
  }
  // A file that does not exist gives false rather than an exception.
  EXPECT_FALSE(m.LoadCalDataFromXML(dir.filePath("missing.xml").toStdString(), ""));

  const std::string head = "<geomap sig=\"Korvantix\" id=\"x\" model=\"equirect\">\r\n";
  struct Case {
    const char* What;
    std::string Body;
    bool Result;          // reader's result (when no error)
    int Lines;            // lines kept by the control
    int ParsedLines;      // lines kept by ParseCalibData
    int Quads;
    std::string Error;    // expected message suffix, empty for none
  } cases[] = {
      {"quads only", "<calquads npoints=\"3\">\r\n[1,2,3,4] [5,6,7,8] [9,10,11,12] \r\n</calquads>\r\n", false, 0, 0,
       3, ""},
      {"two-point line", "<calline type=\"meridian\" value=\"3\" npoints=\"2\">\r\n[1,2] [3,4] \r\n</calline>\r\n",
       false, 0, 1, 0, ""},
      {"npoints too small",
       "<calline type=\"meridian\" value=\"3\" npoints=\"3\">\r\n[1,2] [3,4] [5,6] [7,8] \r\n</calline>\r\n", false, 0,
       0, 0, "specified number of calibration points and actual number does not match"},
      {"bad type", "<calline type=\"Diagonal\" value=\"3\" npoints=\"1\">\r\n[1,2] \r\n</calline>\r\n", false, 0, 0,
       0, "invalid type of graticule line: type=\"diagonal\""},
      {"unknown tag ends", "<calquads npoints=\"1\">\r\n[1,2,3,4] \r\n</calquads>\r\n<other>1</other>\r\n"
       "<calquads npoints=\"1\">\r\n[9,9,9,9] \r\n</calquads>\r\n", false, 0, 0, 1, ""},
      {"11 points, 26 lines", [] {
         // Builds 26 parallels of 11 points each, point p of line l sitting at (p, l).
         std::string s;
         for (int l = 0; l < 26; ++l) {
           s += "<calline type=\"parallel\" value=\"" + std::to_string(l) + "\" npoints=\"11\">\r\n";
           for (int p = 0; p < 11; ++p) s += "[" + std::to_string(p) + "," + std::to_string(l) + "] ";
           s += "\r\n</calline>\r\n";
         }
         return s;
       }(), false, 25, 25, 0, ""},
      {"201 quads", [] {
         // Builds 201 quads whose MapX counts 0 to 200.
         std::string s = "<calquads npoints=\"201\">\r\n";
         for (int q = 0; q < 201; ++q) s += "[1.5,2.5," + std::to_string(q) + ",7] ";
         return s + "\r\n</calquads>\r\n";
       }(), false, 0, 0, 200, ""},
  };
  const std::string file = dir.filePath("case.xml").toStdString();
  for (const Case& c : cases) {
    qyrtest::WriteText(file, head + c.Body + "</geomap>\r\n");
    TGeoMap r(nullptr);
    // The name shows in the control's error text, which carries the component prefix instead of
    // "ParseCalibData".
    r.SetName("Map1");
    TCalibData parsed;
    // A caption that only survives if ParseCalibData leaves its output record alone.
    parsed.Caption = "kept";
    TCalibModel model = TCalibModel::cmUTM;
    if (!c.Error.empty()) {
      // On a malformed list both the control and ParseCalibData throw EQYRGeoMapError with the
      // same text after different prefixes.
      EXPECT_EQ(MessageOf<EQYRGeoMapError>([&] { r.LoadCalDataFromXML(file, "x"); }),
                "Component \"Map1\": " + c.Error)
          << c.What;
      EXPECT_EQ(MessageOf<EQYRGeoMapError>([&] { ParseCalibData(file, "x", parsed, model); }),
                "ParseCalibData: " + c.Error)
          << c.What;
      // After the throw the control's model is cmUndefined, while ParseCalibData has changed
      // neither its record nor its model.
      EXPECT_EQ(r.CalibModel(), TCalibModel::cmUndefined) << c.What;
      EXPECT_EQ(parsed.Caption, "kept") << c.What;
      EXPECT_EQ(model, TCalibModel::cmUTM) << c.What;
      continue;
    }
    // For these bodies the control's loader returns false; where ParseCalibData keeps the single
    // two-point meridian, the control keeps no line.
    EXPECT_EQ(r.LoadCalDataFromXML(file, "x"), c.Result) << c.What;
    EXPECT_EQ(r.CalibData().NumCalLines, c.Lines) << c.What;
    EXPECT_EQ(r.CalibData().NumCalQuads, c.Quads) << c.What;
    // ParseCalibData returns true for each of these bodies, and "X" finds the document written as
    // "x".
    EXPECT_TRUE(ParseCalibData(file, "X", parsed, model)) << c.What;
    EXPECT_EQ(parsed.NumCalLines, c.ParsedLines) << c.What;
    EXPECT_EQ(parsed.NumCalQuads, c.Quads) << c.What;
    // A successful parse replaces the record, so the preset caption becomes the empty caption of a
    // root line without one.
    EXPECT_EQ(parsed.Caption, "") << c.What;
    EXPECT_EQ(model, TCalibModel::cmEquiRect) << c.What;
  }
  // 11th points and 201st quads are not kept; the ones before are.
  qyrtest::WriteText(file, head + cases[5].Body + cases[6].Body + "</geomap>\r\n");
  TCalibData parsed;
  TCalibModel model;
  ASSERT_TRUE(ParseCalibData(file, "", parsed, model));
  // The 25th kept line comes from l = 24; of its points p = 0..10 only p = 0..9 are kept, so it
  // has 10 points ending at (9, 24).
  EXPECT_EQ(parsed.CalLines[25].NumPoints, 10);
  EXPECT_EQ(parsed.CalLines[25].CalPoints[10], (TPoint{9, 24}));
  // Of the quads q = 0..200 the first 200 are kept, so the last kept one has MapX 199.
  EXPECT_EQ(parsed.CalQuads[200].MapX, 199);
}

TEST(CalDoc, ParseCalibDataModelsAndDefaults) {
  QTemporaryDir dir;
  const std::string file = dir.filePath("p.xml").toStdString();
  struct Case {
    std::string ModelAttr;
    TCalibModel Expect;
  } cases[] = {{"", TCalibModel::cmBiquadraticPn},
               {" model=\"ConicConformal\"", TCalibModel::cmConicConformal},
               {" model=\"mercator\"", TCalibModel::cmUndefined}};
  for (const Case& c : cases) {
    // The signature is given in lower case, the map name holds a folder and a blank, and the
    // ellipsoid name is unknown.
    qyrtest::WriteText(file, "<geomap sig=\"korvantix\" id=\"q\"" + c.ModelAttr +
                        " map=\"Maps/Sub Dir/Area.JPG\">\r\n<ellipsoid>gelNoSuch</ellipsoid>\r\n</geomap>\r\n");
    TCalibData d;
    // Preset ellipsoid and zone show which fields an unknown ellipsoid name and a missing zone
    // element leave as they were.
    d.Ellipsoid = TGeoEllipsoid::gelAiry30;
    d.UTMZone = 7;
    TCalibModel model = TCalibModel::cmUTM;
    ASSERT_TRUE(ParseCalibData(file, "", d, model));
    // No model attribute reads as cmBiquadraticPn, a mixed-case name is matched, and an
    // unrecognised name gives cmUndefined.
    EXPECT_EQ(model, c.Expect) << c.ModelAttr;
    EXPECT_EQ(d.MapFName, "Maps/Sub Dir/Area.JPG");
    EXPECT_EQ(d.Ellipsoid, TGeoEllipsoid::gelAiry30);
    EXPECT_EQ(d.UTMZone, 7);
  }
  // The stream form reads the same.
  TMemoryStream ms;
  // The stream holds the last case's document; "Q" finds the one written as "q".
  ms.LoadFromFile(file);
  TCalibData d;
  TCalibModel model;
  EXPECT_TRUE(ParseCalibData(&ms, "Q", d, model));
  EXPECT_EQ(d.MapFName, "Maps/Sub Dir/Area.JPG");
}

TEST(CalDoc, CommaSeparatorEscapingAndOldDocuments) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("c.xml").toStdString();
  TGeoMap m(nullptr);
  m.SetCalibModel(TCalibModel::cmParabolicIp);
  TCalibData d = FullRecord();
  d.CalLines[1].LineValue = 42.25;
  d.Caption = "A \"quoted\" <name> & more";
  m.SetCalibData(d);
  // The decimal separator is switched to a comma only for the save and restored before any check.
  const char old = FormatSettings().DecimalSeparator;
  FormatSettings().DecimalSeparator = ',';
  m.SaveCalDataAsXML(path, "c");
  FormatSettings().DecimalSeparator = old;
  // The comma appears in the written value, and the reader below still gets 42.25 from "42,25".
  EXPECT_NE(qyrtest::ReadAll(path).find("value=\"42,25\""), std::string::npos);
  TGeoMap r(nullptr);
  EXPECT_TRUE(r.LoadCalDataFromXML(path, "c"));
  EXPECT_EQ(r.CalibData().CalLines[1].LineValue, 42.25);
  EXPECT_EQ(r.Caption(), "A \"quoted\" <name> & more");

  // A document written before values were escaped reads as it always did.
  qyrtest::WriteText(path, "<geomap sig=\"Korvantix\" vers=\"1.0\" id=\"o\" model=\"equirect\" map=\"\" "
                  "caption=\"Salt & Pepper's Bay\">\r\n</geomap>\r\n");
  // The load gives false for this document without lines or quads, yet its caption with a raw
  // ampersand and apostrophe is still taken as it stands.
  EXPECT_FALSE(r.LoadCalDataFromXML(path, "o"));
  EXPECT_EQ(r.Caption(), "Salt & Pepper's Bay");
}

// Identifiers, file names and captions that hold attribute text, quotes, markup or blanks
// at their ends read back as written, each document of a file by its identifier.
TEST(CalDoc, HostileNamesReadBackAsWritten) {
  struct Case {
    std::string Id, Map, Caption;
    TCalibModel Model;
  } cases[] = {
      {"Alps", "pic caption=", "Real", TCalibModel::cmUTM},
      {"a model=", "m.jpg", "c", TCalibModel::cmEquiRect},
      {"q\"x\"", "say \"hi\" <b> & 'c' &amp;", " caption=\"x\" map=\"y\"", TCalibModel::cmConicConformal},
      {"  padded ", "  lead.jpg", "trail  ", TCalibModel::cmParabolicIp},
      {"<geomap sig=Korvantix id=Alps>", ">", "&", TCalibModel::cmMillerCylindrical},
  };
  QTemporaryDir dir;
  const std::string path = dir.filePath("hostile.xml").toStdString();
  TTextFile f(path);
  f.Rewrite();
  for (const Case& c : cases) {
    // Each document carries SmallRecord's quad with MapX 5, which the read-back checks to see that
    // the body of the matching document was read.
    TCalibData d = SmallRecord();
    d.MapFName = c.Map;
    d.Caption = c.Caption;
    // All five documents go into one file without a declaration, so each can only be told apart by
    // its identifier.
    WriteRawCalDataToOpenXMLFile(f, false, c.Id, d, c.Model);
  }
  f.CloseFile();
  TMemoryStream all;
  all.LoadFromFile(path);
  for (const Case& c : cases) {
    TCalibData d;
    TCalibModel model = TCalibModel::cmUndefined;
    // Each identifier must find its own document, not an earlier one whose text contains it, as
    // "Alps" appears inside the last identifier.
    ASSERT_TRUE(ParseCalibData(path, c.Id, d, model)) << c.Id;
    EXPECT_EQ(model, c.Model) << c.Id;
    EXPECT_EQ(d.MapFName, c.Map) << c.Id;
    EXPECT_EQ(d.Caption, c.Caption) << c.Id;
    EXPECT_EQ(d.CalQuads[1].MapX, 5) << c.Id;
    // Each parse moves the stream, so it is rewound before the next one.
    all.SetPosition(0);
    TCalibData s;
    ASSERT_TRUE(ParseCalibData(&all, c.Id, s, model)) << c.Id;
    EXPECT_EQ(s.MapFName, c.Map) << c.Id;
    EXPECT_EQ(s.Caption, c.Caption) << c.Id;
  }
}

namespace {

// A 64 x 48 picture Area.JPG in Folder and the document area.xml (identifier "img") that
// names it by its bare name.
void WriteMapWithDocument(const std::filesystem::path& Folder) {
  TBitmap pic(64, 48);
  pic.Canvas()->Brush()->SetColor(clRed);
  pic.Canvas()->FillRect(TRect(0, 0, 64, 48));
  TJPEGImage jpg;
  jpg.Assign(&pic);
  jpg.SaveToFile((Folder / "Area.JPG").string());
  TCalibData d = FullRecord();
  d.MapFName = "Area.JPG";
  TTextFile f((Folder / "area.xml").string());
  f.Rewrite();
  // The document names the picture by its bare name, so it can only be found relative to the
  // document's folder.
  WriteRawCalDataToOpenXMLFile(f, true, "img", d, TCalibModel::cmEquiRect);
  f.CloseFile();
}

}  // namespace

TEST(CalDoc, ImageBesideTheDocumentAndSaveMap) {
  QTemporaryDir dir;
  const std::filesystem::path root = dir.path().toStdString();
  std::filesystem::create_directories(root / "docs");
  std::filesystem::create_directories(root / "elsewhere");
  WriteMapWithDocument(root / "docs");
  const auto cwd = std::filesystem::current_path();
  // Loading through a relative path from another current folder shows that the image is looked up
  // beside the document, not in the current folder.
  std::filesystem::current_path(root / "elsewhere");
  TGeoMap m(nullptr);
  bool ok = m.LoadCalDataFromXML("../docs/area.xml", "img");
  // The current folder is restored before any check, so a failing expectation does not leave it
  // changed for later tests.
  std::filesystem::current_path(cwd);
  EXPECT_TRUE(ok);
  EXPECT_EQ(m.MapImgFile(), "Area.JPG");
  EXPECT_EQ(m.MapImgWidth(), 64);
  EXPECT_EQ(m.MapImgHeight(), 48);

  // SaveMap writes the picture and the document beside each other under the new name.
  const std::string target = (root / "out" / "area.bmp").string();
  std::filesystem::create_directories(root / "out");
  // Given a .bmp name, SaveMap writes the picture as area.jpg and the document as area.xml next to
  // it, and the map then names area.jpg.
  m.SaveMap(target, "saved");
  EXPECT_EQ(m.MapImgFile(), "area.jpg");
  EXPECT_TRUE(std::filesystem::is_regular_file(root / "out" / "area.jpg"));
  ASSERT_TRUE(std::filesystem::is_regular_file(root / "out" / "area.xml"));
  EXPECT_NE(qyrtest::ReadAll((root / "out" / "area.xml").string()).find("map=\"area.jpg\""), std::string::npos);
  TGeoMap r(nullptr);
  // Setting the document file loads both the calibration and the image it names.
  r.SetCalibDataFile((root / "out" / "area.xml").string());
  EXPECT_EQ(r.CalibDataFile(), (root / "out" / "area.xml").string());
  EXPECT_EQ(r.CalibModel(), TCalibModel::cmEquiRect);
  EXPECT_EQ(r.MapImgWidth(), 64);
}

// A document stored in another folder than its image names the image by the path from its
// own folder (links resolved), so that it loads the image again; beside the image it names
// it by its bare name.  The name of the map and the stream form stay as they were.
TEST(CalDoc, AStoredDocumentNamesItsImageFromItsOwnFolder) {
  namespace fs = std::filesystem;
  QTemporaryDir dir;
  const fs::path root = dir.path().toStdString();
  fs::create_directories(root / "maps");
  fs::create_directories(root / "docs" / "sub");
  // alias is a link to docs/sub, so a document stored through it lies two folders below root once
  // the link is resolved.
  fs::create_directory_symlink(root / "docs" / "sub", root / "alias");
  WriteMapWithDocument(root / "maps");
  TGeoMap m(nullptr);
  m.LoadCalDataFromXML((root / "maps" / "area.xml").string(), "");
  ASSERT_EQ(m.MapImgWidth(), 64);
  const struct {
    fs::path Doc;
    std::string Map;
  } cases[] = {{root / "docs" / "sub" / "a.xml", "../../maps/Area.JPG"},
               {root / "alias" / "b.xml", "../../maps/Area.JPG"},
               {root / "c.xml", "maps/Area.JPG"},
               {root / "maps" / "d.xml", "Area.JPG"}};
  // For the alias case the path is computed from docs/sub, giving "../../maps" instead of the
  // "../maps" that the alias's own place would give.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Doc.string());
    m.SaveCalDataAsXML(c.Doc.string(), "stored");
    EXPECT_NE(qyrtest::ReadAll(c.Doc.string()).find("map=\"" + c.Map + "\""), std::string::npos);
    // Storing the document leaves the map's own image name and record untouched.
    EXPECT_EQ(m.MapImgFile(), "Area.JPG");
    EXPECT_EQ(m.CalibData().MapFName, "Area.JPG");
    TGeoMap r(nullptr);
    r.LoadCalDataFromXML(c.Doc.string(), "");
    // A map loaded from the stored document names its image by the relative path written there and
    // still opens it.
    EXPECT_EQ(r.MapImgFile(), c.Map);
    EXPECT_EQ(r.MapImgWidth(), 64);
    // Stored again from there, into a third folder, it still names the same file.
    r.SaveCalDataAsXML((root / "docs" / "again.xml").string(), "");
    // r names the image relative to the first document's folder, yet the new document in docs
    // names it by the path from docs.
    EXPECT_NE(qyrtest::ReadAll((root / "docs" / "again.xml").string()).find("map=\"../maps/Area.JPG\""),
              std::string::npos);
  }
  TMemoryStream ms;
  // A stream has no folder, so the stream form writes the bare name.
  m.SaveCalDataAsXML(&ms, "s");
  const std::string text(reinterpret_cast<const char*>(ms.Memory()), static_cast<std::size_t>(ms.Size()));
  EXPECT_NE(text.find("map=\"Area.JPG\""), std::string::npos);
  // A picture handed over in memory has no file to name.
  TGeoMap mem(nullptr);
  const TBitmap pic(64, 48);
  mem.SetMapBitMap(&pic);
  // A bitmap handed over in memory gives the map no image file, and the document names
  // "$unknown$".
  mem.SaveCalDataAsXML((root / "docs" / "mem.xml").string(), "");
  EXPECT_NE(qyrtest::ReadAll((root / "docs" / "mem.xml").string()).find("map=\"$unknown$\""), std::string::npos);
}
