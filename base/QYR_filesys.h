// File-system unit of the base library: the ASC header reader and small text-file
// routines (encoding detection, appending, counting, word reading, searching).
#pragma once

#include <cstdint>
#include <string>

#include "base/QYR_qyrbase.h"
#include "platform/Classes.h"
#include "platform/TextFile.h"

namespace qyr {

// The exception class of the file-system unit.
class EQYRFileSysError : public EQYRError {
 public:
  using EQYRError::EQYRError;
};

// ---------------------------------------------------------------- ASC header

// Result codes of ReadHeaderOfASC.  Readers of the data part add codes from -5 on.
constexpr int32_t ascOK = 0;
constexpr int32_t ascBadColumnCount = -1;  // not an integer, negative or too large
constexpr int32_t ascBadRowCount = -2;     // not an integer, negative or too large
constexpr int32_t ascBadSwitches = -3;     // a switch word is neither TRUE nor FALSE
constexpr int32_t ascBadTitle = -4;        // the title holds a line feed
// The largest counts a header may announce, and the largest number of cells.
constexpr int32_t ascMaxCount = 100000000;
constexpr int64_t ascMaxCells = 2147483647;

// Reads the four-line header of an ASC file: title, column count, row count and the
// switches row attributes, column names, row names, variable types.  Returns 0 or one
// of the codes above; the file form raises EInOutError when the file cannot be read.
int32_t ReadHeaderOfASC(const std::string& FName, std::string& Title, int32_t& NCols, int32_t& NRows,
                        bool& RowAttribs, bool& ColNames, bool& RowNames, bool& VarTypes);
int32_t ReadHeaderOfASC(TStream* InStream, std::string& Title, int32_t& NCols, int32_t& NRows,
                        bool& RowAttribs, bool& ColNames, bool& RowNames, bool& VarTypes);

// ---------------------------------------------------------------- text files

enum class TTextfileType { tftUnicode_le, tftUnicode_be, tftUnicode4_le, tftUnicode4_be, tftRTF, tftUTF8, tftUnknown };

// The encoding of a text file judged by its first bytes; EInOutError when it cannot be read.
TTextfileType CheckTextFileType(const std::string& FName);
// Appends a line (or every string of List as a line) to a text file, creating it when needed.
void AppendToTextFile(const std::string& FileName, const std::string& Line);
void AppendToTextFile(const std::string& FileName, const TStrings& List);
// Number of lines of an assigned text file, which is left open for reading at its start.
int32_t CountLinesInTextFile(TTextFile& F);
int32_t CountLinesInTextFile(const std::string& FName);
// The next word (characters above the blank) of a text file opened for reading.
std::string ReadNextWordInTextFile(TTextFile& F);
// Position of the first match counted over the lines without their line ends; 0 when
// there is none within MaxChars characters.
int32_t DetectStringInFile(const std::string& FName, const std::string& SearchStr, bool IgnoreCase,
                           int32_t MaxChars);
// Position of the first match in the first line that holds SearchStr (Line receives it).
int32_t FindFirstMatchInTextFile(const std::string& FName, const std::string& SearchStr, bool IgnoreCase,
                                 std::string& Line);

// ---------------------------------------------------------------- room for the file and
// directory utilities and the save dialog, which live in this unit too.

}  // namespace qyr
