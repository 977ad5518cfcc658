// The desktop file named by QUILLFERN_STANDIN_DESKTOP: re-read before every platform call
// when its inode, size or modification time differs from the last look. A driver replaces it
// atomically (rename over); a file that cannot be read or parsed leaves the desktop as it is,
// and is looked at again only once it changes. Why a file was refused is said once, through
// desktop_refusal.h.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "standin/desktop.h"
#include "standin/desktop_file.h"
#include "standin/desktop_refusal.h"
#include "standin/hooks.h"

namespace standin {
namespace {

struct FileStamp {
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};

  bool operator==(const FileStamp& other) const {
    return path == other.path && device == other.device && inode == other.inode &&
           size == other.size && modified.tv_sec == other.modified.tv_sec &&
           modified.tv_nsec == other.modified.tv_nsec;
  }
};

std::optional<FileStamp>& last_look() {
  static std::optional<FileStamp> stamp;
  return stamp;
}

const char* desktop_path() {
  const char* path = std::getenv("QUILLFERN_STANDIN_DESKTOP");
  return path != nullptr && *path != '\0' ? path : nullptr;
}

FileStamp stamp_of(const std::string& path, const struct stat& info) {
  return FileStamp{path, info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

std::string cannot_read(int error) {
  return std::string("desktop: the file cannot be read: ") + std::strerror(error);
}

// Reads the whole file through one descriptor, so that the stamp describes the bytes read
// even when a driver renames a new file over it meanwhile. Unreadable: the reason instead.
std::optional<std::string> read_file(const std::string& path, FileStamp& stamp, std::string& why) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    why = cannot_read(errno);
    return std::nullopt;
  }
  std::optional<std::string> text;
  struct stat info {};
  if (::fstat(fd, &info) == 0) {
    stamp = stamp_of(path, info);
    text.emplace();
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) {
        text->append(buffer, static_cast<size_t>(n));
      } else if (n == 0) {
        break;
      } else if (errno != EINTR) {
        why = cannot_read(errno);
        text.reset();
        break;
      }
    }
  } else {
    why = cannot_read(errno);
  }
  ::close(fd);
  return text;
}

// Replaces the desktop with the file's; a text that is not a valid desktop changes nothing
// and is refused with its reason (a half-written file is JSON cut short).
void load_text(const std::string& path, const std::string& text) {
  nlohmann::json description;
  try {
    description = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    desktop_file_refused(path, std::string("desktop: not JSON: ") + e.what());
    return;
  }
  try {
    load_desktop_json(description);
  } catch (const std::exception& e) {
    desktop_file_refused(path, e.what());  // the previous desktop stays
    return;
  }
  desktop_file_taken(path);
}

}  // namespace

void refresh_desktop_from_file() {
  const char* path = desktop_path();
  if (path == nullptr) return;
  desktop();  // the first look starts the desktop (and reads the file once)
  struct stat info {};
  if (::stat(path, &info) != 0) {  // gone for now: keep what we have
    desktop_file_refused(path, cannot_read(errno));
    return;
  }
  if (last_look() == stamp_of(path, info)) return;
  FileStamp stamp;
  std::string why;
  const std::optional<std::string> text = read_file(path, stamp, why);
  if (!text) {  // unreadable: tried again on the next call
    desktop_file_refused(path, why);
    return;
  }
  last_look() = stamp;
  load_text(path, *text);
}

void load_initial_desktop() {
  if (desktop_path() == nullptr) {
    load_desktop_json(demo_desktop_json());
    return;
  }
  refresh_desktop_from_file();
}

}  // namespace standin
