// Pictures of a screen of two pixels per unit: a test process starts itself again with
// QT_SCALE_FACTOR=2 to run one child test (skipped in any other run) that saves what Qt
// shows, and the picture is judged against the same control at one pixel per unit.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace qyrtest {

// True in the child process; a child test skips itself otherwise.
inline bool InFineChild() { return std::getenv("QYR_FINE_PICTURE") != nullptr; }

// In the child: saves Qt's picture of W where the parent asked; false outside a child.
inline bool SaveFinePicture(QWidget* W) {
  const char* out = std::getenv("QYR_FINE_PICTURE");
  return out && W->devicePixelRatioF() == 2.0 && W->grab().toImage().save(QString::fromUtf8(out));
}

// Runs the child test Name (Suite.Test) of this program at two pixels per unit and
// returns the picture it saved (a null image when it failed; the failure is reported).
inline QImage FinePicture(const std::string& Name) {
  const std::string file = TempPath("fine_picture.png");
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_SCALE_FACTOR", "2");
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("QYR_FINE_PICTURE", QString::fromStdString(file));
  // The child runs its one test whatever shard of the suite the parent runs.
  for (const char* v : {"GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS", "GTEST_SHARD_STATUS_FILE"}) env.remove(v);
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {QString::fromStdString("--gtest_filter=" + Name)});
  const bool done = child.waitForFinished(120000);
  EXPECT_TRUE(done && child.exitCode() == 0) << child.readAll().toStdString();
  QImage img = QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_RGB32);
  std::filesystem::remove(file);
  return img;
}

// Fine (2 pixels per unit) against Plain (1), inside Area (units; the whole picture when
// empty): fine is not Plain enlarged pixel by pixel (at least MinMixed units hold two
// colours), yet shows the same thing in the same places (the middle pixel of at least
// SamePercent % of the units has its plain pixel's colour).
inline void ExpectFinerPictureOfTheSame(const QImage& Fine, const QImage& Plain, int MinMixed, int SamePercent,
                                        QRect Area = QRect()) {
  const QImage plain = Plain.convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(Fine.size(), plain.size() * 2);
  EXPECT_NE(Fine, plain.scaled(plain.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation));
  if (Area.isEmpty()) Area = plain.rect();
  int mixed = 0, same = 0;
  for (int y = Area.top(); y <= Area.bottom(); ++y)
    for (int x = Area.left(); x <= Area.right(); ++x) {
      const QRgb p = Fine.pixel(2 * x, 2 * y);
      if (Fine.pixel(2 * x + 1, 2 * y) != p || Fine.pixel(2 * x, 2 * y + 1) != p ||
          Fine.pixel(2 * x + 1, 2 * y + 1) != p)
        ++mixed;
      if (Fine.pixel(2 * x + 1, 2 * y + 1) == plain.pixel(x, y)) ++same;
    }
  EXPECT_GE(mixed, MinMixed);
  EXPECT_GE(same * 100, Area.width() * Area.height() * SamePercent);
}

// What Area (units) of Plain shows apart from its most common colour (its ink) lies in
// the same place in Fine, to the unit: the ink of a control drawn in the wrong place or at
// the wrong size moves its edges.
inline void ExpectSameInkBox(const QImage& Fine, const QImage& Plain, QRect Area) {
  const QImage plain = Plain.convertToFormat(QImage::Format_RGB32);
  std::map<QRgb, int> count;
  for (int y = Area.top(); y <= Area.bottom(); ++y)
    for (int x = Area.left(); x <= Area.right(); ++x) ++count[plain.pixel(x, y)];
  QRgb ground = 0;
  int most = -1;
  for (auto [c, n] : count)
    if (n > most) ground = c, most = n;
  QRect plainInk, fineInk;
  for (int y = Area.top(); y <= Area.bottom(); ++y)
    for (int x = Area.left(); x <= Area.right(); ++x) {
      if (plain.pixel(x, y) != ground) plainInk |= QRect(x, y, 1, 1);
      for (int k = 0; k < 4; ++k)
        if (Fine.pixel(2 * x + k % 2, 2 * y + k / 2) != ground) fineInk |= QRect(x, y, 1, 1);
    }
  ASSERT_FALSE(plainInk.isEmpty());
  EXPECT_NEAR(fineInk.left(), plainInk.left(), 1);
  EXPECT_NEAR(fineInk.top(), plainInk.top(), 1);
  EXPECT_NEAR(fineInk.right(), plainInk.right(), 1);
  EXPECT_NEAR(fineInk.bottom(), plainInk.bottom(), 1);
}

// A part of a form's picture that is to come out finer on a screen of two pixels per unit:
// at least MinMixed units holding two colours, at least SamePercent % keeping their plain
// colour in the middle, the ink in its place.
struct TFineArea {
  std::string Name;
  QRect Area;  // units
  int MinMixed = 20;
  int SamePercent = 50;
};

// Where W lies in the picture of Form (units).
inline QRect AreaIn(QWidget* Form, QWidget* W) { return QRect(W->mapTo(Form, QPoint()), W->size()); }

// Fine, the picture the child made of a form, against Plain, this process's picture of the
// same form: each area is finer and in its place.
inline void ExpectFinerAreas(const QImage& Fine, const QImage& Plain, const std::vector<TFineArea>& Areas) {
  ASSERT_FALSE(Fine.isNull());
  for (const TFineArea& a : Areas) {
    SCOPED_TRACE(a.Name);
    ExpectFinerPictureOfTheSame(Fine, Plain, a.MinMixed, a.SamePercent, a.Area);
    ExpectSameInkBox(Fine, Plain, a.Area);
  }
}

// The two halves of a test of a form F (with members Form and Areas()) on a screen of two
// pixels per unit.  In the child: F shown, its picture saved (skipped in any other run).
template <class F>
void SaveFineForm() {
  if (!InFineChild()) GTEST_SKIP() << "runs only as the child of a test of the fine screen";
  F f;
  ASSERT_TRUE(SaveFinePicture(f.Form.Widget()));
}
// In the parent: the child test Child (Suite.Test) run at two pixels per unit, its picture
// judged against F shown here.
template <class F>
void ExpectFineForm(const std::string& Child) {
  const QImage fine = FinePicture(Child);
  F f;
  ExpectFinerAreas(fine, f.Form.Widget()->grab().toImage(), f.Areas());
}

}  // namespace qyrtest
