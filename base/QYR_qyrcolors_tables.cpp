// The predefined colour tables and the named palettes.
#include "base/QYR_qyrcolors.h"
#include "platform/Graphics.h"

namespace qyr {

// Exactly 47 entries must be named: std::array zero-fills a shorter initializer list without any
// error, and a longer one fails to compile. The 16 standard colours come first (0..15) and the
// four further named ones follow (16..19). clDefault sits at index 29 and clNone at index 40 among
// the system colours.
const std::array<TColor, 47> PredefinedColors = {
    clBlack, clMaroon, clGreen, clOlive, clNavy, clPurple, clTeal, clGray,
    clSilver, clRed, clLime, clYellow, clBlue, clFuchsia, clAqua, clWhite,
    clMoneyGreen, clSkyBlue, clCream, clMedGray,
    clActiveBorder, clActiveCaption, clAppWorkSpace, clBackground, clBtnFace, clBtnHighlight, clBtnShadow,
    clBtnText, clCaptionText,
    clDefault,
    clGrayText, clHighlight, clHighlightText, clInactiveBorder, clInactiveCaption, clInactiveCaptionText,
    clInfoBk, clInfoText, clMenu, clMenuText,
    clNone,
    clScrollBar, cl3DDkShadow, cl3DLight, clWindow, clWindowFrame, clWindowText,
};

// The included file must supply the 145 entries. With fewer, the remaining elements stay 0; with
// more, the build fails.
const std::array<TColor, 145> X11Colors = {
#include "base/QYR_qyrcolors_x11.inc"
};

// Each palette lists TColor literals, red in the low byte. FillByInterpolation spreads them
// evenly, so 11 entries give 10 gaps of equal width.
const std::array<TColor, 11> ColorArray_Geo1 = {0xDED2BD, 0x639F63, 0x89BA88, 0xA7CFAD, 0xC5E5D2, 0xCBF1F5,
                                                0x96CEEA, 0x6CAED8, 0x3586BD, 0x426594, 0xF0FAFC};
const std::array<TColor, 11> ColorArray_Geo2 = {0xDFAE7F, 0xDEB68C, 0xE3BE9B, 0xE2C9AD, 0xDCCCBB, 0x90BBAC,
                                                0x99C9C6, 0xA4D7DA, 0xA1C8DA, 0x9AB6C5, 0x96ACC8};
const std::array<TColor, 11> ColorArray_Geo3 = {0xFF8A2B, 0xFF9C43, 0xFFAF61, 0xFFCA89, 0xF9D1A8, 0x4AA885,
                                                0x5DCAC2, 0x74EDF4, 0x6DC7F4, 0x5F9CC0, 0x5685C7};
// This table is the default fill of every new TColorArray.
const std::array<TColor, 11> ColorArray_Rainbow = {0x400020, 0x800060, 0xEF1200, 0xF56E00, 0xFFF400, 0x00FF18,
                                                   0x00F6FF, 0x00C1FF, 0x0013FF, 0x00008D, 0x000040};
// The first and last entries are equal, so an interpolated palette ends on the colour it starts
// with.
const std::array<TColor, 7> ColorArray_Circle = {0x0000FF, 0x00FFFF, 0x00FF00, 0xFFFF00,
                                                 0xFF0000, 0xFF00FF, 0x0000FF};
const std::array<TColor, 7> ColorArray_MorgenStemning = {0x000000, 0x4E2F0E, 0x742880, 0x711BC2,
                                                         0x4C61EF, 0x2AFBFF, 0xFFFFFF};
const std::array<TColor, 16> ColorArray_Contrast = {0x000000, 0xFF0000, 0x008000, 0x0000FF, 0x0080FF, 0x808080,
                                                    0x404080, 0xFF00FF, 0x800000, 0x00FF00, 0xC5CD18, 0x808000,
                                                    0xFF0080, 0x41E1EE, 0x800080, 0x8000FF};

}  // namespace qyr
