/* The least a program can do to draw the label sheets: the mailing labels of the members of
 * USERS.DAT in the current folder whose security level is within MINIMUM..MAXIMUM, drawn with
 * cairo on sheet 5160 into PDF, each label as its member is read and at its own size as
 * rollbook draws it (each field whole, the largest size at which its widest line fits, at most
 * the sheet's common size, at least 7 pt; the lines clipped to their cell):
 *   reference_sheet MINIMUM MAXIMUM PDF */
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "cp437_high.h"

/* Reads the records in large blocks and draws each selected one in the same pass, so nothing of a
   member is kept once its label is drawn. Two cairo contexts share one font face: `measure`, on a
   recording surface, gives text widths at a fixed size, and `context` draws the PDF pages. A
   record goes through LabelLines, Width and Fitting to get its font size, then into the next cell
   of the page. The font must be set on `measure` before any width is taken. */
enum { kRecord = 414, kReadRecords = 2533, kAcross = 3, kDown = 10 };

/* Sheet 5160 in points: US letter, 3 by 10 labels of 2.625 by 1 inch. */
static const double kPageWidth = 8.5 * 72, kPageHeight = 11 * 72;
static const double kLabelWidth = 2.625 * 72, kLabelHeight = 72;
/* The columns start at 13.5, 211.5 and 409.5 points; the last ends at 598.5, leaving 13.5 on the
   right of the 612-point page. */
static const double kTop = 0.5 * 72, kLeft = 0.1875 * 72, kPitchAcross = 2.75 * 72,
                    kPitchDown = 72;
static const double kMargin = 4.5, kSmallest = 7, kMeasuring = 100;
static const char kCommonLine[] = "nnnnnnnnnnnnnnnnnnnnnnnn";

/* The fields of the label's lines: offset and width. */
static const int kLines[3][3][2] = {
    {{0, 16}, {16, 16}, {0, 0}}, {{258, 26}, {0, 0}, {0, 0}}, {{310, 26}, {336, 11}, {347, 11}}};

/* Metric hinting is off so that advances grow in proportion to the size; otherwise a width
   measured at kMeasuring could not be scaled to the size drawn. */
static void UseFont(cairo_t* context, cairo_font_face_t* face, double size) {
  cairo_set_font_face(context, face);
  cairo_set_font_size(context, size);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_set_font_options(context, options);
  cairo_font_options_destroy(options);
}

static double Width(cairo_t* measure, const char* text) {
  cairo_text_extents_t extents;
  cairo_text_extents(measure, text, &extents);
  /* The advance, unlike the ink box, counts blanks too; divided by the measuring size it is the
     width at 1 point. */
  return extents.x_advance / kMeasuring;
}

static double Fitting(double three_lines, double widest) {
  /* With three_lines 3.5 and widest 12, the height allows 63 / 3.5 = 18 points and the width 180 /
     12 = 15, so 15 is returned. Lines without any width leave only the height to decide. */
  const double by_height = (kLabelHeight - 2 * kMargin) / three_lines;
  if (widest <= 0) return by_height;
  const double by_width = (kLabelWidth - 2 * kMargin) / widest;
  return by_width < by_height ? by_width : by_height;
}

/* The label's three lines: the fields of each whole, joined by one blank. */
static void LabelLines(const unsigned char* record, char lines[3][96]) {
  for (int line = 0; line < 3; ++line) {
    size_t size = 0;
    for (int piece = 0; piece < 3 && kLines[line][piece][1] > 0; ++piece) {
      char text[26 * 3];
      const size_t length = FieldText(record + kLines[line][piece][0], kLines[line][piece][1], text);
      /* An empty field adds no blank either, so a missing city does not indent the state. */
      if (length == 0) continue;
      if (size > 0) lines[line][size++] = ' ';
      memcpy(lines[line] + size, text, length);
      size += length;
    }
    lines[line][size] = '\0';
  }
}

static cairo_font_face_t* FindFont(void) {
  FcPattern* wanted = FcPatternCreate();
  FcPatternAddString(wanted, FC_FAMILY, (const FcChar8*)"DejaVu Sans");
  FcConfigSubstitute(NULL, wanted, FcMatchPattern);
  FcDefaultSubstitute(wanted);
  FcResult result = FcResultNoMatch;
  FcPattern* found = FcFontMatch(NULL, wanted, &result);
  FcPatternDestroy(wanted);
  if (found == NULL) {
    fprintf(stderr, "reference_sheet: no font\n");
    exit(1);
  }
  cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(found);
  FcPatternDestroy(found);
  return face;
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: reference_sheet MINIMUM MAXIMUM PDF\n");
    return 2;
  }
  const long minimum = strtol(argv[1], NULL, 10), maximum = strtol(argv[2], NULL, 10);
  const int fd = open("USERS.DAT", O_RDONLY);
  if (fd < 0) {
    perror("USERS.DAT");
    return 1;
  }
  cairo_font_face_t* face = FindFont();
  cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, NULL);
  cairo_t* measure = cairo_create(recording);
  UseFont(measure, face, kMeasuring);
  cairo_font_extents_t font;
  cairo_font_extents(measure, &font);
  const double three_lines = (font.ascent + 2 * font.height + font.descent) / kMeasuring;
  const double common = Fitting(three_lines, Width(measure, kCommonLine));

  cairo_surface_t* surface = cairo_pdf_surface_create(argv[3], kPageWidth, kPageHeight);
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, "Mailing labels, sheet 5160");
  cairo_t* context = cairo_create(surface);
  double size_now = 0;
  int cell = 0;
  static unsigned char records[kReadRecords * kRecord];
  size_t held = 0;
  for (;;) {
    const ssize_t got = read(fd, records + held, sizeof records - held);
    if (got < 0) {
      perror("read");
      return 1;
    }
    held += (size_t)got;
    size_t at = 0;
    for (; at + kRecord <= held; at += kRecord) {
      const unsigned char* record = records + at;
      /* The level is a signed little-endian 16-bit number: the bytes FF FF give -1, not 65535. */
      const long level = (short)(record[102] | record[103] << 8);
      if (level < minimum || level > maximum) continue;
      char lines[3][96];
      LabelLines(record, lines);
      double widest = 0;
      for (int line = 0; line < 3; ++line) {
        const double width = Width(measure, lines[line]);
        if (width > widest) widest = width;
      }
      double size = Fitting(three_lines, widest);
      if (size > common) size = common;
      /* The lower limit comes last and wins over the fit, so a very long line can be wider than
         its cell; the clip below cuts it there. */
      if (size < kSmallest) size = kSmallest;
      /* The page is ended before the 31st label, not after the 30th, so exactly 30 labels do not
         leave an empty second page. */
      if (cell == kAcross * kDown) {
        cairo_show_page(context);
        cell = 0;
      }
      /* This stands before cairo_save, so cairo_restore keeps the font and size_now stays true for
         the next label. */
      if (size != size_now) {
        UseFont(context, face, size);
        size_now = size;
      }
      const double x = kLeft + (cell % kAcross) * kPitchAcross;
      const double y = kTop + (cell / kAcross) * kPitchDown;
      ++cell;
      cairo_font_extents_t extents;
      cairo_font_extents(context, &extents);
      const double block = extents.ascent + 2 * extents.height + extents.descent;
      double baseline = y + (kLabelHeight - block) / 2 + extents.ascent;
      /* A clip can only shrink, so without the save and restore the next cell would be cut to
         nothing by this one. */
      cairo_save(context);
      cairo_rectangle(context, x, y, kLabelWidth, kLabelHeight);
      cairo_clip(context);
      for (int line = 0; line < 3; ++line) {
        cairo_move_to(context, x + kMargin, baseline);
        cairo_show_text(context, lines[line]);
        baseline += extents.height;
      }
      cairo_restore(context);
    }
    /* The start of a record cut by the end of the read moves to the front and the next read
       completes it. Fewer than kRecord bytes stay, so the read has room and 0 means the end of the
       file. */
    memmove(records, records + at, held - at);
    held -= at;
    if (got == 0) break;
  }
  cairo_show_page(context);
  cairo_destroy(context);
  /* Finishing writes out the rest of the PDF, so the status is read after it to include errors of
     those last writes. */
  cairo_surface_finish(surface);
  const cairo_status_t status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  cairo_destroy(measure);
  cairo_surface_destroy(recording);
  cairo_font_face_destroy(face);
  close(fd);
  if (status != CAIRO_STATUS_SUCCESS) {
    fprintf(stderr, "reference_sheet: %s\n", cairo_status_to_string(status));
    return 1;
  }
  return 0;
}
