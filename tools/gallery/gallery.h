// The gallery's sections.  Each package adds its pictures in a file of its own,
// tools/gallery/gallery_<topic>.cpp, registering a section with a static Section object:
//
//   static gallery::Section s("30-chart", [](gallery::Shots& g) {
//     g.Form({"chart.png", "TChart", "What the picture shows."}, 400, 300, [](qyr::TForm* f) { ... });
//   });
//
// Sections run in the order of their keys, after the controls of the platform.
#pragma once

#include <functional>
#include <string>

class QImage;

namespace qyr {
class TForm;
}

namespace gallery {

struct Entry {
  std::string File;
  std::string Title;
  std::string Text;
};

class Shots {
 public:
  virtual ~Shots() = default;
  // Builds a form of the given client size, lets Fill put controls on it, shows it and
  // saves the grab of the form.
  virtual bool Form(const Entry& E, int W, int H, const std::function<void(qyr::TForm*)>& Fill) = 0;
  // Saves a picture made otherwise (a bitmap drawn by routines, a control's own image).
  virtual bool Image(const Entry& E, const QImage& Img) = 0;
  // The folder the pictures go to.
  virtual const std::string& Dir() const = 0;
};

class Section {
 public:
  Section(std::string Key, std::function<void(Shots&)> Run);
};

}  // namespace gallery
