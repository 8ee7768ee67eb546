// The file a search page writes a result to, so it can load it by name.
// It lives in a folder of the user's own (never a shared temporary folder),
// is created new under a name nobody can guess, and keeps that name for the
// object's life; later writes replace its contents.
#pragma once

#include <ctime>
#include <string>

namespace tarkel_search {

class SearchTempFile {
 public:
  // The name starts with "TarkelSearch" and the day, hour, minute and second
  // of `created`.
  explicit SearchTempFile(time_t created);
  ~SearchTempFile();
  SearchTempFile(const SearchTempFile&) = delete;
  SearchTempFile& operator=(const SearchTempFile&) = delete;

  // 0 written; 1 no folder for it; 2 the file could not be created or
  // opened; 3 the write failed.
  long Write(const std::string& contents);
  // Empty before the first write.
  const std::string& path() const { return path_; }
  // Whether the file goes when the object does.
  void set_delete_at_end(bool remove) { delete_at_end_ = remove; }

 private:
  std::string prefix_;
  std::string path_;
  bool delete_at_end_ = true;
};

}  // namespace tarkel_search
