// The map control offers the platform's control members: size vetoes, resize notices,
// wheel turns, the context menu and dragging.
#include <gtest/gtest.h>

#include "geo/QYR_geomap.h"
#include "platform/Menus.h"

using namespace qyr;

// Checks that the map control forwards the platform's control members to handlers and stores their
// properties. The OnCanResize handler vetoes widths above 800, so the 900-wide request keeps the
// default 500 and fires no OnResize, while 640 is taken and fires it once. Wheel turns of plus and
// minus WHEEL_DELTA reach the up and down handlers in order. The popup menu is cleared at the end
// because the menu, declared after the control, is destroyed first.
TEST(GeoMapControl, PlatformMembers) {
  TGeoMap m(nullptr);
  int resized = 0;
  m.OnCanResize = [](TObject*, int32_t& W, int32_t&, bool& Resize) { Resize = W <= 800; };
  m.OnResize = [&](TObject*) { ++resized; };
  m.SetBounds(0, 0, 900, 300);
  EXPECT_EQ(m.Width(), 500);
  EXPECT_EQ(resized, 0);
  m.SetBounds(0, 0, 640, 300);
  EXPECT_EQ(m.Width(), 640);
  EXPECT_EQ(resized, 1);

  std::vector<std::string> wheel;
  m.OnMouseWheelUp = [&](TObject*, TShiftState, TPoint, bool& Handled) {
    wheel.push_back("up");
    Handled = true;
  };
  m.OnMouseWheelDown = [&](TObject*, TShiftState, TPoint, bool& Handled) {
    wheel.push_back("down");
    Handled = true;
  };
  EXPECT_TRUE(m.DoMouseWheel(TShiftState{}, WHEEL_DELTA, TPoint{10, 10}));
  EXPECT_TRUE(m.DoMouseWheel(TShiftState{}, -WHEEL_DELTA, TPoint{10, 10}));
  EXPECT_EQ(wheel, (std::vector<std::string>{"up", "down"}));

  TPopupMenu menu(nullptr);
  m.SetPopupMenu(&menu);
  EXPECT_EQ(m.PopupMenu(), &menu);
  m.SetDragMode(TDragMode::dmAutomatic);
  m.SetDragCursor(crHandPoint);
  m.SetShowHint(true);
  EXPECT_EQ(m.DragMode(), TDragMode::dmAutomatic);
  EXPECT_EQ(m.DragCursor(), crHandPoint);
  EXPECT_FALSE(m.ParentShowHint());
  m.SetPopupMenu(nullptr);
}
