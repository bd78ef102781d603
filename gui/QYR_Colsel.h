// An owner-drawn combo box for picking a colour: each item shows a colour bar and the
// colour's name; entries marked user-editable are redefined through the colour dialog
// by a click on their bar.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "base/QYR_qyrbase.h"
#include "platform/Export.h"
#include "platform/StdCtrls.h"

QYR_PUBLIC_BEGIN
namespace qyr {

using TOnColorNameChangeEvent = std::function<void(TObject* Sender, std::string& ColorName)>;

class TColSel : public TCustomComboBox {
 public:
  static constexpr int32_t MaxColors = 47;

  explicit TColSel(TComponent* AOwner);

  void Loaded() override;

  // Width of the colour bar in pixels (0: names only).
  int32_t ColorBarWidth() const { return FColorBarWidth; }
  void SetColorBarWidth(int32_t Value);
  // Number of entries offered, 1..47.
  int32_t NumColors() const { return FNumColors; }
  void SetNumColors(int32_t Value);
  // The colour of the selected entry; setting selects the first entry of that colour, or
  // overwrites the selected entry when none has it.
  TColor SelColor() const;
  void SetSelColor(TColor Value);
  // The selected entry's name ("" while no item is selected).
  std::string SelColorID() const;
  void SetEnabled(bool Value) override;

  void LoadBasicVGAPalette();
  void LoadExtendedPalette();
  void LoadStandardPalette();
  void LoadWindowsSystemPalette();
  void SetAllColorEditFlags();
  void ResetAllColorEditFlags();
  // Fills the item list with the names of entries 1..NumColors and selects the entry.
  void LoadColorsIntoComboList();

  // Entries 1..NumColors; outside that range getters give 0, false or "" and setters do
  // nothing.
  TColor GetArrayColor(int32_t Index) const;
  void SetArrayColor(int32_t Index, TColor Value);
  std::string GetArrayColorName(int32_t Index) const;
  void SetArrayColorName(int32_t Index, const std::string& Value);
  bool GetArrayAllowEdit(int32_t Index) const;
  void SetArrayAllowEdit(int32_t Index, bool Value);

  void DrawItem(int32_t Index, const TRect& Rect, TOwnerDrawState State) override;

  TOnColorNameChangeEvent OnColorNameChange;

 protected:
  void Select() override;
  void DropDown() override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;

 private:
  bool InRange(int32_t Index) const { return Index >= 1 && Index <= FNumColors; }
  // The colour's name, as OnColorNameChange leaves it; false when the handler freed the
  // selector.
  bool NameOf(TColor Value, std::string& Name);
  void LoadPalette(int32_t Count, int32_t First);
  void RefreshList();

  int32_t FColorBarWidth = 30;
  int32_t FSelColorIx = 1;
  int32_t FNumColors = 20;
  int32_t FMouseAreaCode = 0;
  std::array<TColor, MaxColors + 1> FColors{};
  std::array<std::string, MaxColors + 1> FColorNames{};
  std::array<bool, MaxColors + 1> FIsUserEditable{};
};

}  // namespace qyr
QYR_PUBLIC_END
