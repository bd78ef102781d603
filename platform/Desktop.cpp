/*
 * Gives the program the desktop's view of files by asking Qt's storage, standard-path, directory,
 * file-info and MIME services and turning each QString answer into std::string. The functions
 * share no state. TVolumeInfo records come from one converter and Location maps TDesktopFolder
 * onto Qt's standard locations.
 */
#include "platform/Desktop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QMimeType>
#include <QStandardPaths>
#include <QStorageInfo>
#include <algorithm>

namespace qyr {

namespace {

// Copies the root path, file-system type, device name and free bytes from a Qt storage record into
// a TVolumeInfo.
TVolumeInfo Info(const QStorageInfo& s) {
  return {s.rootPath().toStdString(), s.fileSystemType().toStdString(), s.device().toStdString(), s.bytesFree()};
}

// dfTemp, and any value outside the enum, falls to the temp location below.
QStandardPaths::StandardLocation Location(TDesktopFolder Kind) {
  switch (Kind) {
    case TDesktopFolder::dfGenericConfig: return QStandardPaths::GenericConfigLocation;
    case TDesktopFolder::dfGenericData: return QStandardPaths::GenericDataLocation;
    case TDesktopFolder::dfApplications: return QStandardPaths::ApplicationsLocation;
    case TDesktopFolder::dfTemp: break;
  }
  return QStandardPaths::TempLocation;
}

}  // namespace

std::vector<TVolumeInfo> MountedVolumes() {
  std::vector<TVolumeInfo> v;
  for (const QStorageInfo& s : QStorageInfo::mountedVolumes())
    if (s.isValid()) v.push_back(Info(s));
  // std::unique drops only neighbouring duplicates, so the volumes are sorted by root first; two
  // mounts on "/mnt" end up as one entry.
  std::sort(v.begin(), v.end(), [](const TVolumeInfo& a, const TVolumeInfo& b) { return a.RootPath < b.RootPath; });
  v.erase(std::unique(v.begin(), v.end(),
                      [](const TVolumeInfo& a, const TVolumeInfo& b) { return a.RootPath == b.RootPath; }),
          v.end());
  return v;
}

bool VolumeOf(const std::string& Path, TVolumeInfo& Result) {
  const QStorageInfo s(QString::fromStdString(Path));
  if (!s.isValid()) return false;
  Result = Info(s);
  return true;
}

std::vector<std::string> DesktopFolders(TDesktopFolder Kind) {
  std::vector<std::string> v;
  for (const QString& s : QStandardPaths::standardLocations(Location(Kind))) v.push_back(s.toStdString());
  return v;
}

std::string WritableDesktopFolder(TDesktopFolder Kind) {
  return QStandardPaths::writableLocation(Location(Kind)).toStdString();
}

std::string HomeFolder() { return QDir::homePath().toStdString(); }

bool ForceFolders(const std::string& Path) { return QDir().mkpath(QString::fromStdString(Path)); }

std::string CanonicalPath(const std::string& Path) {
  return QFileInfo(QString::fromStdString(Path)).canonicalFilePath().toStdString();
}

bool MoveToTrash(const std::string& Path) { return QFile::moveToTrash(QString::fromStdString(Path)); }

std::vector<std::string> FileTypeNames(const std::string& FileName) {
  QMimeDatabase db;
  const QList<QMimeType> types = db.mimeTypesForFileName(QString::fromStdString(FileName));
  // An extension the MIME database does not know gives no types and so an empty list.
  if (types.isEmpty()) return {};
  // Only the first, most likely type is used; its canonical name comes first and its aliases
  // follow.
  const QMimeType mime = types.first();
  std::vector<std::string> names = {mime.name().toStdString()};
  for (const QString& alias : mime.aliases()) names.push_back(alias.toStdString());
  return names;
}

}  // namespace qyr
