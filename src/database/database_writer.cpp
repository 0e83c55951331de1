/*
 * Writes one table into an already open file descriptor through SQLite. The constructor registers
 * a small file access, opens the database under a name that carries the descriptor's number,
 * begins a transaction, creates the table and prepares one insert statement. Row binds its cells
 * to that statement and runs it; Finish commits and closes, and must come last. SQLite's reads and
 * writes come back through the functions at the top, which work on the descriptor. Each library
 * result goes through a check that turns an unexpected one into an exception.
 */
#include "database/database_writer.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include <cstring>
#include <new>

#include "base/failure.h"

namespace rollbook {

namespace {

[[noreturn]] void Fail(const std::string& reason) { throw Failure(reason, reason + "\n"); }

// The journal and temporary tables in memory: the file access opens no other file.
constexpr const char* kSettings =
    "PRAGMA journal_mode=MEMORY; PRAGMA temp_store=MEMORY; PRAGMA synchronous=OFF;";

// The database's one file, the descriptor of the caller's whole file, reached by SQLite through
// a file access of its own: it opens that descriptor and nothing else (no journal, no temporary
// file), and leaves the locks and the sync to the whole file, which is this process's alone
// until it takes its target's name, synced, at its commit.
struct DescriptorFile {
  // Must stay the first member: SQLite allocates szOsFile bytes and hands them around as an
  // sqlite3_file pointer, which Descriptor casts back to this struct.
  sqlite3_file base;
  int fd;
};

int Descriptor(sqlite3_file* file) { return reinterpret_cast<DescriptorFile*>(file)->fd; }

// The descriptor stays open, as it belongs to the caller, who still needs it after the database is
// closed.
int Close(sqlite3_file* /*file*/) { return SQLITE_OK; }

// pread may return fewer bytes than asked, so the loop goes on until the whole request is filled.
// For 4096 bytes of which 1000 arrive, the next round asks for 3096 at offset + 1000.
int Read(sqlite3_file* file, void* into, int size, sqlite3_int64 offset) {
  auto* at = static_cast<char*>(into);
  auto left = static_cast<std::size_t>(size);
  while (left > 0) {
    const ssize_t got = ::pread(Descriptor(file), at, left, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return SQLITE_IOERR_READ;
    if (got == 0) {
      // Past the end: SQLite takes zeros, and is told.
      std::memset(at, 0, left);
      return SQLITE_IOERR_SHORT_READ;
    }
    at += got;
    left -= static_cast<std::size_t>(got);
    offset += got;
  }
  return SQLITE_OK;
}

int Write(sqlite3_file* file, const void* from, int size, sqlite3_int64 offset) {
  const auto* at = static_cast<const char*>(from);
  auto left = static_cast<std::size_t>(size);
  while (left > 0) {
    const ssize_t put = ::pwrite(Descriptor(file), at, left, offset);
    if (put < 0 && errno == EINTR) continue;
    // A full disk and a file size limit get their own code, so that the reason in the Failure
    // speaks of a full database or disk rather than of a general I/O error.
    if (put < 0) return errno == ENOSPC || errno == EFBIG ? SQLITE_FULL : SQLITE_IOERR_WRITE;
    at += put;
    left -= static_cast<std::size_t>(put);
    offset += put;
  }
  return SQLITE_OK;
}

int Truncate(sqlite3_file* file, sqlite3_int64 size) {
  return ::ftruncate(Descriptor(file), size) == 0 ? SQLITE_OK : SQLITE_IOERR_TRUNCATE;
}

int Sync(sqlite3_file* /*file*/, int /*flags*/) { return SQLITE_OK; }

int FileSize(sqlite3_file* file, sqlite3_int64* size) {
  struct stat status {};
  if (::fstat(Descriptor(file), &status) != 0) return SQLITE_IOERR_FSTAT;
  *size = status.st_size;
  return SQLITE_OK;
}

// Stands in the method table twice, for locking and for unlocking, which have the same signature.
int Lock(sqlite3_file* /*file*/, int /*level*/) { return SQLITE_OK; }

int CheckReservedLock(sqlite3_file* /*file*/, int* reserved) {
  *reserved = 0;
  return SQLITE_OK;
}

int FileControl(sqlite3_file* /*file*/, int /*operation*/, void* /*argument*/) {
  // Tells SQLite that the operation is not handled here, so it falls back to its own behaviour.
  return SQLITE_NOTFOUND;
}

int SectorSize(sqlite3_file* /*file*/) { return 4096; }

// No bits set: SQLite is promised nothing about atomic or ordered writes.
int DeviceCharacteristics(sqlite3_file* /*file*/) { return 0; }

// Version 1 of the table ends at the device characteristics. The null entries belong to later
// versions (shared memory and mapped pages), which SQLite does not call at this version.
constexpr sqlite3_io_methods kDescriptorMethods = {1,
                                                   &Close,
                                                   &Read,
                                                   &Write,
                                                   &Truncate,
                                                   &Sync,
                                                   &FileSize,
                                                   &Lock,
                                                   &Lock,
                                                   &CheckReservedLock,
                                                   &FileControl,
                                                   &SectorSize,
                                                   &DeviceCharacteristics,
                                                   nullptr,
                                                   nullptr,
                                                   nullptr,
                                                   nullptr,
                                                   nullptr,
                                                   nullptr};

// The name SQLite is given: the descriptor's number.
constexpr std::string_view kNamePrefix = "fd:";

int Open(sqlite3_vfs* /*access*/, const char* name, sqlite3_file* file, int flags, int* out_flags) {
  // Null until the open has succeeded: SQLite calls the close method of a file whose methods are
  // set, even when its open failed.
  file->pMethods = nullptr;
  const std::string_view given = name == nullptr ? "" : name;
  int fd = -1;
  // Journals and temporary files arrive here with other flags and are refused, so a setting that
  // made SQLite want one would show up as a failed open.
  if ((flags & SQLITE_OPEN_MAIN_DB) == 0 || !given.starts_with(kNamePrefix)) {
    return SQLITE_CANTOPEN;
  }
  const auto digits = given.substr(kNamePrefix.size());
  // The number must reach to the end of the name: "fd:12" gives 12, while "fd:12x" is refused.
  if (std::from_chars(digits.data(), digits.data() + digits.size(), fd).ptr !=
      digits.data() + digits.size()) {
    return SQLITE_CANTOPEN;
  }
  reinterpret_cast<DescriptorFile*>(file)->fd = fd;
  file->pMethods = &kDescriptorMethods;
  // The flags are handed back as asked, without a look at the descriptor's own mode. SQLite
  // therefore takes a read-only descriptor for writable until a write fails.
  if (out_flags != nullptr) *out_flags = flags;
  return SQLITE_OK;
}

int Delete(sqlite3_vfs* /*access*/, const char* /*name*/, int /*sync*/) { return SQLITE_OK; }

// Reports that no file exists, so SQLite does not look for a journal left behind by an earlier
// run.
int Access(sqlite3_vfs* /*access*/, const char* /*name*/, int /*flags*/, int* result) {
  *result = 0;
  return SQLITE_OK;
}

// The name passes through unchanged. Made into an absolute path, as for an ordinary file, it would
// no longer start with the prefix that Open looks for.
int FullName(sqlite3_vfs* /*access*/, const char* name, int room, char* full_name) {
  const std::size_t length = std::strlen(name);
  if (length + 1 > static_cast<std::size_t>(room)) return SQLITE_CANTOPEN;
  std::memcpy(full_name, name, length + 1);
  return SQLITE_OK;
}

constexpr const char* kFileAccess = "rollbook-descriptor";

// The file access above, registered with the library once (the library keeps the list); the
// default's randomness, sleep and clock.
const char* FileAccess() {
  // A static initializer runs once even with several threads, and is tried again on the next call
  // if it threw. The access itself is static because SQLite keeps a pointer to it.
  static const char* const name = [] {
    static sqlite3_vfs access = *sqlite3_vfs_find(nullptr);
    // Version 1 keeps SQLite from calling the newer methods copied along from the default access.
    access.iVersion = 1;
    access.szOsFile = sizeof(DescriptorFile);
    access.mxPathname = 64;
    access.zName = kFileAccess;
    access.pAppData = nullptr;
    access.xOpen = &Open;
    access.xDelete = &Delete;
    access.xAccess = &Access;
    access.xFullPathname = &FullName;
    if (sqlite3_vfs_register(&access, /*makeDflt=*/0) != SQLITE_OK) throw std::bad_alloc();
    return kFileAccess;
  }();
  return name;
}

// For the table labels with one text column City and no key this gives CREATE TABLE "labels"
// ("City" TEXT). A number key becomes exactly INTEGER PRIMARY KEY, the spelling that makes the
// column SQLite's row id.
std::string CreateStatement(std::string_view table, std::span<const Column> columns,
                            bool first_is_key) {
  std::string statement = "CREATE TABLE " + QuotedIdentifier(table) + " (";
  for (std::size_t at = 0; at < columns.size(); ++at) {
    if (at > 0) statement += ", ";
    statement += QuotedIdentifier(columns[at].name);
    statement += columns[at].kind == Column::Kind::kNumber ? " INTEGER" : " TEXT";
    if (at == 0 && first_is_key) statement += " PRIMARY KEY";
  }
  return statement + ")";
}

// One placeholder for each column, filled by position: three columns give VALUES (?, ?, ?).
std::string InsertStatement(std::string_view table, std::size_t columns) {
  std::string statement = "INSERT INTO " + QuotedIdentifier(table) + " VALUES (";
  for (std::size_t at = 0; at < columns; ++at) statement += at > 0 ? ", ?" : "?";
  return statement + ")";
}

}  // namespace

// Last "Name" becomes "Last ""Name""".
std::string QuotedIdentifier(std::string_view name) {
  std::string quoted = "\"";
  for (const char c : name) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

DatabaseWriter::DatabaseWriter(int fd, std::string_view table, std::span<const Column> columns,
                               bool first_is_key) {
  const std::string name = std::string(kNamePrefix) + std::to_string(fd);
  const int opened = sqlite3_open_v2(name.c_str(), &database_, SQLITE_OPEN_READWRITE, FileAccess());
  // Only a lack of memory leaves the handle null. Other failed opens still give a handle, which
  // holds the error text and has to be closed, so their check stands inside the try.
  if (database_ == nullptr) throw std::bad_alloc();
  try {
    Check(opened, SQLITE_OK);
    // Must come before BEGIN, as SQLite does not change the journal mode or the sync setting
    // inside a transaction.
    Execute(kSettings);
    Execute("BEGIN");
    Execute(CreateStatement(table, columns, first_is_key));
    const std::string insert = InsertStatement(table, columns.size());
    Check(sqlite3_prepare_v2(database_, insert.c_str(), -1, &insert_, nullptr), SQLITE_OK);
  } catch (...) {
    // The destructor does not run for an object whose constructor threw, so the handle is released
    // here.
    sqlite3_close_v2(database_);
    throw;
  }
}

DatabaseWriter::~DatabaseWriter() {
  // Unfinished, the transaction is rolled back; the caller's file is dropped anyway.
  sqlite3_finalize(insert_);
  // After Finish both pointers are null, which both calls accept.
  sqlite3_close_v2(database_);
}

void DatabaseWriter::Check(int result, int expected) const {
  if (result == expected) return;
  if (result == SQLITE_NOMEM) throw std::bad_alloc();
  // The connection keeps the message of its latest call only, so a result has to be checked before
  // the next call on the same connection.
  Fail(database_ != nullptr ? sqlite3_errmsg(database_) : sqlite3_errstr(result));
}

void DatabaseWriter::Execute(const std::string& statement) const {
  Check(sqlite3_exec(database_, statement.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
}

// The cells must match the columns in number and order. Resetting the statement keeps its
// bindings, so a missing cell would leave the previous row's binding in place.
void DatabaseWriter::Row(std::span<const Cell> cells) {
  for (std::size_t at = 0; at < cells.size(); ++at) {
    // SQLite counts placeholders from 1, the span from 0.
    const int place = static_cast<int>(at) + 1;
    if (const auto* text = std::get_if<std::string_view>(&cells[at])) {
      // The view lives until the row is written. An empty text is bound from "", as a null
      // pointer would bind NULL.
      const char* bytes = text->empty() ? "" : text->data();
      Check(sqlite3_bind_text64(insert_, place, bytes, text->size(), SQLITE_STATIC, SQLITE_UTF8),
            SQLITE_OK);
    } else {
      Check(sqlite3_bind_int64(insert_, place, std::get<std::int64_t>(cells[at])), SQLITE_OK);
    }
  }
  // An insert returns no rows, so done is the one good result; a repeated key, for instance, ends
  // here as a Failure.
  Check(sqlite3_step(insert_), SQLITE_DONE);
  Check(sqlite3_reset(insert_), SQLITE_OK);
}

void DatabaseWriter::Finish() {
  // An open statement would make the close below fail as busy. The pointer is cleared at once so
  // that the destructor does not finalize it again if the commit throws.
  sqlite3_finalize(insert_);
  insert_ = nullptr;
  Execute("COMMIT");
  // Unlike the destructor's sqlite3_close_v2, this call reports a connection that is still in use
  // instead of putting off its end. The handle is cleared only after success, so on failure the
  // destructor still closes it.
  const int closed = sqlite3_close(database_);
  if (closed != SQLITE_OK) Fail(sqlite3_errstr(closed));
  database_ = nullptr;
}

}  // namespace rollbook
