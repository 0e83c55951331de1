/*
 * Finds the label font through fontconfig and wraps it as a cairo font face that LabelFont owns.
 * Every way of not getting it ends in one Failure that names the font.
 */
#include "sheet_pdf/label_font.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <string>
#include <string_view>

#include "base/failure.h"

namespace rollbook {

namespace {

constexpr const char* kFamily = "DejaVu Sans";

struct PatternRelease {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternRelease>;

// The detail says which step failed; the subject is the same for all.
[[noreturn]] void Missing(std::string detail) {
  Failure failure("Font not found", std::move(detail));
  failure.set_subject(std::string("font ") + kFamily);
  throw failure;
}

// The font file fontconfig offers for the family, or null when it offers one of another family.
Pattern Match() {
  const Pattern wanted(FcPatternCreate());
  if (!wanted) Missing("out of memory");
  FcPatternAddString(wanted.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(kFamily));
  // Fontconfig requires both substitutions before a match, since they fill in the configured rules
  // and default values.
  FcConfigSubstitute(nullptr, wanted.get(), FcMatchPattern);
  FcDefaultSubstitute(wanted.get());
  FcResult result = FcResultNoMatch;
  Pattern found(FcFontMatch(nullptr, wanted.get(), &result));
  FcChar8* family = nullptr;
  // FcFontMatch offers the closest font, even one of another family, so the name is compared. The
  // family string belongs to the pattern and must not be freed.
  if (!found || FcPatternGetString(found.get(), FC_FAMILY, 0, &family) != FcResultMatch ||
      std::string_view(reinterpret_cast<const char*>(family)) != kFamily) {
    return nullptr;
  }
  return found;
}

}  // namespace

LabelFont LabelFont::Find() {
  const Pattern found = Match();
  if (!found) Missing("not installed (the Debian package fonts-dejavu-core has it)\n");
  cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(found.get());
  // Cairo reports a failed creation through the status of the face, not by a null pointer.
  const cairo_status_t status = cairo_font_face_status(face);
  if (status != CAIRO_STATUS_SUCCESS) {
    // No LabelFont owns the face yet, so it must be released by hand before Missing throws.
    cairo_font_face_destroy(face);
    Missing(std::string(cairo_status_to_string(status)) + "\n");
  }
  return LabelFont(face);
}

}  // namespace rollbook
