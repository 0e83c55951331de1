#pragma once

#include <span>
#include <string>
#include <string_view>

#include "tabular/table.h"

struct sqlite3;
struct sqlite3_stmt;

namespace rollbook {

// A table as an SQLite database of one table named `table`: a column for each column, with its
// name, text columns as TEXT and number columns as INTEGER, the first column the INTEGER
// PRIMARY KEY where `first_is_key` (the record number of the export). The database is written
// into the empty file open at `fd`, which the caller owns (a whole file that takes its target's
// name only once the database is finished), in one transaction that Finish commits; no other
// file is opened, no journal and no temporary file. Failures throw Failure with the reason; the
// caller names the target.
class DatabaseWriter : public TableWriter {
 public:
  DatabaseWriter(int fd, std::string_view table, std::span<const Column> columns,
                 bool first_is_key);
  ~DatabaseWriter() override;
  DatabaseWriter(const DatabaseWriter&) = delete;
  DatabaseWriter& operator=(const DatabaseWriter&) = delete;

  void Row(std::span<const Cell> cells) override;
  void Finish() override;

 private:
  // Fails unless `result` is what was `expected` of the library.
  void Check(int result, int expected) const;
  void Execute(const std::string& statement) const;

  sqlite3* database_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
};

// `name` as an SQL identifier: in double quotes, its double quotes doubled.
std::string QuotedIdentifier(std::string_view name);

}  // namespace rollbook
