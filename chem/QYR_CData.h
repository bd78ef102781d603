// Element data of the chemistry package: symbols, names, weights, radii, electron
// configurations and places in the periodic table of the elements 1..103; CAS registry
// numbers; and a reversible compression of chemical names by a dictionary of 128 name
// fragments.  The unit has no state.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Export.h"

QYR_PUBLIC_BEGIN
namespace qyr {

// The highest atomic number the tables know (lawrencium).
constexpr int32_t MaxAtomicNumber = 103;

// Lookups by atomic number; outside 1..103 they give an empty text or 0.
std::string CElemSymb(int32_t AtNum);
std::string CElemName(int32_t AtNum);
// The atomic number whose symbol equals Symbol exactly (case counts); 0 when none does.
int32_t AtomicNumber(const std::string& Symbol);
// Nominal mass number of the most common isotope (some exceed 255).
int32_t IntAtWeight(int32_t AtNum);
// Mass of that isotope.
double ExactAtWeight(int32_t AtNum);
// Standard chemical weight; 0 for the elements that have none.
double ChemAtWeight(int32_t AtNum);
// Van der Waals radius in ångström, known for 1..53 (0 where not known).
double VDWRadius(int32_t AtNum);
int32_t NumOuterElectrons(int32_t AtNum);
// The configuration with its noble-gas core in brackets, as "[He] 2s2 2p2".
std::string ShortElectronConfig(int32_t AtNum);
// The configuration with the core written out, as "1s2 2s2 2p2".
std::string FullElectronConfig(int32_t AtNum);
// Column (0..17) and row (0..8) of the element in the periodic table; rows 7 and 8 hold
// the lanthanides and actinides.  Both 0 outside 1..103.
void PerSysCoord(int32_t AtNum, int32_t& Column, int32_t& Row);

// CAS registry numbers, held without dashes; the last digit is the check digit.
bool CheckCASNr(int64_t CASNr);
// The digits, at least four, with dashes before the last three and before the last one.
std::string FormatCASNr(int64_t CASNr);
// Reads a CAS text (blanks around it allowed, dashes where FormatCASNr puts them).  False
// with CASNr untouched when the text has not that shape or is no number; otherwise CASNr
// takes the number and the result tells whether its check digit is right.
bool ConvertStrToCASNr(const std::string& Instring, int64_t& CASNr);

// Name compression.  The name is lower-cased (A..Z) and every occurrence of a dictionary
// fragment, longest fragments first, becomes one byte 128..255.  Bytes of 127 and above
// that were in the name itself (UTF-8 text) are kept behind an escape byte 127, so that
// every name comes back unchanged, but for the case of its ASCII letters.
std::string CompressChemName(const std::string& Name);
std::string DeCompressChemName(const std::string& Name);

}  // namespace qyr
QYR_PUBLIC_END
