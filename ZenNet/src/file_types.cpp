/*
 * Builds a desktop entry and a MIME package as text and puts them into a data folder, or takes
 * them out again. ChangeFileTypes drives the rest: it settles both paths, then either removes the
 * files or writes the entry first and the package second. Each write goes through a temporary file
 * beside its target. The MIME database is rebuilt after the package has changed, and how that goes
 * does not affect the result.
 */
#include "file_types.h"

#include <kernel/replace_file.h>
#include <kernel/user_folders.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

extern char** environ;

namespace zennet {
namespace {

// `path` as one quoted argument of a desktop entry's Exec key: inside the
// quotes ", `, $ and \ take a backslash, and then every backslash is doubled
// again as the value's own escape; % is written %%.
std::optional<std::string> ExecArgument(const std::string& path) {
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '\n' || c == '\r') return std::nullopt;
    // The two backslashes added here and the character itself stand in the file as \\", which the
    // value's escape turns into \" and the quoting into a plain quote. A backslash ends up as
    // four.
    if (c == '"' || c == '`' || c == '$')
      quoted += "\\\\";
    else if (c == '\\')
      quoted += "\\\\\\";
    else if (c == '%')
      quoted += '%';
    quoted += c;
  }
  return quoted + "\"";
}

bool WriteWhole(const std::filesystem::path& target, const std::string& bytes) {
  if (!kernel::MakeFolders(target.parent_path())) return false;
  std::random_device random;
  // The temporary sits in the target's own folder under a random suffix; with O_EXCL a name
  // already in use makes the open fail instead of overwriting that file.
  const std::string temporary = target.string() + "." + std::to_string(random()) + ".tmp";
  kernel::UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  return fd && kernel::ReplaceFileWith(std::move(fd), temporary, target.string(), bytes);
}

// A file that is not there counts as removed: remove answers false for it but sets no error.
bool RemoveIfThere(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::remove(path, error);
  return !error;
}

// Rebuilds the MIME database under `mime_folder` with update-mime-database,
// when it is installed; the desktop rereads it from there.
void RebuildMimeDatabase(const std::filesystem::path& mime_folder) {
  const std::string folder = mime_folder.string();
  char* const argv[] = {const_cast<char*>("update-mime-database"), const_cast<char*>(folder.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Without these two the tool would write to the program's own output and error streams.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t child = -1;
  if (posix_spawnp(&child, argv[0], &actions, nullptr, argv, environ) == 0) {
    int status = 0;
    // A signal can interrupt the wait with EINTR; waiting again keeps the child from being left
    // unreaped.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  posix_spawn_file_actions_destroy(&actions);
}

}  // namespace

std::optional<std::string> DesktopEntry(const std::filesystem::path& program) {
  if (!program.is_absolute()) return std::nullopt;
  const auto exec = ExecArgument(program.string());
  if (!exec) return std::nullopt;
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Velmora ZendraNet\n"
         "Comment=Map viewer\n"
         "Exec=" +
         *exec + " %f\n" +
         "Terminal=false\n"
         "Categories=Education;Geography;\n"
         "MimeType=" +
         kShortcutType + ";" + kPaletteType + ";\n";
}

std::string MimePackage() {
  return std::string(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
             "  <mime-type type=\"") +
         kShortcutType +
         "\">\n"
         "    <comment>マップ ショートカット</comment>\n"
         "    <glob pattern=\"*.llx\"/>\n"
         "  </mime-type>\n"
         "  <mime-type type=\"" +
         kPaletteType +
         "\">\n"
         "    <comment>Velmora ZendraNet 地図パレット</comment>\n"
         "    <glob pattern=\"*.plx\"/>\n"
         "  </mime-type>\n"
         "</mime-info>\n";
}

bool ChangeFileTypes(FileTypeChange change, const std::filesystem::path& data_folder,
                     const std::filesystem::path& program) {
  const auto entry_path = data_folder / "applications" / kDesktopEntryName;
  const auto mime_folder = data_folder / "mime";
  const auto package_path = mime_folder / "packages" / kMimePackageName;
  if (change == FileTypeChange::kUnregister) {
    const bool removed = RemoveIfThere(entry_path) && RemoveIfThere(package_path);
    RebuildMimeDatabase(mime_folder);
    return removed;
  }
  const auto entry = DesktopEntry(program);
  if (!entry || !WriteWhole(entry_path, *entry)) return false;
  // The package names no program path, so a moved program needs only a new entry.
  if (change == FileTypeChange::kRefresh) return true;
  if (!WriteWhole(package_path, MimePackage())) return false;
  RebuildMimeDatabase(mime_folder);
  return true;
}

}  // namespace zennet
