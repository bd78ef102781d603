// Colour arithmetic, colour-space conversions, colour tables and the palette component.
#include <gtest/gtest.h>

#include <QColor>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "base/QYR_qyrcolors.h"
#include "platform/Graphics.h"
#include "platform/SysUtils.h"
#include "tests/support/test_files.h"
#include "tests/support/values.h"

using namespace qyr;

namespace {

using qyrtest::kNaN;

}  // namespace

// ---------------------------------------------------------------- conversions

TEST(Colors, RGBtoHSITable) {
  struct Case { int r, g, b; double hue, sat, intens; } cases[] = {
      {0, 0, 0, 0, 0, 0},                 // black: no hue, no saturation
      {128, 128, 128, -1, 0, 128 / 255.0}, // a gray: hue undefined
      {255, 0, 0, 0, 1, 1},
      {0, 255, 0, 120, 1, 1},
      {0, 0, 255, 240, 1, 1},
      {255, 0, 255, 300, 1, 1},           // red and blue share the maximum: red decides
      {255, 255, 0, 60, 1, 1},            // red and green share the maximum: red decides
      {255, 0, 128, 360 - 60 * 128 / 255.0, 1, 1},  // negative hue wraps
      {100, 50, 25, 20, 0.75, 100 / 255.0},
  };
  for (auto c : cases) {
    double h, s, i;
    RGBtoHSI(c.r, c.g, c.b, h, s, i);
    EXPECT_NEAR(h, c.hue, 1e-12) << c.r << "," << c.g << "," << c.b;
    EXPECT_NEAR(s, c.sat, 1e-12);
    EXPECT_NEAR(i, c.intens, 1e-12);
  }
}

// Python's colorsys.rgb_to_hsv, hue scaled to degrees (tests/data/base/hsv_reference.py).
TEST(Colors, RGBtoHSIAgreesWithColorsys) {
  struct Case { int r, g, b; double hue, sat, intens; } cases[] = {
      {255, 0, 0, 0, 1, 1},
      {0, 255, 0, 120, 1, 1},
      {0, 0, 255, 240, 1, 1},
      {255, 255, 0, 60, 1, 1},
      {0, 255, 255, 180, 1, 1},
      {255, 0, 255, 300, 1, 1},
      {1, 0, 0, 0, 1, 0.0039215686274509803},
      {255, 254, 254, 0, 0.0039215686274509665, 1},
      {12, 200, 100, 148.08510638297872, 0.94000000000000006, 0.78431372549019607},
      {200, 12, 100, 331.91489361702128, 0.94000000000000006, 0.78431372549019607},
      {100, 12, 200, 268.08510638297878, 0.94000000000000006, 0.78431372549019607},
      {254, 255, 253, 90, 0.0078431372549019329, 1},
      {212, 155, 187, 326.31578947368422, 0.26886792452830199, 0.83137254901960789},
      {148, 89, 142, 306.10169491525426, 0.39864864864864874, 0.58039215686274515},
      {56, 13, 127, 262.63157894736844, 0.89763779527559062, 0.49803921568627452},
      {196, 214, 129, 72.70588235294116, 0.39719626168224303, 0.83921568627450982},
      {162, 205, 70, 79.111111111111128, 0.65853658536585369, 0.80392156862745101},
      {31, 71, 100, 205.21739130434781, 0.68999999999999995, 0.39215686274509803},
      {77, 107, 169, 220.43478260869563, 0.54437869822485208, 0.66274509803921566},
      {63, 35, 158, 253.65853658536582, 0.77848101265822789, 0.61960784313725492},
      {209, 41, 242, 290.14925373134326, 0.83057851239669422, 0.94901960784313721},
      {72, 209, 172, 163.79562043795622, 0.65550239234449759, 0.81960784313725488},
      {9, 221, 190, 171.22641509433961, 0.95927601809954754, 0.8666666666666667},
      {26, 181, 25, 119.61538461538461, 0.86187845303867405, 0.70980392156862748},
  };
  for (auto c : cases) {
    double h, s, i;
    RGBtoHSI(c.r, c.g, c.b, h, s, i);
    EXPECT_NEAR(h, c.hue, 1e-9) << c.r << "," << c.g << "," << c.b;
    EXPECT_NEAR(s, c.sat, 1e-12) << c.r << "," << c.g << "," << c.b;
    EXPECT_NEAR(i, c.intens, 1e-12) << c.r << "," << c.g << "," << c.b;
    // Back to RGB gives the channels again.
    int32_t r, g, b;
    HSItoRGB(h, s, i, r, g, b);
    EXPECT_EQ(r, c.r);
    EXPECT_EQ(g, c.g);
    EXPECT_EQ(b, c.b);
  }
}

TEST(Colors, HSItoRGBSectorsClampingAndNaN) {
  struct Case { double h, s, i; int r, g, b; } cases[] = {
      {360, 1, 1, 255, 0, 0},    // 360 counts as 0: pure red
      {-10, 1, 1, 255, 0, 0},    // negative hues too
      {60, 1, 1, 255, 255, 0},   // sector 1 starts with q = 0 ... V
      {90, 1, 1, 128, 255, 0},   // sector 1: q = 127.5 rounds to the even 128
      {150, 1, 1, 0, 255, 128},  // sector 2: t
      {210, 1, 1, 0, 128, 255},  // sector 3: q
      {270, 1, 1, 128, 0, 255},  // sector 4: t
      {330, 1, 1, 255, 0, 128},  // sector 5: q
      {200, 0, 0.5, 128, 128, 128},   // no saturation: gray of Round(127.5)
      {0, 2, 3, 255, 0, 0},           // saturation and intensity clamped to 1
      {0, -1, 0.2, 51, 51, 51},       // saturation clamped to 0
      {kNaN, 1, 1, 255, 0, 0},        // a hue that is no number counts as 0
      {120, kNaN, 1, 255, 255, 255},  // no saturation
      {120, 1, kNaN, 0, 0, 0},        // no intensity
  };
  for (auto c : cases) {
    int32_t r = -1, g = -1, b = -1;
    HSItoRGB(c.h, c.s, c.i, r, g, b);
    EXPECT_EQ(r, c.r) << c.h << " " << c.s << " " << c.i;
    EXPECT_EQ(g, c.g) << c.h << " " << c.s << " " << c.i;
    EXPECT_EQ(b, c.b) << c.h << " " << c.s << " " << c.i;
  }
}

TEST(Colors, RGBtoGrayWeightsAndRounding) {
  EXPECT_EQ(RGBtoGray(255, 255, 255), 255);
  EXPECT_EQ(RGBtoGray(0, 0, 0), 0);
  EXPECT_EQ(RGBtoGray(100, 0, 0), 30);
  EXPECT_EQ(RGBtoGray(0, 100, 0), 59);
  EXPECT_EQ(RGBtoGray(0, 0, 100), 11);
  EXPECT_EQ(RGBtoGray(5, 0, 0), 2);  // 1.5 rounds to the even neighbour
  EXPECT_EQ(RGBtoGrayColor(100, 0, 0), RGB(30, 30, 30));
  EXPECT_EQ(ColorToGray(RGB(0, 100, 0)), 59);
  EXPECT_EQ(ColorToGrayColor(RGB(0, 0, 100)), RGB(11, 11, 11));
  // A system colour is taken by its low three bytes, and the result has a high byte 0.
  EXPECT_EQ(ColorToGrayColor(clBtnFace), RGB(4, 4, 4));  // $FF00000F: red 15, 0.3 * 15 = 4.5 -> 4
}

TEST(Colors, InterpolationTruncatesAndClamps) {
  struct Case { TColor c1, c2; double f; TColor want; } cases[] = {
      {clBlack, clWhite, 0.5, 0x7F7F7F},   // 127.5 truncated
      {clWhite, clBlack, 0.5, 0x7F7F7F},   // 255 - 127.5 truncated toward zero
      {clBlack, clWhite, -3, clBlack},
      {clBlack, clWhite, 7, clWhite},
      {clBlack, clWhite, kNaN, clWhite},   // not a number counts as 1
      {RGB(10, 20, 30), RGB(20, 40, 60), 0.25, RGB(12, 25, 37)},
      {static_cast<TColor>(0xFF000000), clWhite, 0, clBlack},  // a result's high byte is 0
  };
  for (auto c : cases) EXPECT_EQ(InterpolateColor(c.c1, c.c2, c.f), c.want) << c.f;
  EXPECT_EQ(MeanColor(clBlack, clWhite), 0x7F7F7F);
  EXPECT_EQ(Interpolate3Colors(clRed, clLime, clBlue, 0.25), RGB(127, 127, 0));
  EXPECT_EQ(Interpolate3Colors(clRed, clLime, clBlue, 0.5), clLime);
  EXPECT_EQ(Interpolate3Colors(clRed, clLime, clBlue, 0.75), RGB(0, 127, 127));
  EXPECT_EQ(Interpolate3Colors(clRed, clLime, clBlue, 9), clBlue);
  EXPECT_EQ(Interpolate3Colors(clRed, clLime, clBlue, -9), clRed);
}

TEST(Colors, ChannelTricksAndHexTexts) {
  EXPECT_EQ(ReverseRGBColor(RGB(1, 2, 3)), RGB(3, 2, 1));
  EXPECT_EQ(InvertColor(RGB(0, 100, 255)), RGB(255, 155, 0));
  EXPECT_EQ(InvertColor(clBtnFace), RGB(240, 255, 255));  // low bytes 0F 00 00, high byte dropped
  EXPECT_EQ(ColorToHexStr(clRed), "000000FF");
  EXPECT_EQ(ColorToHexStr(clBtnFace), "FF00000F");
  struct Case { const char* s; TColor want; } cases[] = {
      {"", 0}, {"   ", 0}, {"$FF", 0xFF}, {"  $00ff8000  ", 0x00FF8000}, {"12AB", 0x12AB}, {"xyz", 0}};
  for (auto c : cases) EXPECT_EQ(HexStrToColor(c.s), c.want) << c.s;
  EXPECT_DOUBLE_EQ(RGBColorDistance(clBlack, clWhite), 1.0);
  EXPECT_DOUBLE_EQ(RGBColorDistance(clRed, clRed), 0.0);
  EXPECT_DOUBLE_EQ(RGBColorDistance(clBlack, clRed), std::sqrt(1.0 / 3.0));
}

TEST(Colors, CMYAndCMYK) {
  struct Case { double c, m, y; int r, g, b; } cases[] = {
      {0, 0, 0, 255, 255, 255}, {1, 1, 1, 0, 0, 0},   {0.5, 0.25, 0.75, 128, 191, 64},  // 127.5 -> 128
      {-1, 2, 0.2, 255, 0, 204}, {kNaN, kNaN, kNaN, 255, 255, 255},                    // NaN counts as 0
  };
  for (auto c : cases) {
    uint8_t r, g, b;
    CMYtoRGB(c.c, c.m, c.y, r, g, b);
    EXPECT_EQ(r, c.r) << c.c;
    EXPECT_EQ(g, c.g) << c.m;
    EXPECT_EQ(b, c.b) << c.y;
  }
  double c, m, y, k;
  RGBtoCMY(255, 0, 51, c, m, y);
  EXPECT_DOUBLE_EQ(c, 0.0);
  EXPECT_DOUBLE_EQ(m, 1.0);
  EXPECT_DOUBLE_EQ(y, 0.8);
  c = 0.5, m = 0.75, y = 1.5;
  CMYtoCMYK(c, m, y, k);
  EXPECT_DOUBLE_EQ(k, 0.5);
  EXPECT_DOUBLE_EQ(c, 0.0);
  EXPECT_DOUBLE_EQ(m, 0.25);
  EXPECT_DOUBLE_EQ(y, 0.5);
  CMYKtoCMY(c, m, y, k);
  EXPECT_DOUBLE_EQ(c, 0.5);
  EXPECT_DOUBLE_EQ(m, 0.75);
  EXPECT_DOUBLE_EQ(y, 1.0);  // the clamped value
  c = 0.9, m = 0.1, y = -0.2;
  CMYKtoCMY(c, m, y, 0.3);
  EXPECT_DOUBLE_EQ(c, 1.0);
  EXPECT_DOUBLE_EQ(m, 0.4);
  EXPECT_DOUBLE_EQ(y, 0.1);
}

TEST(Colors, RandomColorsDrawBlueGreenRedWithinBounds) {
  SetRandSeed(4711);
  const int32_t b = Random(256), g = Random(256), r = Random(256);
  SetRandSeed(4711);
  EXPECT_EQ(RandomColor(), RGB(r, g, b));
  SetRandSeed(99);
  const int32_t bb = Random(11), gg = Random(1), rr = Random(51);
  SetRandSeed(99);
  EXPECT_EQ(RandomColor(200, 250, 7, 7, 0, 10), RGB(200 + rr, 7 + gg, bb));
  for (int i = 0; i < 200; ++i) {
    const TColor c = RandomColor(10, 20, 100, 100, 250, 255);
    EXPECT_GE(GetRValue(c), 10);
    EXPECT_LE(GetRValue(c), 20);
    EXPECT_EQ(GetGValue(c), 100);
    EXPECT_GE(GetBValue(c), 250);
    EXPECT_EQ(static_cast<uint32_t>(c) >> 24, 0u);
  }
  // Reversed bounds draw nothing and keep the low bound.
  EXPECT_EQ(RandomColor(9, 3, 9, 3, 9, 3), RGB(9, 9, 9));
}

TEST(Colors, WavelengthToColor) {
  struct Case { int w; double gamma; TColor want; } cases[] = {
      {550, 1.0, RGB(146, 255, 0)},                   // Round(255 * 40/70)
      {379, 1.0, clBlack},    {780, 1.0, clBlack},    // outside the visible bands
      {390, 1.0, RGB(101, 0, 121)},                   // factor 0.475: R 255 * 50/60 * 0.475 = 100.9
      {470, 1.0, RGB(0, 153, 255)},                   // G = 30/50
      {505, 1.0, RGB(0, 255, 64)},                    // B = 5/20: 63.75
      {700, 1.0, RGB(255, 0, 0)},
      {740, 1.0, RGB(166, 0, 0)},                     // factor 0.3 + 0.7 * 40/80 = 0.65: 165.75
      {550, 0.5, RGB(193, 255, 0)},                   // 255 * sqrt(4/7) = 192.76
      {550, -1.0, RGB(255, 255, 0)},                  // above 255: kept at 255, not spilled
      {550, kNaN, RGB(0, 0, 0)},
  };
  for (auto c : cases) EXPECT_EQ(WavelengthToColor(c.w, c.gamma), c.want) << c.w << " " << c.gamma;
}

// ---------------------------------------------------------------- tables

TEST(ColorTables, X11ColorsAreQtsNamedColours) {
  QStringList names = QColor::colorNames();
  names.removeAll("transparent");
  names.removeAll("cyan");
  names.removeAll("magenta");
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), static_cast<qsizetype>(X11Colors.size()));
  for (qsizetype i = 0; i < names.size(); ++i) {
    const QColor q(names[i]);
    EXPECT_EQ(X11Colors[static_cast<std::size_t>(i)], RGB(q.red(), q.green(), q.blue())) << names[i].toStdString();
  }
  // The ends of the table as the documentation lists them.
  EXPECT_EQ(X11Colors[0], 0xFFF8F0);    // aliceblue
  EXPECT_EQ(X11Colors[1], 0xD7EBFA);    // antiquewhite
  EXPECT_EQ(X11Colors[2], 0xFFFF00);    // aqua
  EXPECT_EQ(X11Colors[142], 0xF5F5F5);  // whitesmoke
  EXPECT_EQ(X11Colors[143], 0x00FFFF);  // yellow
  EXPECT_EQ(X11Colors[144], 0x32CD9A);  // yellowgreen
}

TEST(ColorTables, PredefinedColorsOrder) {
  EXPECT_EQ(PredefinedColors[0], clBlack);
  EXPECT_EQ(PredefinedColors[6], 0x808000);  // teal
  EXPECT_EQ(PredefinedColors[15], clWhite);
  EXPECT_EQ(PredefinedColors[16], 0xC0DCC0);
  EXPECT_EQ(PredefinedColors[19], 0xA4A0A0);
  EXPECT_EQ(static_cast<uint32_t>(PredefinedColors[20]), 0xFF00000Au);  // active border
  EXPECT_EQ(static_cast<uint32_t>(PredefinedColors[28]), 0xFF000009u);  // caption text
  EXPECT_EQ(PredefinedColors[29], clDefault);
  EXPECT_EQ(static_cast<uint32_t>(PredefinedColors[39]), 0xFF000007u);  // menu text
  EXPECT_EQ(PredefinedColors[40], clNone);
  EXPECT_EQ(static_cast<uint32_t>(PredefinedColors[41]), 0xFF000000u);  // scroll bar
  EXPECT_EQ(static_cast<uint32_t>(PredefinedColors[46]), 0xFF000008u);  // window text
}

// ---------------------------------------------------------------- TColorArray

TEST(ColorArray, StartsAsARainbowOf1000) {
  TColorArray a(nullptr);
  EXPECT_EQ(a.Size(), 1000);
  // Element i mixes colours index and index+1 with the fraction 10 i / 1000 - index.
  EXPECT_EQ(a.GetColorElem(1), InterpolateColor(ColorArray_Rainbow[0], ColorArray_Rainbow[1], 0.01));
  EXPECT_EQ(a.GetColorElem(100), ColorArray_Rainbow[1]);
  EXPECT_EQ(a.GetColorElem(150), InterpolateColor(ColorArray_Rainbow[1], ColorArray_Rainbow[2], 0.5));
  EXPECT_EQ(a.GetColorElem(1000), ColorArray_Rainbow[10]);
  // Access outside 1..Size is clamped.
  EXPECT_EQ(a.GetColorElem(-5), a.GetColorElem(1));
  EXPECT_EQ(a.GetColorElem(5000), a.GetColorElem(1000));
}

TEST(ColorArray, SettersResizeAndEvents) {
  TColorArray a(nullptr);
  int changes = 0;
  a.OnChange = [&](TObject* s) {
    EXPECT_EQ(s, &a);
    ++changes;
  };
  a.SetColorElem(0, clRed);
  a.SetColorElem(1001, clRed);
  EXPECT_EQ(changes, 0);
  a.SetColorElem(1000, clRed);
  EXPECT_EQ(a.GetColorElem(1000), clRed);
  EXPECT_EQ(changes, 1);

  EXPECT_TRUE(a.Resize(1000));  // same size: nothing happens
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(a.Resize(0));
  EXPECT_FALSE(a.Resize(-3));
  EXPECT_EQ(a.Size(), 1000);
  const TColor e5 = a.GetColorElem(5);
  EXPECT_TRUE(a.Resize(1002));
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(a.GetColorElem(5), e5);
  EXPECT_EQ(a.GetColorElem(1000), clRed);
  EXPECT_EQ(a.GetColorElem(1002), clBlack);  // new elements are black
  a.SetSize(0);
  a.SetSize(1002);
  EXPECT_EQ(changes, 2);
  a.SetSize(3);
  EXPECT_EQ(a.Size(), 3);
  EXPECT_EQ(a.GetColorElem(3), InterpolateColor(ColorArray_Rainbow[0], ColorArray_Rainbow[1], 0.03));
}

TEST(ColorArray, FillByInterpolationBandsAndEdgeCases) {
  TColorArray a(nullptr);
  const TColor two[] = {clBlack, clWhite};
  a.FillByInterpolation(4, two);
  // Four levels: b = Round(Round(i / 250) * 250) takes 0, 250, 500, 750 or 1000, so the
  // colour is constant in runs whose borders fall where i / 250 rounds up; halves round to
  // the even neighbour (125 -> 0, 375 -> 2, 625 -> 2, 875 -> 4).
  const int32_t borders[] = {1, 126, 375, 626, 875, 1001};
  const TColor colours[] = {clBlack, RGB(63, 63, 63), RGB(127, 127, 127), RGB(191, 191, 191), clWhite};
  for (int band = 0; band < 5; ++band)
    for (int32_t i = borders[band]; i < borders[band + 1]; ++i)
      ASSERT_EQ(a.GetColorElem(i), colours[band]) << "element " << i;

  // More colours than elements with levels: b = 0 must not read before the first colour.
  a.SetSize(3);
  std::vector<TColor> many(12);
  for (int i = 0; i < 12; ++i) many[static_cast<std::size_t>(i)] = RGB(static_cast<uint8_t>(10 * i), 0, 0);
  a.FillByInterpolation(2, many);
  // i = 1: b = Round(Round(2/3) * 1.5) = 2; i = 2: b = Round(Round(4/3) * 1.5) = 2;
  // i = 3: b = 3.  index = Trunc(11 (b - 1) / 3), fraction 11 b / 3 - index.
  EXPECT_EQ(a.GetColorElem(1), InterpolateColor(many[3], many[4], 22.0 / 3 - 3));
  EXPECT_EQ(a.GetColorElem(3), InterpolateColor(many[7], many[8], 11.0 - 7));
  a.SetSize(4);
  a.FillByInterpolation(3, many);  // i = 1: b = Round(Round(0.75) * 4/3) = 1; i = 2: b = Round(2 * 4/3) = 3
  EXPECT_EQ(a.GetColorElem(1), InterpolateColor(many[0], many[1], 11.0 / 4));
  a.SetSize(2);
  a.FillByInterpolation(1, many);  // i = 1: b = Round(Round(0.5) * 2) = 0: index clamped to 0
  EXPECT_EQ(a.GetColorElem(1), many[0]);

  int changes = 0;
  a.OnChange = [&](TObject*) { ++changes; };
  const TColor before = a.GetColorElem(2);
  a.FillByInterpolation(0, std::span<const TColor>());  // no colours: the palette stays
  EXPECT_EQ(a.GetColorElem(2), before);
  EXPECT_EQ(changes, 0);
  const TColor one[] = {clTeal};
  a.FillByInterpolation(7, one);
  EXPECT_EQ(a.GetColorElem(1), clTeal);
  EXPECT_EQ(a.GetColorElem(2), clTeal);
  EXPECT_EQ(changes, 1);
}

TEST(ColorArray, MirrorInvertFillAssignCopy) {
  TColorArray a(nullptr), b(nullptr);
  a.SetSize(4);
  for (int i = 1; i <= 4; ++i) a.SetColorElem(i, RGB(static_cast<uint8_t>(i), 0, 0));
  a.MirrorColors();
  EXPECT_EQ(a.GetColorElem(1), RGB(4, 0, 0));
  EXPECT_EQ(a.GetColorElem(4), RGB(1, 0, 0));
  a.InvertColors();
  EXPECT_EQ(a.GetColorElem(1), RGB(251, 255, 255));

  int changes = 0;
  b.OnChange = [&](TObject*) { ++changes; };
  EXPECT_FALSE(b.IsEqual(&a));
  b.Assign(&a);
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(b.IsEqual(&a));
  EXPECT_EQ(b.Size(), 4);
  b.SetColorElem(2, clLime);
  EXPECT_FALSE(b.IsEqual(&a));
  EXPECT_FALSE(b.IsEqual(nullptr));

  // Source range clamped and reversed; destination positions outside are skipped; a copy
  // within the array reads the colours as they were.
  b.Fill(clBlack);
  b.CopyFrom(&a, 9, 3, 3);  // elements 3, 4 of a to 3, 4
  EXPECT_EQ(b.GetColorElem(2), clBlack);
  EXPECT_EQ(b.GetColorElem(3), a.GetColorElem(3));
  EXPECT_EQ(b.GetColorElem(4), a.GetColorElem(4));
  b.CopyFrom(&a, 1, 4, -1);  // elements 3, 4 of a land on 1, 2
  EXPECT_EQ(b.GetColorElem(1), a.GetColorElem(3));
  EXPECT_EQ(b.GetColorElem(2), a.GetColorElem(4));
  a.CopyFrom(&a, 1, 3, 2);
  EXPECT_EQ(a.GetColorElem(2), RGB(251, 255, 255));
  EXPECT_EQ(a.GetColorElem(4), RGB(253, 255, 255));
  b.CopyFrom(nullptr, 1, 2, 1);

  TStringList other;
  EXPECT_THROW(b.Assign(&other), EConvertError);
}

TEST(ColorArray, ColorToIndex) {
  TColorArray a(nullptr);
  a.SetSize(5);
  a.Fill(clBlack);
  double d = -1;
  EXPECT_EQ(a.ColorToIndex(clWhite, d), 1);
  EXPECT_DOUBLE_EQ(d, 1.0);
  a.SetColorElem(2, RGB(200, 200, 200));
  a.SetColorElem(4, RGB(250, 250, 250));
  a.SetColorElem(5, RGB(250, 250, 250));
  EXPECT_EQ(a.ColorToIndex(clWhite, d), 4);  // the first of two equal candidates
  EXPECT_DOUBLE_EQ(d, RGBColorDistance(clWhite, RGB(250, 250, 250)));
  EXPECT_EQ(a.ColorToIndex(RGB(190, 190, 190), d), 2);
}

TEST(ColorArray, PaletteFileRoundTripAndFormat) {
  QTemporaryDir dir;
  const std::string name = dir.filePath("pal.txt").toStdString();
  TColorArray a(nullptr);
  a.SetColorElem(1, clRed);
  a.SetColorElem(2, static_cast<TColor>(0xFF00000F));
  ASSERT_TRUE(a.StoreOnFile(5, 1, name));  // reversed bounds are swapped
  std::string want = "1 5\r\n000000FF\r\nFF00000F\r\n";
  for (int i = 3; i <= 5; ++i) want += ColorToHexStr(a.GetColorElem(i)) + "\r\n";
  EXPECT_EQ(qyrtest::ReadAll(name), want);

  TColorArray b(nullptr);
  ASSERT_TRUE(b.LoadFromFile(name, true));
  EXPECT_EQ(b.Size(), 5);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(b.GetColorElem(i), a.GetColorElem(i)) << i;

  // Without AdjustSize a palette too small for the file refuses it and keeps its colours.
  TColorArray c(nullptr);
  c.SetSize(3);
  c.Fill(clTeal);
  EXPECT_FALSE(c.LoadFromFile(name, false));
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(c.GetColorElem(i), clTeal);
  EXPECT_FALSE(c.LoadFromFile(dir.filePath("missing.txt").toStdString(), true));
  EXPECT_FALSE(c.StoreOnFile(1, 2, dir.filePath("no/such/folder/p.txt").toStdString()));

  // The bounds are limited to the palette: a range beyond it writes only what exists.
  ASSERT_TRUE(c.StoreOnFile(-4, 99, name));
  EXPECT_EQ(qyrtest::ReadAll(name), "1 3\r\n00808000\r\n00808000\r\n00808000\r\n");
}

TEST(ColorArray, DamagedPaletteFilesCostNothing) {
  QTemporaryDir dir;
  const std::string name = dir.filePath("bad.txt").toStdString();
  struct Case { const char* text; bool adjust, ok; int32_t size; } cases[] = {
      // A first line far outside: the loop stops at the end of the file.
      {"-2000000000 5\r\n000000FF\r\n", false, true, 10},
      {"-2000000000 5\r\n000000FF\r\n", true, false, 10},
      // A range longer than the lines that follow: refused before the palette grows.
      {"1 2000000000\r\n000000FF\r\n", true, false, 10},
      {"1 3\r\n000000FF\r\n", true, false, 10},
      {"", true, false, 10},
      {"abc\r\n", true, false, 10},
      {"7\r\n", false, false, 10},
      {"1 3\r\n000000FF\r\n0000FF00\r\nzz\r\n", true, true, 3},  // an unreadable colour is 0
      {"2 3\r\n000000FF\r\n", false, true, 10},                    // fewer lines: what is there
      // A short range far out: growing to it is not paid for by the file, refused as it is.
      {"2000000000 2000000000\r\n000000FF\r\n", true, false, 10},
      {"1999999999 2000000000\r\n000000FF\r\n000000FF\r\n", true, false, 10},
      // Within the free allowance a palette may still grow beyond the lines it is given.
      {"300 300\r\n000000FF\r\n", true, true, 300},
  };
  for (const auto& c : cases) {
    qyrtest::WriteText(name, c.text);
    TColorArray a(nullptr);
    a.SetSize(10);
    a.Fill(clTeal);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(a.LoadFromFile(name, c.adjust), c.ok) << c.text;
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5)) << c.text;
    EXPECT_EQ(a.Size(), c.size) << c.text;
  }
  qyrtest::WriteText(name, "1 3\r\n000000FF\r\n0000FF00\r\nzz\r\n");
  TColorArray a(nullptr);
  ASSERT_TRUE(a.LoadFromFile(name, true));
  EXPECT_EQ(a.GetColorElem(1), clRed);
  EXPECT_EQ(a.GetColorElem(2), clLime);
  EXPECT_EQ(a.GetColorElem(3), clBlack);
  qyrtest::WriteText(name, "2 3\r\n000000FF\r\n");
  a.SetSize(4);
  a.Fill(clTeal);
  ASSERT_TRUE(a.LoadFromFile(name, false));
  EXPECT_EQ(a.GetColorElem(2), clRed);
  EXPECT_EQ(a.GetColorElem(3), clTeal);  // no line for it: kept
}
