/* The least a program can do to print a pass: the same printer bytes as rollbook, made from the
 * same user file by plain C, written in 64 KiB blocks or with one write a line.
 *   reference_writer block|line complete|logons|city|labels USERS.DAT PRINTER [TEXT]
 * logons takes its minimum as TEXT (1 when none), city its first three letters (spr when none).
 * The printer file is appended to, as the program appends. Members are assumed printable, as the
 * sample members are: the benchmark compares the bytes with the program's before it times. */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

enum { kRecord = 414, kWidth = 80, kBlock = 64 * 1024, kReadRecords = 2533 };

struct Printer {
  int fd;
  int per_line;
  int column;
  size_t used;
  char block[kBlock];
};

static void Fail(const char* what) {
  perror(what);
  exit(1);
}

static void Send(struct Printer* p) {
  const char* at = p->block;
  while (p->used > 0) {
    const ssize_t written = write(p->fd, at, p->used);
    if (written <= 0) Fail("write");
    at += written;
    p->used -= (size_t)written;
  }
}

static void Bytes(struct Printer* p, const char* bytes, size_t size) {
  if (p->used + size > sizeof p->block) Send(p);
  memcpy(p->block + p->used, bytes, size);
  p->used += size;
}

static void LineEnd(struct Printer* p) {
  Bytes(p, "\r\n", 2);
  p->column = 0;
  if (p->per_line) Send(p);
}

/* An item under the fit rule, with the line end after the 80th column. */
static void Item(struct Printer* p, const char* text, size_t size, int new_line) {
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
  if (new_line) LineEnd(p);
}

static void Text(struct Printer* p, const char* text, int new_line) {
  Item(p, text, strlen(text), new_line);
}

static void Number(struct Printer* p, long value, int new_line) {
  char text[24];
  const int size = snprintf(text, sizeof text, "%c%ld ", value < 0 ? '-' : ' ', labs(value));
  Item(p, text, (size_t)size, new_line);
}

static int32_t Int32(const unsigned char* record, int offset) {
  uint32_t value = 0;
  for (int at = 3; at >= 0; --at) value = (value << 8) | record[offset + at];
  return (int32_t)value;
}

static void Field(struct Printer* p, const unsigned char* record, int offset, int width,
                  int new_line) {
  Item(p, (const char*)record + offset, (size_t)width, new_line);
}

static void Header(struct Printer* p, const char* title, const char* legend) {
  char date[64];
  const time_t now = time(NULL);
  strftime(date, sizeof date, "Report Date %m-%d-%Y at %H:%M:%S", localtime(&now));
  Text(p, "Ardolin RollbookManager Copyright (C) 2026 Ardolin.", 1);
  Text(p, "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~", 1);
  Text(p, title, 1);
  Text(p, legend, 1);
  Text(p, date, 1);
  Text(p, "", 1);
}

/* Copies the first `width` bytes of the field, at most `most`, and returns how many. */
static size_t Piece(char* to, const unsigned char* record, int offset, size_t most) {
  memcpy(to, record + offset, most);
  return most;
}

static void Label(struct Printer* p, const unsigned char* r) {
  char line[64];
  size_t size = Piece(line, r, 0, 14);
  line[size++] = ' ';
  size += Piece(line + size, r, 16, 14);
  Item(p, line, size, 1);
  Field(p, r, 258, 26, 1);
  size = Piece(line, r, 310, 14);
  line[size++] = ' ';
  size += Piece(line + size, r, 336, 8);
  line[size++] = ' ';
  size += Piece(line + size, r, 347, 5);
  Item(p, line, size, 1);
  for (int gap = 0; gap < 3; ++gap) Text(p, "", 1);
}

int main(int argc, char** argv) {
  if (argc < 5) {
    fprintf(stderr, "usage: reference_writer block|line PASS USERS.DAT PRINTER [TEXT]\n");
    return 2;
  }
  const char* pass = argv[2];
  const char* text = argc > 5 ? argv[5] : NULL;
  const long minimum = text != NULL ? atol(text) : 1;
  char search[4] = "SPR";
  if (text != NULL && strcmp(pass, "city") == 0) {
    for (int at = 0; at < 3 && text[at] != '\0'; ++at) {
      const char c = text[at];
      search[at] = c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c;
    }
  }
  static struct Printer printer;
  struct Printer* p = &printer;
  p->per_line = strcmp(argv[1], "line") == 0;
  const int in = open(argv[3], O_RDONLY);
  if (in < 0) Fail(argv[3]);
  p->fd = open(argv[4], O_WRONLY | O_APPEND | O_CREAT, 0644);
  if (p->fd < 0) Fail(argv[4]);

  if (strcmp(pass, "complete") == 0) {
    Header(p, "SysOp Report - Complete User/Member Profile",
           "Reporting Last Name, First Name, City, Phone Number");
  } else if (strcmp(pass, "logons") == 0) {
    Text(p, "Ardolin RollbookManager Copyright (C) 2026 Ardolin.", 1);
    Text(p, "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~", 1);
    Text(p, "SysOp Report by Minimum Number of Logons ", 0);
    Number(p, minimum, 1);
    Text(p, "Reporting Last Name, First Name, City, State, Times On", 1);
    char date[64];
    const time_t now = time(NULL);
    strftime(date, sizeof date, "Report Date %m-%d-%Y at %H:%M:%S", localtime(&now));
    Text(p, date, 1);
    Text(p, "", 1);
  } else if (strcmp(pass, "city") == 0) {
    char title[64];
    snprintf(title, sizeof title, "SysOp Report by City Partial Search of %s", search);
    Header(p, title, "Reporting Last Name, First Name, City, State, Zip Code");
  }

  static unsigned char records[kRecord * kReadRecords];
  size_t held = 0;
  for (;;) {
    const ssize_t got = read(in, records + held, sizeof records - held);
    if (got < 0) Fail("read");
    held += (size_t)got;
    const size_t whole = held / kRecord;
    for (size_t at = 0; at < whole; ++at) {
      const unsigned char* r = records + at * kRecord;
      if (strcmp(pass, "complete") == 0) {
        Field(p, r, 16, 16, 0);
        Field(p, r, 0, 16, 0);
        Field(p, r, 310, 26, 0);
        Field(p, r, 61, 16, 1);
      } else if (strcmp(pass, "logons") == 0) {
        const int32_t times_on = Int32(r, 108);
        if (times_on < minimum) continue;
        Field(p, r, 16, 16, 0);
        Field(p, r, 0, 16, 0);
        Field(p, r, 310, 26, 0);
        Field(p, r, 336, 11, 0);
        Number(p, times_on, 1);
      } else if (strcmp(pass, "city") == 0) {
        int equal = 1;
        for (int c = 0; c < 3 && equal; ++c) {
          const unsigned char b = r[310 + c];
          equal = (b >= 'a' && b <= 'z' ? b - 'a' + 'A' : b) == (unsigned char)search[c];
        }
        if (!equal) continue;
        Field(p, r, 16, 16, 0);
        Field(p, r, 0, 16, 0);
        Field(p, r, 310, 26, 0);
        Field(p, r, 336, 11, 0);
        Field(p, r, 347, 11, 1);
      } else {
        Label(p, r); /* the whole range of security levels: every member */
      }
    }
    memmove(records, records + whole * kRecord, held - whole * kRecord);
    held -= whole * kRecord;
    if (got == 0) break;
  }
  Send(p);
  close(p->fd);
  close(in);
  return 0;
}
