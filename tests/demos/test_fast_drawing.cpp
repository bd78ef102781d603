// Every program and every control of the gallery at the screen scalings most laptops use
// (125 %, 150 % and 175 %), drawn as the canvas draws and by the painter alone (fast drawing
// off): the same pictures.  The programs' forms
// are painted twice in one process at each scaling, once either way (some draw random data
// or turn on a timer); the gallery's controls are made by the gallery program, run once
// either way.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "demos/common/QYR_demomain.h"
#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "tests/demos/programs.h"

// The sanitizer build leaves the programs' pictures to the ordinary build: the canvas's own
// comparisons with the painter run in both.
#if !defined(__SANITIZE_ADDRESS__)

namespace {

// A program run that makes pictures: its name, the program, its arguments, and whether it
// draws with fast drawing on.
struct TPictureRun {
  std::string Name;
  QString Program;
  QStringList Arguments;
  bool Fast = true;
};

// Runs the jobs side by side at the scaling given; the failures are reported with what the
// programs wrote.
void RunPictureJobs(const std::vector<TPictureRun>& Runs, const QString& Scale) {
  std::vector<std::unique_ptr<QProcess>> running;
  for (const TPictureRun& r : Runs) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QT_SCALE_FACTOR", Scale);
    env.insert("QYR_FAST_DRAWING", r.Fast ? "1" : "0");
    env.insert("QYR_FAST_DRAWING_CHILD", "1");
    // The child test runs whatever shard of the suite the parent runs.
    for (const char* v : {"GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS", "GTEST_SHARD_STATUS_FILE", "GTEST_OUTPUT"})
      env.remove(v);
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(r.Program, r.Arguments);
    running.push_back(std::move(p));
  }
  for (size_t k = 0; k < running.size(); ++k) {
    QProcess& p = *running[k];
    const bool done = p.waitForFinished(240000);
    const std::string output = p.readAll().toStdString();
    EXPECT_TRUE(done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        << Runs[k].Name << " at " << Scale.toStdString() << ": " << output;
    if (Runs[k].Arguments.join(" ").contains("--gtest_filter")) {
      // A child that found no such test, or skipped it, has checked nothing.
      EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
      EXPECT_EQ(output.find("SKIPPED"), std::string::npos) << output;
    }
  }
}

// Fast and Painter are the same picture; where they are not, how many pixels differ, how
// many of them inside a figure (where the painter gave every neighbour the same colour),
// and the first of those.
void ExpectPaintersPicture(const std::string& What, const QImage& Fast, const QImage& Painter) {
  ASSERT_FALSE(Painter.isNull()) << What;
  ASSERT_EQ(Fast.size(), Painter.size()) << What;
  const QImage a = Fast.convertToFormat(QImage::Format_RGB32), b = Painter.convertToFormat(QImage::Format_RGB32);
  int64_t differing = 0, inside = 0;
  QPoint first(-1, -1);
  for (int y = 0; y < b.height(); ++y) {
    const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < b.width(); ++x) {
      if (ra[x] == rb[x]) continue;
      if (differing++ == 0) first = QPoint(x, y);
      bool edge = false;
      for (int dy = -1; dy <= 1 && !edge; ++dy)
        for (int dx = -1; dx <= 1 && !edge; ++dx)
          edge = b.valid(x + dx, y + dy) && b.pixel(x + dx, y + dy) != rb[x];
      if (!edge) ++inside;
    }
  }
  EXPECT_EQ(differing, 0) << What << ": " << differing << " pixels differ, " << inside
                          << " of them inside a figure; the first at " << first.x() << ", " << first.y();
}

}  // namespace

// Every control of Parent's tree paints afresh at the next grab.
void InvalidateAllControls(qyr::TWinControl* Parent) {
  Parent->Invalidate();
  for (int32_t i = 0; i < Parent->ControlCount(); ++i) {
    qyr::TControl* c = Parent->Controls(i);
    c->Invalidate();
    if (auto* w = dynamic_cast<qyr::TWinControl*>(c)) InvalidateAllControls(w);
  }
}

// In the child process at one scaling: each program's form painted as the canvas paints it
// and by the painter alone, with nothing else happening between the two.
TEST(FastDrawing, ProgramsAtOneScaling) {
  if (!std::getenv("QYR_FAST_DRAWING_CHILD")) GTEST_SKIP() << "runs in the child process of ProgramsAndControlsAreThePaintersPictures";
  for (const auto& make : demotest::ProgramForms()) {
    std::unique_ptr<qyr::TForm> form(make());
    form->Show();
    qyr::demos::SettleEvents();
    const auto picture = [&](bool Fast) {
      qyr::SetFastDrawing(Fast);
      InvalidateAllControls(form.get());
      return form->Widget()->grab().toImage();
    };
    const QImage fast = picture(true), painter = picture(false);
    qyr::SetFastDrawing(true);
    ExpectPaintersPicture(form->Name() + " at " + std::getenv("QT_SCALE_FACTOR"), fast, painter);
  }
}

TEST(FastDrawing, ProgramsAndControlsAreThePaintersPictures) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const QString scale : {"1.25", "1.5", "1.75"}) {
    std::vector<TPictureRun> runs;
    runs.push_back({"the programs", QCoreApplication::applicationFilePath(), {"--gtest_filter=FastDrawing.ProgramsAtOneScaling"}});
#ifdef QYR_GALLERY_BIN
    for (const bool fast : {true, false}) {
      const QString out = dir.filePath(scale + (fast ? "-fast" : "-painter"));
      ASSERT_TRUE(QDir().mkpath(out));
      runs.push_back({fast ? "the gallery" : "the gallery, painter only", QYR_GALLERY_BIN, {out}, fast});
    }
#endif
    RunPictureJobs(runs, scale);
#ifdef QYR_GALLERY_BIN
    const QString fastDir = dir.filePath(scale + "-fast"), painterDir = dir.filePath(scale + "-painter");
    const QStringList files = QDir(fastDir).entryList({"*.png"}, QDir::Files);
    EXPECT_GE(files.size(), 40) << "the gallery's pictures at " << scale.toStdString();
    for (const QString& file : files)
      ExpectPaintersPicture(file.toStdString() + " at " + scale.toStdString(), QImage(fastDir + "/" + file),
                            QImage(painterDir + "/" + file));
#endif
  }
}

#endif
