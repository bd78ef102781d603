// Writes tolbric's sample maps into a folder (by default the folder of this file):
//   tolbric-samples [FOLDER]
#include <QApplication>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "demos/tolbric/samplemaps.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const std::string folder =
      argc > 1 ? std::string(argv[1]) : std::filesystem::path(__FILE__).parent_path().string();
  try {
    qyr::tolbric::WriteSampleMaps(folder);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tolbric-samples: %s\n", e.what());
    return 1;
  }
  std::printf("sample maps written to %s\n", folder.c_str());
  return 0;
}
