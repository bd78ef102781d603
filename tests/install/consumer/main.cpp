// A program outside the source tree: it sees only the installed headers and libraries.
#include <cstdio>

#include "base/QYR_stringl.h"
#include "math/QYR_matrix.h"

int main() {
  qyr::TMatrix m(nullptr);
  m.Resize(2, 2);
  m.SetElem(1, 1, 4.0);
  m.SetElem(2, 2, 9.0);
  m.SetElem(1, 2, 1.0);
  m.SetElem(2, 1, 1.0);
  const double det = m.Determinant();
  const std::string text = qyr::strff(det, 1, 1);
  std::printf("%s\n", text.c_str());
  return text == "35.0" ? 0 : 1;
}
