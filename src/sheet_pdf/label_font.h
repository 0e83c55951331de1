#pragma once

#include <memory>

#include <cairo.h>

namespace rollbook {

// The one font of the label pages, DejaVu Sans, found through fontconfig. The PDF embeds the
// part of it that the pages use.
class LabelFont {
 public:
  // Throws Failure, naming the font, when fontconfig finds no DejaVu Sans (it would otherwise
  // offer another font in its place).
  static LabelFont Find();

  cairo_font_face_t* face() const { return face_.get(); }

 private:
  struct Release {
    void operator()(cairo_font_face_t* face) const { cairo_font_face_destroy(face); }
  };

  explicit LabelFont(cairo_font_face_t* face) : face_(face) {}

  std::unique_ptr<cairo_font_face_t, Release> face_;
};

}  // namespace rollbook
