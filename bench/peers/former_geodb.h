// The geographic database component as it was at commit 18b73b9, before its deletions
// wrote a journal: bench/CMakeLists.txt takes that version's four source files from the
// repository's history into the build folder and builds them, with former_geodb.cpp, into
// a shared library that exports only the functions below (its own TGeoDB stays inside).
// The deletion benchmark runs it beside the present component as the baseline of the speed
// the present one must keep (within 1.5 times).  Not for any other use.
#pragma once

#include <cstdint>
#include <string>

namespace qyr::bench::former {

struct TFormerGeoDB;

// Opens the database of base name Base (as assigning DBName does).
TFormerGeoDB* OpenGeoDB(const std::string& Base);
void SetLazyWrite(TFormerGeoDB* DB, bool Value);
void DeleteData(TFormerGeoDB* DB, int32_t DbEntry);
int32_t NumEntries(const TFormerGeoDB* DB);
// Closes the database (saving the indexes held back) and frees the component.
void CloseGeoDB(TFormerGeoDB* DB);

}  // namespace qyr::bench::former
