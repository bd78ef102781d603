// The picture resources of the GUI package: the sheets of the on/off button, the
// segment pictures of the seven-segment display and the check boxes of the table
// editor's menu ("CHECKEDBOX", "EMPTYBOX", 16 x 16).  They are drawn by code the first time
// they are asked for (flat colours, no antialiasing) and kept for the life of the program.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/QYR_qyrbase.h"
#include "platform/Graphics.h"
#include "platform/Export.h"

QYR_PUBLIC_BEGIN
namespace qyr {

// The colour that marks transparent pixels of the on/off button's pictures.
constexpr TColor OnOffKeyColor = TColor(0xEBBEEB);

// A new 32-bit bitmap holding a copy of the picture resource Name ("CHECKBOX",
// "SEGVERT" ...).  Raises EQYRError "Picture resource "<Name>" not found" for an
// unknown name.
std::unique_ptr<TBitmap> LoadGuiPicture(const std::string& Name);
// The names of all picture resources, sheets of the on/off button first, the menu check
// boxes last.
std::vector<std::string> GuiPictureNames();

}  // namespace qyr
QYR_PUBLIC_END
