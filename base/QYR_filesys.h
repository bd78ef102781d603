// File-system unit of the base library: the ASC header reader and small text-file
// routines (encoding detection, appending, counting, word reading, searching).
#pragma once

#include <cstdint>
#include <string>

#include "base/QYR_qyrbase.h"
#include "platform/Classes.h"
#include "platform/Export.h"
#include "platform/Dialogs.h"
#include "platform/TextFile.h"

QYR_PUBLIC_BEGIN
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
// Further result codes of the table readers (TDataTable::ImportASC, ReadFromASC and
// ImportFromCSV), which return the header codes above as well.
constexpr int32_t ascBadRowAttribute = -5;  // a row attribute is not an integer in range
constexpr int32_t ascBadValue = -6;         // a value is neither a number nor "NAN", or cells are missing
constexpr int32_t ascVarTypes = -7;         // TCurveFit::ImportASC: the file announces variable types
constexpr int32_t ascNoFile = -8;           // the file does not exist, or no clipboard was given
constexpr int32_t ascBadBlock = -9;         // TDataTable: a block after the data does not end (the file was cut)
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
// Appends a line (or every string of List as a line, each ended by CR LF) to a text file,
// creating it when it does not exist.  Any other failure (a file that may not be written
// to, a folder in its place, a full disk) raises EInOutError naming the file and leaves
// the file as it was.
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

// ================================================================ file and directory utilities
//
// Paths use "/"; the routines that take a path apart accept "\" as a separator as well.
// Name masks hold the wildcards "*" and "?" in their last component and are compared
// with the names without regard to the case of A-Z.  Tree walks never follow symbolic
// links.  docs/platform.md ("File-system routines on Linux") says what the drive, recycle-bin, system-folder and file-type
// routines mean on Linux.

// Progress callbacks (plain functions).  Sizes and byte counts are 64-bit.
using TFileCopyFeedBack = void (*)(int64_t BytesCopied, int64_t SizeOfFile);
using TTreeCopyFeedBack = void (*)(int64_t BytesCopied, int64_t SizeOfCurrentFile, const std::string& NameOfCurrentFile,
                                   int32_t NrOfFilesCopiedSoFar);
using TScanFilesFeedback = void (*)(const std::string& CurrentDir, int32_t Count);
// Bound callbacks for host programs.
using TNumericFeedback = std::function<void(TObject* Sender, double num)>;
using TStringFeedback = std::function<void(TObject* Sender, const std::string& msg)>;

// Result codes of FileCopyFeedBk.
constexpr int32_t fcOK = 0;
constexpr int32_t fcSourceNotOpened = -1;
constexpr int32_t fcDestNotCreated = -2;
constexpr int32_t fcWriteError = -3;
constexpr int32_t fcReadError = -4;
constexpr int32_t fcSameFile = -5;  // source and destination are the same file
constexpr int32_t fcAborted = -6;   // stopped by AbortAnyFileCopying; no target left behind

// File names and paths.
// The folder part unchanged, the name cut before its first dot (a leading dot of a
// hidden file's name does not count).
std::string StripExtension(const std::string& FileName);
// The name part.
std::string StripPath(const std::string& FileName);
// Ignoring one trailing separator, the path up to and including the separator before the
// last component; empty when there is none.
std::string ParentDir(const std::string& Path);
// True for the file-system root "/" and for a drive root written "c:\" or "c:/".
bool IsRootDir(const std::string& Path);
// The drive number (A = 0 ... Z = 25) of a path written with a drive letter, else -1.
int32_t ExtractDrive(const std::string& Path);
// Shortens folder names to ".." from the left until the path is shorter than MaxLength
// or no folder name is left.
std::string AbridgeFilePath(const std::string& Path, int32_t MaxLength);
// Insertion placed before the first dot of the name, or appended when it has none.
std::string InsertBeforeFileExt(const std::string& Insertion, const std::string& FileName);
// FileName with DefaultExt appended when the name has no extension.
std::string EnsureDefaultFileExt(const std::string& FileName, const std::string& DefaultExt);
// True when every character is allowed in a DOS name and every segment (ending at a
// separator, else at a dot, else at the end) including its end is shorter than 10.
bool IsDOS83Path(const std::string& Path);
// The full, normalised form of Path; short names are the names themselves on Linux.
std::string DOSToWinPath(const std::string& Path);

// Copying, deleting, folders.
// Asks a running copy to stop after its current block (from a callback).
void AbortAnyFileCopying();
// Copies one file (into the folder under the source's name when DestName is a folder).
// The target is written under a temporary name and renamed when complete, so a failed
// or aborted copy leaves no partial file and an older target intact.  Returns one of
// the fc* codes; a source that is missing, no file or not readable raises EInOutError.
int32_t FileCopyFeedBk(const std::string& SourceName, const std::string& DestName, bool CopyAttributes,
                       TFileCopyFeedBack FeedBack);
// Copies a folder tree (symbolic links are recreated as links).  Nothing happens when
// both name the same folder; a destination inside the source raises EQYRFileSysError.
void CopyFileTree(const std::string& SourceDir, const std::string& DestDir, bool CopyAttributes,
                  TTreeCopyFeedBack FeedBack);
// Deletes a folder with everything in it, without following symbolic links or entering
// other file systems; returns the first name that could not be deleted, or empty.  A
// file-system root, a mount point, the home folder and a symbolic link are refused (the
// result is then Dir itself); a tree that holds the home folder keeps it.
std::string DelDirTree(const std::string& Dir);
// Deletes the files (not folders, not names starting with a dot) matching the mask;
// returns how many were deleted.
int32_t DeleteFiles(const std::string& FileMask);
// Moves the same selection to the desktop's trash; returns how many were moved.
int32_t MoveToRecycleBin(const std::string& FileMask);
// Renames every entry matching the mask to its name in upper or lower case (A-Z) and
// walks into the matching folders.  A rename that fails or that would replace another
// entry raises EInOutError.
void SetAllFilenameCase(const std::string& FileMask, bool ToUpper);
// True when Dir names a folder (or a link to one).
bool DirExists(const std::string& Dir);
// True when the folder has no entries, or does not exist.
bool DirEmpty(const std::string& Dir);
// True when no new file can be created in the folder (an empty name is the current
// folder).  The probe is a new file with a unique name; no existing file is touched.
bool DirIsReadOnly(const std::string& Dir);
// The size of the file in bytes; -1 when it does not exist.
int64_t GetFileSize(const std::string& FileName);
// The first file matching the name of FileName in its folder or, depth-first, in a
// subfolder: its folder and its name as listed; empty when there is none.
std::string FileDetect(const std::string& FileName);
// Adds every file matching the mask (recursively when asked) to List, which is not
// cleared first; FeedBack gets each folder and the count so far.
void ScanFilesToStrList(const std::string& FileMask, bool Recursive, TStringList* List, TScanFilesFeedback FeedBack);
// The same walk, counting the files.
int32_t CountFiles(const std::string& FileMask, bool Recursive, TScanFilesFeedback FeedBack);

// Drives: the mounted file systems, numbered 0, 1, ... in the alphabetical order of their
// mount points.
// Clears List and adds the mount points.
void BuildDriveList(TStringList* List);
// 0 unknown (also Drive > 25), 1 no such drive, 2 removable, 3 fixed, 4 remote,
// 5 optical disc, 6 RAM disk.
int32_t GetDiskDriveType(uint8_t Drive);
// Free bytes of the file system; -1 when unknown.
int64_t DiskFreeExtended(uint8_t Drive);
// True unless a probe file can be created, closed and erased in the mount point.
bool DiskIsReadOnly(uint8_t Drive);

// System information.
// The system configuration folder (first of XDG_CONFIG_DIRS, "/etc/xdg").
std::string GetSystemDir();
// The system data folder (first of XDG_DATA_DIRS, "/usr/local/share").
std::string GetWindowsDir();
// The folder for temporary files ($TMPDIR or "/tmp") in its canonical form.
std::string GetTempDir();
// The value of an environment variable; an exact name first, else the last entry whose
// name matches without regard to case; empty when absent.
std::string GetEnviroVar(const std::string& Name);
// The command line (Exec entry) of the desktop's default program for files with the
// extension Ext, else the name of their MIME type; empty for an unknown extension.
std::string GetProgAssoc(const std::string& Ext);
// A pronounceable password of Len (4..14) characters from the operating system's random
// source: letters with two digits.
std::string InventPassword(int32_t Len);
// The same with random upper-case letters and special characters or digits mixed in.
std::string InventPassword(int32_t Len, bool MixedCase, bool SpecialChars);

// ================================================================ universal save dialog

// The host's own file selection: UserAction arrives as mrCancel, SelectedFileName as the
// dialog's FileName.
using TOnFileSelectEvent = std::function<void(TObject* Sender, const std::string& Parameters, TModalResult& UserAction,
                                              std::string& SelectedFileName)>;
// Whether the file exists (used without the standard dialog); FileDoesExist arrives false.
using TOnFileCheckEvent = std::function<void(TObject* Sender, const std::string& FileName, bool& FileDoesExist)>;
// mrYes overwrites, mrNo chooses again, mrCancel gives up; the reply arrives as mrNo.
using TOnOverwriteEvent = std::function<void(TObject* Sender, const std::string& FileName, TModalResult& OverwriteReply)>;
// mrYes accepts the forbidden folder, mrCancel gives up, anything else chooses again; the
// reply arrives as mrYes.
using TOnForbiddenDirEvent =
    std::function<void(TObject* Sender, const std::string& Path, TModalResult& ForbiddenDirReply)>;

// Asks for the name of a file to save, through the platform's save dialog or the host's
// own selection (OnFileSelect), and settles whether the folder may be written to
// (ForbiddenDir, OnForbiddenDir) and whether an existing file may be replaced
// (OnOverwrite).  Parameters is an attribute list: filter="Text|*.txt|All|*.*" ext="txt"
// caption="Save as" initialdir="/home/me".
class TUnivSaveDialog : public TCommonDialog {
 public:
  explicit TUnivSaveDialog(TComponent* AOwner);
  ~TUnivSaveDialog() override;

  const std::string& Parameters() const { return FParams; }
  void SetParameters(const std::string& Value) { FParams = Value; }
  // The name shown first and, after Execute, the name chosen.
  const std::string& FileName() const { return FFileName; }
  void SetFileName(const std::string& Value) { FFileName = Value; }
  bool UseStandardDialog() const { return FUseStdDiag; }
  void SetUseStandardDialog(bool Value) { FUseStdDiag = Value; }
  // The 1-based file type selected in the standard dialog.
  int32_t FilterIndex() const { return FFilterIndex; }
  void SetFilterIndex(int32_t Value) { FFilterIndex = Value; }
  // A folder that, with everything below it, counts as forbidden (empty: none).
  const std::string& ForbiddenDir() const { return FForbiddenDir; }
  void SetForbiddenDir(const std::string& Value) { FForbiddenDir = Value; }

  // Repeats the selection until a name is accepted (true, the name in FileName) or the
  // user gives up (false).  Missing handlers and an unknown overwrite reply raise
  // EQYRFileSysError.
  bool Execute() override;
  // The value of a parameter; empty when absent.
  std::string ExtractParamAsString(const std::string& ParName) const;
  // The value as an integer or a number (point or comma); EQYRFileSysError when the
  // parameter is missing or empty.
  int32_t ExtractParamAsInt(const std::string& ParName) const;
  double ExtractParamAsDouble(const std::string& ParName) const;

  TOnFileSelectEvent OnFileSelect;
  TOnFileCheckEvent OnFileCheck;
  TOnOverwriteEvent OnOverwrite;
  TOnForbiddenDirEvent OnForbiddenDir;

 protected:
  // True when Path lies in ForbiddenDir or below it, compared by whole folder names
  // (ASCII case ignored, "." and ".." resolved, trailing separators ignored).
  bool IsForbiddenDir(const std::string& Path) const;
  // Handler of the standard dialog's file-type change.
  void SaveDiagTypeChange(TObject* Sender);

 private:
  [[noreturn]] void Fail(const std::string& Reason) const;
  std::string RequiredParam(const std::string& ParName) const;
  TModalResult RunStandardDialog();

  std::string FParams;
  std::string FFileName;
  bool FUseStdDiag = true;
  int32_t FFilterIndex = 1;
  std::string FForbiddenDir;
  // The standard dialog, made for one showing and freed right after.
  std::unique_ptr<TFileSaveDialog> FSDiag;
};

}  // namespace qyr
QYR_PUBLIC_END
