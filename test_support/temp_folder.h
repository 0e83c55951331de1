#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace rollbook::test_support {

// A fresh folder of the test's own, removed with everything in it when the test is done.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// USERS.DAT holding these bytes, in a folder of its own.
class TempUserFile {
 public:
  explicit TempUserFile(std::string_view bytes);

  const std::filesystem::path& path() const { return path_; }
  const std::filesystem::path& folder() const { return folder_.path(); }

 private:
  TempFolder folder_;
  std::filesystem::path path_;
};

}  // namespace rollbook::test_support
