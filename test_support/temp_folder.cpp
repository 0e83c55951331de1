/*
 * Creates a uniquely named folder under the system's temporary path and deletes it with its owner;
 * a user file gets its bytes written into such a folder.
 */
#include "test_support/temp_folder.h"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>

namespace rollbook::test_support {

namespace fs = std::filesystem;

TempFolder::TempFolder() {
  std::string pattern = fs::temp_directory_path() / "rollbook-test-XXXXXX";
  // mkdtemp replaces the X's in place, so `pattern` holds the real name only afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  // A test may have taken its own rights away to provoke a failure.
  std::error_code ignored;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

TempUserFile::TempUserFile(std::string_view bytes) : path_(folder_.path() / "USERS.DAT") {
  std::ofstream out(path_, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace rollbook::test_support
