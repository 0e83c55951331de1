/* The least a program can do to print a pass: the printer bytes of rollbook's command line,
 * made from the same user file by plain C and written in 64 KiB blocks or with one write a
 * line, or the text that `--printer -` writes for people (text-block, text-line: code page 437
 * in UTF-8, LF line ends, control bytes left out):
 *   reference_writer block|line|text-block|text-line PRINTER COMMAND [ARGUMENTS]
 * where COMMAND and ARGUMENTS are those of `rollbook COMMAND ... --printer PRINTER`, in the
 * order that command takes them: report NAME [--minimum N | --from N --to N | --text TEXT],
 * labels --from N --to N, templates. The user file is USERS.DAT in the current folder, and the
 * printer file is appended to. Members are taken as printable all through, as the sample
 * members are: the benchmark compares these bytes with the program's before it times. */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "cp437_high.h"

/* Turns the command line into one pass over the user file and formats the chosen records as report
   lines or labels, or prints the fixed templates without reading the file. What is printed goes
   through Item, which keeps the current column and breaks lines, then through Bytes or LineEnd,
   which choose between printer bytes and readable text. Both fill the one block of the Printer,
   and Send writes it when it is full, after each line if asked, and at the end. Code that adds a
   way out of main must call Send first, or the last bytes are lost. */
enum { kRecord = 414, kWidth = 80, kBlock = 64 * 1024, kReadRecords = 2533, kGap = 3 };

/* A piece of a member line: a text field, a counter (2 or 4 bytes) or a literal. */
struct Item {
  char kind; /* 'f', 'n' or 'l' */
  int offset;
  int width;
};

/* One row of the report table drives Header, Selected and MemberLine alike. Unused places in
   `items` are zero, and a zero kind ends the list. */
struct Report {
  const char* name;
  char criterion; /* 'c' confirm, 'r' range, 'm' minimum, 't' text */
  const char* title;
  const char* legend;
  struct Item key; /* the counter tested, or the field searched */
  /* The typed text must have exactly this many characters, or no member is selected; 0 for reports
     without a text search. */
  int search_length;
  int fold_case;
  struct Item items[7];
};

#define FIELD(offset, width) \
  { 'f', offset, width }
#define COUNT(offset, width) \
  { 'n', offset, width }
#define LAST FIELD(16, 16)
#define FIRST FIELD(0, 16)
#define CITY FIELD(310, 26)
#define STATE FIELD(336, 11)
#define ZIP FIELD(347, 11)
#define PHONE FIELD(61, 16)
#define SEARCH_LINE \
  { LAST, FIRST, CITY, STATE, ZIP }
#define SEARCH_LEGEND "Reporting Last Name, First Name, City, State, Zip Code"

static const struct Report kReports[] = {
    {"complete",
     'c',
     "SysOp Report - Complete User/Member Profile",
     "Reporting Last Name, First Name, City, Phone Number",
     {0, 0, 0},
     0,
     0,
     {LAST, FIRST, CITY, PHONE}},
    {"security",
     'r',
     "SysOp Report by Security Level(s) ",
     "Reporting Last Name, First Name, Security Level, City, Phone",
     COUNT(102, 2),
     0,
     0,
     {LAST, FIRST, COUNT(102, 2), CITY, PHONE}},
    {"city", 't', "SysOp Report by City Partial Search of ", SEARCH_LEGEND, FIELD(310, 26), 3, 1,
     SEARCH_LINE},
    {"state", 't', "SysOp Report by State Partial Search of ", SEARCH_LEGEND, FIELD(336, 11), 2, 1,
     SEARCH_LINE},
    {"zip", 't', "SysOp Report by Zip Code Search of ", SEARCH_LEGEND, FIELD(347, 11), 5, 0,
     SEARCH_LINE},
    {"messages-read",
     'm',
     "SysOp Report by Minimum Number of Messages Read ",
     "Reporting Last Name, First Name, City, State, Messages Read",
     COUNT(168, 4),
     0,
     0,
     {LAST, FIRST, CITY, STATE, COUNT(168, 4)}},
    {"messages-left",
     'm',
     "SysOp Report by Minimum Number of Messages Left ",
     "Reporting Last Name, First Name, City, State, Messages Left",
     COUNT(172, 4),
     0,
     0,
     {LAST, FIRST, CITY, STATE, COUNT(172, 4)}},
    {"logons",
     'm',
     "SysOp Report by Minimum Number of Logons ",
     "Reporting Last Name, First Name, City, State, Times On",
     COUNT(108, 4),
     0,
     0,
     {LAST, FIRST, CITY, STATE, COUNT(108, 4)}},
    {"uploads",
     'm',
     "SysOp Report by Minimum Number of Uploads ",
     "Reporting Last Name, First Name, City, Uploads",
     COUNT(133, 4),
     0,
     0,
     {LAST, FIRST, CITY, COUNT(133, 4)}},
    {"downloads",
     'm',
     "SysOp Report by Minimum Number of Downloads ",
     "Reporting Last Name, First Name, City, Downloads",
     COUNT(137, 4),
     0,
     0,
     {LAST, FIRST, CITY, COUNT(137, 4)}},
    {"lost-carriers",
     'm',
     "SysOp Report by Minimum Number of Lost Carriers ",
     "Reporting Last Name, First Name, City, Times On, Lost Carriers",
     COUNT(394, 2),
     0,
     0,
     {LAST, FIRST, CITY, COUNT(108, 4), {'l', 0, 0}, COUNT(394, 2)}},
    {"bulletins-read",
     'm',
     "SysOp Report by Minimum Number of Bulletins Read ",
     "Reporting Last Name, First Name, City, State, Bulletins Read",
     COUNT(180, 4),
     0,
     0,
     {LAST, FIRST, CITY, STATE, COUNT(180, 4)}},
};

/* `column` counts the bytes of the items, not the bytes written, so a character that takes three
   bytes in UTF-8 still takes one column and lines break at the same places in both forms. */
struct Printer {
  int fd;
  int per_line;
  int as_text;
  int column;
  size_t used;
  char block[kBlock];
};

static void Fail(const char* what) {
  perror(what);
  exit(1);
}

/* write may take only part of the block, so it is repeated from where it stopped; `used` is 0
   afterwards. */
static void Send(struct Printer* p) {
  const char* at = p->block;
  while (p->used > 0) {
    const ssize_t written = write(p->fd, at, p->used);
    if (written <= 0) Fail("write");
    at += written;
    p->used -= (size_t)written;
  }
}

static void RawBytes(struct Printer* p, const char* bytes, size_t size) {
  /* Room is made before copying, which holds as long as one call brings no more than a whole
     block; Item passes at most 80 bytes. */
  if (p->used + size > sizeof p->block) Send(p);
  memcpy(p->block + p->used, bytes, size);
  p->used += size;
}

/* The text of printer bytes without line ends: control bytes left out, code page 437 in UTF-8
 * (at most three bytes a byte). */
static void TextBytes(struct Printer* p, const char* bytes, size_t size) {
  /* Room is taken for the worst case, 240 bytes for a full line of 80, so the loop needs no check
     of its own. */
  if (p->used + 3 * size > sizeof p->block) Send(p);
  char* out = p->block + p->used;
  for (size_t at = 0; at < size; ++at) {
    const unsigned char byte = (unsigned char)bytes[at];
    /* 0x7F fits neither branch and is left out like the bytes below 0x20. */
    if (byte >= 0x20 && byte < 0x7F) {
      *out++ = (char)byte;
    } else if (byte >= 0x80) {
      const unsigned code = kHigh[byte - 0x80];
      /* Code points below 0x800 take two bytes, the others three: U+00C7 becomes C3 87, and U+2500
         becomes E2 94 80. */
      if (code < 0x800) {
        *out++ = (char)(0xC0 | code >> 6);
      } else {
        *out++ = (char)(0xE0 | code >> 12);
        *out++ = (char)(0x80 | ((code >> 6) & 0x3F));
      }
      *out++ = (char)(0x80 | (code & 0x3F));
    }
  }
  p->used = (size_t)(out - p->block);
}

static void Bytes(struct Printer* p, const char* bytes, size_t size) {
  if (p->as_text) {
    TextBytes(p, bytes, size);
  } else {
    RawBytes(p, bytes, size);
  }
}

/* Line ends go straight to RawBytes, because TextBytes would drop them as control bytes. */
static void LineEnd(struct Printer* p) {
  if (p->as_text) {
    RawBytes(p, "\n", 1);
  } else {
    RawBytes(p, "\r\n", 2);
  }
  p->column = 0;
  if (p->per_line) Send(p);
}

/* An item under the fit rule, with the line end after the 80th column. */
static void Item(struct Printer* p, const char* text, size_t size, int new_line) {
  /* An item too long for the rest of the line starts a new one: at column 70 a field of 16 does
     not fit in 10. At column 0 there is nothing to gain by moving, so a longer item is split every
     80 bytes. */
  if ((int)size > kWidth - p->column && p->column > 0) LineEnd(p);
  while (size > 0) {
    size_t run = (size_t)(kWidth - p->column);
    if (run > size) run = size;
    Bytes(p, text, run);
    p->column += (int)run;
    text += run;
    size -= run;
    if (p->column == kWidth) LineEnd(p);
  }
  /* An item that just fills the line has already ended it, so this adds an empty line. In the
     search reports the fields take 16 + 16 + 26 + 11 + 11 = 80 columns, and each member is
     followed by such a line. */
  if (new_line) LineEnd(p);
}

static void Text(struct Printer* p, const char* text, int new_line) {
  Item(p, text, strlen(text), new_line);
}

/* The sign (blank or minus), the digits, a blank; the digits made by hand, as printf would
 * cost a fast C program more than the formatting. */
static void Number(struct Printer* p, long value, int new_line) {
  char text[24];
  /* The digits come out lowest first, so the buffer is filled from its end: 35 gives " 35 " and
     -35 gives "-35 ". */
  char* at = text + sizeof text;
  *--at = ' ';
  /* Negating as unsigned keeps the lowest long value from overflowing. */
  unsigned long magnitude = value < 0 ? 0UL - (unsigned long)value : (unsigned long)value;
  do {
    *--at = (char)('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  *--at = value < 0 ? '-' : ' ';
  Item(p, at, (size_t)(text + sizeof text - at), new_line);
}

/* The bytes are put together one by one because counters may lie at odd offsets, such as 133, and
   their order must not depend on the machine. The casts restore the sign: FE FF is -2. Any width
   other than 2 is read as 4 bytes. */
static long Counter(const unsigned char* record, struct Item item) {
  const unsigned char* at = record + item.offset;
  if (item.width == 2) return (int16_t)(uint16_t)(at[0] | (at[1] << 8));
  return (int32_t)((uint32_t)at[0] | (uint32_t)at[1] << 8 | (uint32_t)at[2] << 16 |
                   (uint32_t)at[3] << 24);
}

/* Only ASCII letters change, whatever the locale; code page 437 letters above 0x7F stay as they
   are. */
static char Upper(char c) { return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c; }

static void Header(struct Printer* p, const struct Report* report, long minimum, long maximum,
                   const char* text) {
  char date[64];
  const time_t now = time(NULL);
  strftime(date, sizeof date, "Report Date %m-%d-%Y at %H:%M:%S", localtime(&now));
  Text(p, "Ardolin RollbookManager Copyright (C) 2026 Ardolin.", 1);
  Text(p, "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~", 1);
  switch (report->criterion) {
    case 'c':
      Text(p, report->title, 1);
      break;
    case 'r':
      /* The line is built from four items, each under the fit rule; the blanks around "to" come
         from the sign place and the trailing blank of the numbers. */
      Text(p, report->title, 0);
      Number(p, minimum, 0);
      Text(p, "to", 0);
      Number(p, maximum, 1);
      break;
    case 'm':
      Text(p, report->title, 0);
      Number(p, minimum, 1);
      break;
    default: {
      char title[128];
      /* Title and text are joined first so that the fit rule sees one item; apart, a text that did
         not fit would move to the next line whole. */
      snprintf(title, sizeof title, "%s%s", report->title, text);
      Text(p, title, 1);
    }
  }
  Text(p, report->legend, 1);
  Text(p, date, 1);
  Text(p, "", 1);
}

static int Selected(const struct Report* report, const unsigned char* r, long minimum, long maximum,
                    const char* text, size_t text_size) {
  switch (report->criterion) {
    case 'c':
      return 1;
    case 'r': {
      const long value = Counter(r, report->key);
      return minimum <= value && value <= maximum;
    }
    case 'm':
      return Counter(r, report->key) >= minimum;
    default:
      if (text_size != (size_t)report->search_length) return 0;
      for (size_t at = 0; at < text_size; ++at) {
        /* The comparison starts at the first byte of the field, so SPR finds Springfield but not a
           city with those letters further on. Only the record is folded here, since main has
           folded the typed text. */
        const char c = (char)r[report->key.offset + (int)at];
        if ((report->fold_case ? Upper(c) : c) != text[at]) return 0;
      }
      return 1;
  }
}

/* Fields are printed at full width with their trailing blanks, which keeps the columns aligned.
   The items are counted first because the last one must carry the line end. */
static void MemberLine(struct Printer* p, const struct Report* report, const unsigned char* r) {
  int count = 0;
  while (count < 7 && report->items[count].kind != 0) ++count;
  for (int at = 0; at < count; ++at) {
    const struct Item item = report->items[at];
    const int new_line = at + 1 == count;
    if (item.kind == 'f') Item(p, (const char*)r + item.offset, (size_t)item.width, new_line);
    if (item.kind == 'n') Number(p, Counter(r, item), new_line);
    if (item.kind == 'l') Text(p, " / ", new_line);
  }
}

/* Copies pieces of fixed width with one blank between them and returns the length; no zero byte is
   added, so callers must use that length. */
static size_t Joined(char* line, const unsigned char* r, const int (*pieces)[2], int count) {
  size_t size = 0;
  for (int at = 0; at < count; ++at) {
    if (at > 0) line[size++] = ' ';
    memcpy(line + size, r + pieces[at][0], (size_t)pieces[at][1]);
    size += (size_t)pieces[at][1];
  }
  return size;
}

/* Names and places are cut to fixed widths, both lines making 29 bytes (14 + 1 + 14 and 14 + 1 + 8
   + 1 + 5). With the gap each label takes six lines, so the labels stay in step on the paper. */
static void Label(struct Printer* p, const unsigned char* r) {
  static const int kName[2][2] = {{0, 14}, {16, 14}};
  static const int kPlace[3][2] = {{310, 14}, {336, 8}, {347, 5}};
  char line[64];
  Item(p, line, Joined(line, r, kName, 2), 1);
  Item(p, (const char*)r + 258, 26, 1);
  Item(p, line, Joined(line, r, kPlace, 3), 1);
  for (int gap = 0; gap < kGap; ++gap) Text(p, "", 1);
}

static void Templates(struct Printer* p) {
  for (int label = 0; label < 2; ++label) {
    Text(p, "xxxxxxxxxxxxxx xxxxxxxxxxxxxx", 1);
    Text(p, "xxxxxxxxxxxxxxxxxxxxxxxxxx", 1);
    Text(p, "xxxxxxxxxxxxxx xxxxxxxx xxxxx", 1);
    /* The gap follows only the first of the two labels. */
    for (int gap = 0; label == 0 && gap < kGap; ++gap) Text(p, "", 1);
  }
}

static const char* Option(int argc, char** argv, const char* name) {
  /* The search stops one short of the end, so a name given last, without a value, counts as
     absent. */
  for (int at = 0; at + 1 < argc; ++at) {
    if (strcmp(argv[at], name) == 0) return argv[at + 1];
  }
  return NULL;
}

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr,
            "usage: reference_writer block|line|text-block|text-line PRINTER COMMAND "
            "[ARGUMENTS]\n");
    return 2;
  }
  /* Being static, the printer starts zeroed, with an empty block at column 0, and its 64 KiB stay
     off the stack. */
  static struct Printer printer;
  struct Printer* p = &printer;
  p->as_text = strncmp(argv[1], "text-", 5) == 0;
  const char* const writing = argv[1] + (p->as_text ? 5 : 0);
  p->per_line = strcmp(writing, "line") == 0;
  p->fd = open(argv[2], O_WRONLY | O_APPEND | O_CREAT, 0644);
  if (p->fd < 0) Fail(argv[2]);
  const char* command = argv[3];
  if (strcmp(command, "templates") == 0) {
    Templates(p);
    Send(p);
    return 0;
  }
  /* From here on a null report means labels. */
  const struct Report* report = NULL;
  if (strcmp(command, "report") == 0 && argc > 4) {
    for (size_t at = 0; at < sizeof kReports / sizeof kReports[0]; ++at) {
      if (strcmp(kReports[at].name, argv[4]) == 0) report = &kReports[at];
    }
    if (report == NULL) Fail(argv[4]);
  }
  const char* from =
      Option(argc, argv, report && report->criterion == 'm' ? "--minimum" : "--from");
  const long minimum = from ? atol(from) : 1;
  const char* to = Option(argc, argv, "--to");
  /* The default is the highest value a two-byte level can have, so without --to there is no upper
     limit. */
  const long maximum = to ? atol(to) : 32767;
  char text[64] = "";
  const char* typed = Option(argc, argv, "--text");
  /* At most 63 characters are copied, so the zero-filled array always keeps its end mark. */
  for (size_t at = 0; typed && typed[at] != '\0' && at + 1 < sizeof text; ++at) {
    text[at] = report && report->fold_case ? Upper(typed[at]) : typed[at];
  }
  const size_t text_size = strlen(text);
  if (report != NULL) Header(p, report, minimum, maximum, text);

  const int in = open("USERS.DAT", O_RDONLY);
  if (in < 0) Fail("USERS.DAT");
  static unsigned char records[kRecord * kReadRecords];
  size_t held = 0;
  for (;;) {
    const ssize_t got = read(in, records + held, sizeof records - held);
    if (got < 0) Fail("read");
    held += (size_t)got;
    const size_t whole = held / kRecord;
    for (size_t at = 0; at < whole; ++at) {
      const unsigned char* r = records + at * kRecord;
      if (report == NULL) {
        const long level = Counter(r, (struct Item)COUNT(102, 2));
        if (minimum <= level && level <= maximum) Label(p, r);
      } else if (Selected(report, r, minimum, maximum, text, text_size)) {
        MemberLine(p, report, r);
      }
    }
    /* The incomplete record at the end moves to the front for the next read to finish; one still
       incomplete at the end of the file is not printed. */
    memmove(records, records + whole * kRecord, held - whole * kRecord);
    held -= whole * kRecord;
    if (got == 0) break;
  }
  Send(p);
  close(p->fd);
  close(in);
  return 0;
}
