/* A bare ncurses program that goes the program's way to its main menu and a prompt, for the
 * interactive benchmark to hold the program against: the locale from the environment, curses
 * on the terminal in raw mode without echo and with the keypad on; the start-up screen telling
 * the records of USERS.DAT and the title screen, each until a key or five seconds; then the
 * main menu's texts at their places, in plain attributes, and its one-line prompt, which
 * echoes each printable key typed and erases with Backspace; after Enter, a search prompt under
 * the report screens' header, the rest of the screen blank, which takes keys the same way. Enter
 * there quits. With an argument, it only writes that and ends. */
#include <curses.h>
#include <fcntl.h>
#include <locale.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kPauseMs = 5000, kRecordSize = 414, kMaxAnswer = 255 };

struct Line {
  int row;
  int column;
  const char* text;
};

static const struct Line kTitle[] = {
    {4, 26, "Ardolin Software Development"},
    {5, 26, "Copyright (C) 2026  All Rights Reserved"},
    {7, 26, "THE GAP(R) BBS ROLLBOOKMANAGER"},
    {8, 38, "v1.0c"},
    {10, 17, "A GAP(R) BBS SysOp's User Data Report Generator"},
    {13, 26, "The Replacement For DELVOREX"},
};

static const struct Line kMenu[] = {
    {3, 26, "Ardolin Software Development"},
    {4, 26, "Copyright (C) 2026  All Rights Reserved"},
    {5, 30, "by Marten R. Ellery"},
    {7, 25, "THE GAP(R) BBS ROLLBOOKMANAGER"},
    {8, 38, "v1.0c"},
    {10, 24, "1. Print Report Menu"},
    {11, 24, "2. Print Mailing Labels"},
    {12, 24, "3. Instructions"},
    {13, 24, "4. Want to make a small donation?"},
    {14, 24, "5. Where to get the latest version?"},
    {15, 24, "6. Disclaimers/Credits"},
    {16, 24, "7. Quit"},
    {18, 14, "GAP is a registered trademark of GAP Development Co."},
};

/* The report screens' header, and the search prompt under it. */
static const struct Line kSearch[] = {
    {1, 26, "Ardolin Software Development"},
    {2, 26, "Copyright (C) 2026  All Rights Reserved"},
    {4, 33, "ROLLBOOKMANAGER"},
    {5, 38, "v1.0c"},
    {7, 0, "(Enter 0 to quit at any prompt)"},
};

static void Draw(const struct Line* lines, size_t count) {
  erase();
  for (size_t at = 0; at < count; ++at) mvaddstr(lines[at].row, lines[at].column, lines[at].text);
}

static long RecordCount(void) {
  const int file = open("USERS.DAT", O_RDONLY | O_CLOEXEC);
  if (file < 0) return -1;
  struct stat status;
  const long count = fstat(file, &status) == 0 ? (long)(status.st_size / kRecordSize) : -1;
  close(file);
  return count;
}

/* Shows what was drawn and waits for a key, at most five seconds. */
static void Pause(void) {
  refresh();
  timeout(kPauseMs);
  getch();
  timeout(-1);
}

static int IsBackspace(int key) { return key == KEY_BACKSPACE || key == 127 || key == 8; }

/* Shows `prompt` at `row`, `column` and echoes the typed keys after it until Enter. */
static void Prompt(int row, int column, const char* prompt) {
  int length = 0;
  mvaddstr(row, column, prompt);
  const int start = getcurx(stdscr);
  refresh();
  while (1) {
    const int key = getch();
    if (key == '\r' || key == '\n' || key == KEY_ENTER || key == ERR) return;
    if (IsBackspace(key)) {
      if (length == 0) continue;
      --length;
      mvaddch(row, start + length, ' ');
      move(row, start + length);
    } else if (key >= ' ' && key < 127 && length < kMaxAnswer) {
      mvaddch(row, start + length, (chtype)key);
      ++length;
    } else {
      continue;
    }
    refresh();
  }
}

int main(int argc, char** argv) {
  /* As `rollbook --version`: started and ended, for the cost of the start itself. */
  if (argc > 1) return puts(argv[1]) < 0;
  setlocale(LC_ALL, "");
  if (newterm(NULL, stdout, stdin) == NULL) return 1;
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);

  const long records = RecordCount();
  erase();
  mvaddstr(11, 26,
           records >= 0 ? "Valid 'USERS.DAT' file found..." : "'USERS.DAT' file is missing....");
  mvprintw(13, 27, "Records Available :  %ld ", records);
  Pause();

  Draw(kTitle, sizeof kTitle / sizeof kTitle[0]);
  Pause();

  Draw(kMenu, sizeof kMenu / sizeof kMenu[0]);
  Prompt(20, 24, "Choose 1-7 > ");

  Draw(kSearch, sizeof kSearch / sizeof kSearch[0]);
  Prompt(8, 0, "Enter First 3 Characters of City to Search > ");
  endwin();
  return 0;
}
