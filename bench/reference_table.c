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

/* Code page 437 bytes 80 to FF as Unicode. */
static const uint16_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8,
    0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2,
    0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1,
    0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD,
    0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562,
    0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534,
    0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
    0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393,
    0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
    0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0,
    0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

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

/* The field's text: control bytes left out, trailing blanks dropped, decoded to UTF-8. */
static size_t FieldText(const unsigned char* field, int width, char* text) {
  size_t size = 0, kept = 0;
  for (int at = 0; at < width; ++at) {
    const unsigned char byte = field[at];
    if (byte < 0x20 || byte == 0x7F) continue;
    if (byte < 0x80) {
      text[size++] = (char)byte;
    } else {
      const unsigned code = kHigh[byte - 0x80];
      if (code < 0x800) {
        text[size++] = (char)(0xC0 | code >> 6);
      } else {
        text[size++] = (char)(0xE0 | code >> 12);
        text[size++] = (char)(0x80 | ((code >> 6) & 0x3F));
      }
      text[size++] = (char)(0x80 | (code & 0x3F));
    }
    if (byte != ' ') kept = size;
  }
  return kept;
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
