// What the desktop knows about files beyond the file system itself: its standard folders,
// the mounted volumes, file types by name and the trash.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Export.h"

QYR_PUBLIC_BEGIN
namespace qyr {

// A mounted volume.
struct TVolumeInfo {
  std::string RootPath;
  std::string FileSystemType;  // "ext4", "nfs", "tmpfs" ...
  std::string Device;          // "/dev/sda1" for a block device
  int64_t BytesFree = -1;      // free to the user
};

// The valid mounted volumes, ordered by their roots, each root once.
std::vector<TVolumeInfo> MountedVolumes();
// The volume that holds Path; false when there is none.
bool VolumeOf(const std::string& Path, TVolumeInfo& Info);

enum class TDesktopFolder { dfGenericConfig, dfGenericData, dfApplications, dfTemp };
// The folders of a kind, the user's first, then the system's.
std::vector<std::string> DesktopFolders(TDesktopFolder Kind);
// The user's folder of a kind (it need not exist); empty when the desktop names none.
std::string WritableDesktopFolder(TDesktopFolder Kind);
std::string HomeFolder();
// Creates the folder and any missing parents; true when it exists afterwards.
bool ForceFolders(const std::string& Path);
// The absolute path with links resolved; empty when Path does not exist.
std::string CanonicalPath(const std::string& Path);
// Moves the file or folder to the desktop's trash; true when it went there.
bool MoveToTrash(const std::string& Path);
// The name of the file type the desktop gives FileName by its extension, then the type's
// aliases; empty when the desktop knows none.
std::vector<std::string> FileTypeNames(const std::string& FileName);

}  // namespace qyr
QYR_PUBLIC_END
