// The map control's state: property limits, image loading, renaming, resizing, the view
// and the zoom history.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "geo/QYR_geomap.h"
#include "tests/support/exception_message.h"

using namespace qyr;

namespace {

// A BMP header claiming W x H pixels (no pixel data: the size is refused before decoding).
void WriteBmpHeader(const std::string& path, int32_t w, int32_t h) {
  std::string s = "BM";
  auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF); };
  auto put16 = [&](uint16_t v) { s += char(v & 0xFF); s += char(v >> 8); };
  put32(54 + 3u * w * h);
  put32(0);
  put32(54);
  put32(40);
  put32(uint32_t(w));
  put32(uint32_t(h));
  put16(1);
  put16(24);
  for (int i = 0; i < 6; ++i) put32(0);
  std::ofstream(path, std::ios::binary) << s;
}

}  // namespace

TEST(GeoMap, DefaultsAndPropertyLimits) {
  TGeoMap m(nullptr);
  EXPECT_EQ(m.Width(), 500);
  EXPECT_EQ(m.Height(), 400);
  EXPECT_EQ(m.EmptyMsg(), "GeoMap: empty");
  EXPECT_EQ(m.CalibModel(), TCalibModel::cmUndefined);
  EXPECT_TRUE(m.AllowPan());
  struct Case {
    const char* What;
    std::function<void()> Set;
    std::function<double()> Get;
    double Expect;
  } cases[] = {
      {"mag low", [&] { m.SetMagnification(0.05); }, [&] { return m.Magnification(); }, 0.1},
      {"mag high", [&] { m.SetMagnification(12); }, [&] { return m.Magnification(); }, 10.0},
      {"grat low", [&] { m.SetGratLineDist(-1); }, [&] { return m.GratLineDist(); }, 0.0},
      {"grat high", [&] { m.SetGratLineDist(100); }, [&] { return m.GratLineDist(); }, 60.0},
      {"utm grid", [&] { m.SetUTMGridDist(20000000); }, [&] { return double(m.UTMGridDist()); }, 10000000.0},
      {"cache", [&] { m.SetCacheMagLimit(0.9); }, [&] { return m.CacheMagLimit(); }, 2.0 / 3.0},
      {"cache low", [&] { m.SetCacheMagLimit(-3); }, [&] { return m.CacheMagLimit(); }, 0.0},
  };
  for (const auto& c : cases) {
    c.Set();
    EXPECT_EQ(c.Get(), c.Expect) << c.What;
  }
  m.SetAllowPan(false);
  EXPECT_EQ(m.MouseAction(), TMouseActMode::maNone);
  m.SetCaption("Alps");
  EXPECT_EQ(m.CalibData().Caption, "Alps");
}

TEST(GeoMap, LoadingImages) {
  QTemporaryDir dir;
  std::string d = dir.path().toStdString();
  TBitmap small(40, 30);
  small.SaveToFile(d + "/a.bmp");
  TBitmap other(20, 10);
  other.SaveToFile(d + "/b.bmp");
  other.SaveToFile(d + "/c.JPG");
  std::ofstream(d + "/x.png") << "not loaded";
  WriteBmpHeader(d + "/huge.bmp", 6000, 7000);

  TGeoMap m(nullptr);
  m.SetName("Map1");
  std::vector<int> progress;
  m.OnDataLoading = [&](TObject*, TProgressStage, uint8_t pct, bool, const TRect&, const std::string&) {
    progress.push_back(pct);
  };
  m.SetMapImgFile(d + "/a.bmp");
  EXPECT_EQ(m.MapImgWidth(), 40);
  EXPECT_EQ(m.MapImgFile(), d + "/a.bmp");
  ASSERT_GE(progress.size(), 2u);
  EXPECT_EQ(progress.front(), 0);
  EXPECT_EQ(progress.back(), 100);
  m.SetMapImgFile(d + "/c.JPG");
  EXPECT_EQ(m.MapImgWidth(), 20);
  // A replacement file name from the request event is loaded; the requested name is kept.
  m.OnMapImageRequest = [&](TObject*, std::string& name) {
    if (name == d + "/a.bmp") name = d + "/b.bmp";
  };
  m.SetTopLeft(TPoint{5, 5});
  m.SetMapImgFile(d + "/a.bmp");
  EXPECT_EQ(m.MapImgFile(), d + "/a.bmp");
  EXPECT_EQ(m.MapImgWidth(), 20);
  EXPECT_EQ(m.TopLeft().X, 0);
  m.OnMapImageRequest = nullptr;
  // Other extensions load nothing but are taken with the bitmap already held.
  m.SetMapImgFile(d + "/x.png");
  EXPECT_EQ(m.MapImgFile(), d + "/x.png");
  EXPECT_EQ(m.MapImgWidth(), 20);
  // Too many pixels: refused from the header, the state stays.
  EXPECT_EQ(MessageOf<EQYRGeoMapError>([&] { m.SetMapImgFile(d + "/huge.bmp"); }),
            "Component \"Map1\": Cannot use map image, maximum of 38000000 pixels exceeded (size of map is 6000 x "
            "7000)");
  EXPECT_EQ(m.MapImgFile(), d + "/x.png");
  EXPECT_EQ(m.MapImgWidth(), 20);
  // A missing file clears the name and the size without an error.
  m.SetMapImgFile(d + "/missing.bmp");
  EXPECT_EQ(m.MapImgFile(), "");
  EXPECT_EQ(m.MapImgWidth(), 0);
}

// Which files MapImgFile reads: .bmp, .jpg and .jpeg in any case.  A PNG file is not
// read by name (a TBitmap reads it, and the map takes it through SetMapBitmap); an
// existing file of another extension is taken by name with the picture already held, a
// missing one empties the name; a damaged picture raises the loader's error and changes
// nothing.
TEST(GeoMap, ImageFilesByExtension) {
  QTemporaryDir dir;
  const std::string d = dir.path().toStdString();
  TBitmap bmp(30, 20);
  bmp.SaveToFile(d + "/p.png");
  {
    std::ifstream f(d + "/p.png", std::ios::binary);
    char magic[4] = {};
    f.read(magic, 4);
    ASSERT_EQ(std::string(magic + 1, 3), "PNG");
  }
  bmp.SaveToFile(d + "/j.jpeg");
  TBitmap wide(44, 11);
  wide.SaveToFile(d + "/w.Bmp");
  std::ofstream(d + "/bad.jpg") << "no picture here";
  std::ofstream(d + "/bad.bmp") << "BM and no picture";

  // A PNG file on a new map: its name is taken, no picture: the view is the background.
  TGeoMap m(nullptr);
  m.SetName("Map1");
  m.SetColorBackGnd(clYellow);
  m.SetMapImgFile(d + "/p.png");
  EXPECT_EQ(m.MapImgFile(), d + "/p.png");
  EXPECT_EQ(m.MapImgWidth(), 0);
  EXPECT_EQ(m.MapImgHeight(), 0);
  for (int x = 10; x < 120; ++x) EXPECT_EQ(m.AuxBitmap()->Canvas()->Pixels(x, 15), TColor(clYellow)) << x;
  // The same picture through a TBitmap.
  TBitmap png;
  png.LoadFromFile(d + "/p.png");
  m.SetMapBitmap(&png);
  EXPECT_EQ(m.MapImgFile(), "$unknown$");
  EXPECT_EQ(m.MapImgWidth(), 30);
  EXPECT_EQ(m.MapImgHeight(), 20);

  struct Case {
    const char* File;
    const char* Name;  // MapImgFile afterwards, relative to the folder ("" for empty)
    int W, H;
  } cases[] = {
      {"j.jpeg", "j.jpeg", 30, 20},
      {"w.Bmp", "w.Bmp", 44, 11},
      {"p.png", "p.png", 44, 11},  // the picture of w.Bmp stays under the new name
      {"missing.jpg", "", 0, 0},
      {"", "", 0, 0},
  };
  for (const auto& c : cases) {
    const std::string file = *c.File ? d + "/" + c.File : std::string();
    m.SetMapImgFile(file);
    EXPECT_EQ(m.MapImgFile(), *c.Name ? d + "/" + c.Name : std::string()) << c.File;
    EXPECT_EQ(m.MapImgWidth(), c.W) << c.File;
    EXPECT_EQ(m.MapImgHeight(), c.H) << c.File;
  }
  // Without a name the control shows its message again.
  bool ink = false;
  for (int x = 10; x < 120 && !ink; ++x)
    for (int y = 10; y < 30 && !ink; ++y) ink = m.AuxBitmap()->Canvas()->Pixels(x, y) != TColor(clYellow);
  EXPECT_TRUE(ink);

  m.SetMapImgFile(d + "/j.jpeg");
  for (const char* bad : {"/bad.jpg", "/bad.bmp"}) {
    EXPECT_THROW(m.SetMapImgFile(d + bad), EInvalidGraphic) << bad;
    EXPECT_EQ(m.MapImgFile(), d + "/j.jpeg");
    EXPECT_EQ(m.MapImgWidth(), 30);
    EXPECT_EQ(m.MapBitmap()->Width(), 30);
    EXPECT_EQ(m.MapBitmap()->Height(), 20);
  }
}

TEST(GeoMap, RenameNeverReplacesAFile) {
  QTemporaryDir dir;
  std::string d = dir.path().toStdString();
  TBitmap b(8, 8);
  b.SaveToFile(d + "/map.bmp");
  std::ofstream(d + "/taken.bmp") << "keep me";
  TGeoMap m(nullptr);
  EXPECT_FALSE(m.RenameMapImg("new"));  // no image
  m.SetMapImgFile(d + "/map.bmp");
  EXPECT_FALSE(m.RenameMapImg("taken"));
  EXPECT_EQ(m.MapImgFile(), d + "/map.bmp");
  std::ifstream keep(d + "/taken.bmp");
  std::string text;
  std::getline(keep, text);
  EXPECT_EQ(text, "keep me");
  // Characters not allowed in short names (the slash too) are replaced first; the file
  // keeps its folder and extension.
  EXPECT_TRUE(m.RenameMapImg("/elsewhere/renamed.jpg"));
  EXPECT_EQ(m.MapImgFile(), d + "/_elsewhere_renamed.bmp");
  EXPECT_TRUE(std::filesystem::exists(d + "/_elsewhere_renamed.bmp"));
  EXPECT_FALSE(std::filesystem::exists(d + "/map.bmp"));
}

TEST(GeoMap, ResizeAndFit) {
  TGeoMap m(nullptr);
  m.SetName("Map1");
  m.ResizeMap(2.0);  // no image: nothing happens
  m.ZoomFitPage();
  EXPECT_EQ(m.MapImgWidth(), 0);
  EXPECT_EQ(m.Magnification(), 1.0);
  TBitmap b(100, 50);
  m.SetMapBitMap(&b);
  EXPECT_EQ(m.MapImgFile(), "$unknown$");
  m.SetCalibModel(TCalibModel::cmEquiRect);
  m.AddCalibPoint(10.0, 0.0, 10, 20);
  m.ResizeMap(0.0);
  m.ResizeMap(-1.0);
  EXPECT_EQ(m.MapImgWidth(), 100);
  m.ResizeMap(2.0);
  EXPECT_EQ(m.MapImgWidth(), 200);
  EXPECT_EQ(m.MapBitmap()->Height(), 100);
  EXPECT_EQ(m.CalibData().CalQuads[1].MapX, 20);
  m.ResizeMap(int32_t(100));
  EXPECT_EQ(m.MapImgWidth(), 100);
  EXPECT_EQ(MessageOf<EQYRGeoMapError>([&] { m.ResizeMap(1000.0); }),
            "Component \"Map1\": Cannot use map image, maximum of 38000000 pixels exceeded (size of map is 100000 x "
            "50000)");
  EXPECT_EQ(m.MapImgWidth(), 100);
  m.ZoomFitPage();
  EXPECT_EQ(m.Magnification(), 5.0);  // min(400/50, 500/100)
  m.SetMagnification(1.0);
  m.SetTopLeft(TPoint{50, 10});
  m.PanMapToFillWindow();  // image narrower than the control
  EXPECT_EQ(m.TopLeft().X, 0);
  EXPECT_EQ(m.TopLeft().Y, 0);
}

TEST(GeoMap, ZoomHistoryRing) {
  TGeoMap m(nullptr);
  m.SetTopLeft(TPoint{1, 1});
  m.ClearZoomHistory();  // stores view 1
  for (int v = 2; v <= 17; ++v) {
    m.SetTopLeft(TPoint{v, v});
    m.ZoomStateOnStack();
  }
  m.SetTopLeft(TPoint{0, 0});
  m.ZoomHistory(0);
  EXPECT_EQ(m.TopLeft().X, 17);
  m.ZoomHistory(-15);
  EXPECT_EQ(m.TopLeft().X, 2);
  m.ZoomHistory(1);
  m.ZoomHistory(-16);
  EXPECT_EQ(m.TopLeft().X, 2);
  EXPECT_EQ(m.GetZoomStackEntry(-1).Left, 16);
  EXPECT_EQ(m.GetZoomStackEntry(3).Left, 0);
  EXPECT_EQ(m.GetZoomStackEntry(-16).MagF, 0.0);
}

TEST(GeoMap, PositionInMapIsStrict) {
  TCornerArray c;
  c[TCorners::gcoTopLeft] = {50, 5};
  c[TCorners::gcoBottomLeft] = {40, 5};
  c[TCorners::gcoBottomRight] = {40, 15};
  c[TCorners::gcoTopRight] = {50, 15};
  EXPECT_TRUE(PositionInMap(45, 10, c));
  EXPECT_FALSE(PositionInMap(50, 10, c));
  EXPECT_FALSE(PositionInMap(45, 16, c));
}
