// Writes the table X11Colors of base/QYR_qyrcolors_x11.inc: the colour of every name
// that Qt knows (the SVG 1.1 colour keywords) in alphabetical order, without
// "transparent" and without "cyan" and "magenta", whose colours stand in the table as
// "aqua" and "fuchsia".  Each entry is a TColor value $00BBGGRR with its name in a comment.
//
// Build with -DQYR_BUILD_TOOLS=ON and run:
//   build/tools/x11colors/gen_x11colors base/QYR_qyrcolors_x11.inc
#include <QColor>
#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output file>\n", argv[0]);
    return 2;
  }
  QStringList names = QColor::colorNames();
  names.removeAll(QStringLiteral("transparent"));
  names.removeAll(QStringLiteral("cyan"));
  names.removeAll(QStringLiteral("magenta"));
  std::sort(names.begin(), names.end());
  if (names.size() != 145) {
    std::fprintf(stderr, "expected 145 colour names, Qt gives %lld\n", static_cast<long long>(names.size()));
    return 1;
  }
  QFile out(QString::fromLocal8Bit(argv[1]));
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  QTextStream s(&out);
  s << "// Written by tools/x11colors/gen_x11colors; do not edit.\n";
  s << "// The X11 and web colour names in alphabetical order, as TColor values $00BBGGRR.\n";
  for (const QString& n : names) {
    const QColor c(n);
    const unsigned v = static_cast<unsigned>(c.red()) | (static_cast<unsigned>(c.green()) << 8) |
                       (static_cast<unsigned>(c.blue()) << 16);
    s << "    0x" << QStringLiteral("%1").arg(v, 6, 16, QLatin1Char('0')).toUpper() << ",  // " << n << "\n";
  }
  return out.error() == QFileDevice::NoError ? 0 : 1;
}
