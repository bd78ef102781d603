// Writes tolbric's sample maps into an existing folder:
//   tolbric-samples FOLDER
// (the committed set: tolbric-samples demos/tolbric/samples, from the source tree's top).
#include <QApplication>

#include <cstdio>
#include <exception>
#include <string>

#include "demos/tolbric/samplemaps.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tolbric-samples FOLDER\n");
    return 2;
  }
  QApplication app(argc, argv);
  try {
    qyr::tolbric::WriteSampleMaps(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tolbric-samples: %s\n", e.what());
    return 1;
  }
  std::printf("sample maps written to %s\n", argv[1]);
  return 0;
}
