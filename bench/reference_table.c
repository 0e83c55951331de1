/* The least a program can do to write the export as a table: the bytes of `rollbook export
 * --csv` or `--json` made from the same user file by plain C and written to standard output in
 * 64 KiB blocks:
 *   reference_table csv|json
 * The user file is USERS.DAT in the current folder. Every field is treated as the program
 * treats it (control bytes left out, trailing blanks dropped, code page 437 decoded to UTF-8,
 * quoted or escaped where the form asks), so any user file gives the program's bytes. */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "cp437_high.h"

enum { kRecord = 414, kBlock = 64 * 1024, kReadRecords = 2533 };

struct Field {
  const char* name;
  int offset;
  int width;
  int number; /* a little-endian signed counter of `width` bytes */
};

static const struct Field kFields[] = {
    {"Record", 0, 0, 1},           {"First Name", 0, 16, 0},     {"Last Name", 16, 16, 0},
    {"Phone Number", 61, 16, 0},   {"Security Level", 102, 2, 1}, {"Times On", 108, 4, 1},
    {"Uploads", 133, 4, 1},        {"Downloads", 137, 4, 1},      {"Messages Read", 168, 4, 1},
    {"Messages Left", 172, 4, 1},  {"Bulletins Read", 180, 4, 1}, {"Street Address", 258, 26, 0},
    {"City", 310, 26, 0},          {"State", 336, 11, 0},         {"Zip Code", 347, 11, 0},
    {"Lost Carriers", 394, 2, 1},
};
enum { kFieldCount = sizeof kFields / sizeof kFields[0] };

static char out[kBlock + 1024];
static size_t used;

static void Send(void) {
  const char* at = out;
  while (used > 0) {
    const ssize_t written = write(STDOUT_FILENO, at, used);
    if (written < 0) {
      perror("write");
      _exit(1);
    }
    at += written;
    used -= (size_t)written;
  }
}

static void Put(char c) { out[used++] = c; }

static void PutBytes(const char* bytes, size_t size) {
  memcpy(out + used, bytes, size);
  used += size;
}

static void PutText(const char* text) { PutBytes(text, strlen(text)); }

static void PutNumber(long number) {
  char digits[24];
  int at = (int)sizeof digits;
  unsigned long magnitude = number < 0 ? 0UL - (unsigned long)number : (unsigned long)number;
  do {
    digits[--at] = (char)('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  if (number < 0) digits[--at] = '-';
  PutBytes(digits + at, sizeof digits - (size_t)at);
}

static void PutCsv(const char* text, size_t size) {
  int quoted = 0;
  for (size_t at = 0; at < size; ++at) {
    const char c = text[at];
    if (c == ',' || c == '"' || c == '\r' || c == '\n') quoted = 1;
  }
  if (!quoted) {
    PutBytes(text, size);
    return;
  }
  Put('"');
  for (size_t at = 0; at < size; ++at) {
    if (text[at] == '"') Put('"');
    Put(text[at]);
  }
  Put('"');
}

static void PutJson(const char* text, size_t size) {
  static const char kHex[] = "0123456789abcdef";
  Put('"');
  for (size_t at = 0; at < size; ++at) {
    const unsigned char c = (unsigned char)text[at];
    if (c >= 0x20 && c != '"' && c != '\\') {
      Put((char)c);
    } else if (c == '"' || c == '\\') {
      Put('\\');
      Put((char)c);
    } else if (c < 0x20) {
      PutText("\\u00");
      Put(kHex[c >> 4]);
      Put(kHex[c & 0xF]);
    }
  }
  Put('"');
}

static long Counter(const unsigned char* at, int width) {
  if (width == 2) return (int16_t)(at[0] | at[1] << 8);
  return (int32_t)((uint32_t)at[0] | (uint32_t)at[1] << 8 | (uint32_t)at[2] << 16 |
                   (uint32_t)at[3] << 24);
}

static void PutRow(const unsigned char* record, long number, int json) {
  char text[26 * 3];
  if (json) Put('{');
  for (int at = 0; at < kFieldCount; ++at) {
    const struct Field* field = &kFields[at];
    if (at > 0) Put(',');
    if (json) {
      Put('"');
      PutText(field->name);
      PutText("\":");
    }
    if (field->width == 0) {
      PutNumber(number);
    } else if (field->number) {
      PutNumber(Counter(record + field->offset, field->width));
    } else {
      const size_t size = FieldText(record + field->offset, field->width, text);
      if (json) {
        PutJson(text, size);
      } else {
        PutCsv(text, size);
      }
    }
  }
  PutText(json ? "}\n" : "\r\n");
  if (used >= kBlock) Send();
}

int main(int argc, char** argv) {
  if (argc != 2 || (strcmp(argv[1], "csv") != 0 && strcmp(argv[1], "json") != 0)) {
    fprintf(stderr, "usage: reference_table csv|json\n");
    return 2;
  }
  const int json = strcmp(argv[1], "json") == 0;
  const int fd = open("USERS.DAT", O_RDONLY);
  if (fd < 0) {
    perror("USERS.DAT");
    return 1;
  }
  if (!json) {
    for (int at = 0; at < kFieldCount; ++at) {
      if (at > 0) Put(',');
      PutText(kFields[at].name);
    }
    PutText("\r\n");
  }
  static unsigned char records[kReadRecords * kRecord];
  long number = 0;
  size_t held = 0;
  for (;;) {
    const ssize_t got = read(fd, records + held, sizeof records - held);
    if (got < 0) {
      perror("read");
      return 1;
    }
    held += (size_t)got;
    size_t at = 0;
    for (; at + kRecord <= held; at += kRecord) PutRow(records + at, ++number, json);
    memmove(records, records + at, held - at);
    held -= at;
    if (got == 0) break;
  }
  Send();
  close(fd);
  return 0;
}
