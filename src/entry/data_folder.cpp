// The data folder of a run given no --dir: the current folder, or the
// player's own, filled with the starter set the first time.
#include "entry/data_folder.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "data/data_files.h"
#include "data/file_descriptor.h"
#include "data/file_error.h"
#include "data/puzzle_file.h"
#include "data/starter_set.h"

namespace spin {

namespace {

// Makes `folder` and the folders above it that are missing, each for its
// owner alone, as the desktop's rules for these folders ask. Returns "" or
// why it cannot.
std::string MakeFolder(const std::filesystem::path& folder) {
  std::filesystem::path path;
  for (const auto& part : folder) {
    path /= part;
    if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) continue;
    const int err = errno;
    return "the folder " + Shown(path) + " cannot be made: " +
           FileErrorText({IsReachFailure(err) ? FileAction::Reach : FileAction::Create, "", err});
  }
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0)
    return "the folder " + Shown(folder) +
           " cannot be reached: " + FileErrorText({FileAction::Reach, "", errno});
  if (!S_ISDIR(st.st_mode)) return Shown(folder) + " is not a folder";
  return {};
}

// Whether `gid` is the user's own group, as Debian makes one for each user
// (of the user's name, with no other member): a folder that group may write
// is written by its owner alone.
bool UsersOwnGroup(gid_t gid, uid_t uid) {
  const passwd* user = ::getpwuid(uid);
  if (!user || !user->pw_name) return false;
  const std::string name = user->pw_name;
  const group* g = ::getgrgid(gid);
  if (!g || !g->gr_name || name != g->gr_name) return false;
  for (char** member = g->gr_mem; member && *member; ++member)
    if (name != *member) return false;
  return true;
}

// "" when `folder` is the user's alone, as ssh wants its folder: made by the
// user (a link to it too) and written by nobody else. Otherwise what is
// wrong with it and how to mend it. Another user could otherwise put files
// and links of their own in it, or change the player's.
std::string CheckOwnFolder(const std::filesystem::path& folder) {
  const uid_t uid = ::geteuid();
  struct stat link {};
  struct stat st {};
  if (::lstat(folder.c_str(), &link) != 0 || ::stat(folder.c_str(), &st) != 0)
    return "the folder " + Shown(folder) +
           " cannot be reached: " + FileErrorText({FileAction::Reach, "", errno});
  const std::string refusal = "the data folder " + Shown(folder);
  const std::string why = ", and SPINWORD keeps its files only where no one else can change them";
  const bool isLink = S_ISLNK(link.st_mode);
  for (const struct stat* s : {&link, &st}) {
    if (s->st_uid == uid) continue;
    const passwd* owner = ::getpwuid(s->st_uid);
    return refusal + (s == &link && isLink ? " is a link that" : "") +
           " belongs to another user (" +
           (owner && owner->pw_name ? std::string(owner->pw_name) : std::to_string(s->st_uid)) +
           ")" + why + ": remove it (or give a folder with --dir DIR)";
  }
  const bool othersWrite = (st.st_mode & S_IWOTH) != 0 ||
                           ((st.st_mode & S_IWGRP) != 0 && !UsersOwnGroup(st.st_gid, uid));
  if (othersWrite) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return refusal + " may be written by other users (mode " + mode + ")" + why +
           ": make it yours alone with chmod go-w " + Shown(folder);
  }
  return {};
}

// Why the starter set `starter` could not be put in place, as words.
std::string StarterSetFailureText(const StarterSetFailure& failure,
                                  const std::filesystem::path& starter) {
  const std::string text = FileErrorText(failure.error);
  switch (failure.step) {
    case StarterSetFailure::Step::OpeningStarter:
      return "the starter set " + Shown(starter) + " cannot be used: " + text + ".";
    case StarterSetFailure::Step::ReadingStarter:
      return "the starter set " + Shown(starter) + " cannot be read: " + text;
    case StarterSetFailure::Step::OpeningFile: return text + ".";
    case StarterSetFailure::Step::WritingFile: return text;
  }
  return text;
}

}  // namespace

std::optional<std::filesystem::path> InstalledStarterSet() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  const std::filesystem::path starter =
      PuzzleFileIn(self.parent_path() / SPINWORD_DATA_FROM_PROGRAM).lexically_normal();
  struct stat st {};
  if (::stat(starter.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return starter;
}

std::optional<std::filesystem::path> PlayersDataFolder() {
  // A relative XDG_DATA_HOME is no place at all, by the desktop's rules.
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && data[0] == '/') return std::filesystem::path(data) / "spinword";
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') {
    const passwd* user = ::getpwuid(::getuid());
    home = user && user->pw_dir && user->pw_dir[0] == '/' ? user->pw_dir : nullptr;
  }
  if (!home) return std::nullopt;
  return std::filesystem::path(home) / ".local/share/spinword";
}

std::optional<std::filesystem::path> DefaultDataFolder(
    std::ostream& err, const std::optional<std::filesystem::path>& starterSet) {
  if (starterSet) return OwnDataFolder(*starterSet, err);
  const std::filesystem::path current = ".";
  if (NameTaken(PuzzleFileIn(current))) return current;
  const std::optional<std::filesystem::path> starter = InstalledStarterSet();
  if (!starter) return current;
  return OwnDataFolder(*starter, err);
}

std::optional<std::filesystem::path> OwnDataFolder(const std::filesystem::path& starter,
                                                   std::ostream& err) {
  const std::optional<std::filesystem::path> folder = PlayersDataFolder();
  if (!folder) {
    err << "spinword: no data folder: neither XDG_DATA_HOME nor HOME names one, and the user "
           "has no home folder; give one with --dir DIR\n";
    return std::nullopt;
  }
  if (std::string problem = MakeFolder(*folder); !problem.empty()) {
    err << "spinword: the data folder: " << problem << "\n";
    return std::nullopt;
  }
  if (std::string problem = CheckOwnFolder(*folder); !problem.empty()) {
    err << "spinword: " << problem << "\n";
    return std::nullopt;
  }
  const auto seeded = PutStarterSet(starter, *folder);
  if (!seeded) {
    err << "spinword: cannot put the starter puzzles in " << Shown(*folder) << ": "
        << StarterSetFailureText(seeded.error(), starter) << "\n";
    return std::nullopt;
  }
  if (*seeded) err << "spinword: put the starter puzzles in " << Shown(*folder) << "\n";
  return folder;
}

}  // namespace spin
