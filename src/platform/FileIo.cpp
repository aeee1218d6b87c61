/*
 * Reads whole files up to a size cap, replaces files by writing a temporary file beside them and
 * renaming it over the target, and tells regular files apart from other paths. WriteFileAtomically
 * creates, fills, syncs and closes the temporary file before the rename, and removes it on each
 * failure after it is created.
 */
#include "platform/FileIo.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quenvar {

std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t maxBytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return std::nullopt;
  std::string data;
  char buffer[65536];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    // The cap is checked before appending, so a file of exactly maxBytes is accepted and one byte
    // more is refused.
    if (data.size() + got > maxBytes) {
      std::fclose(file);
      return std::nullopt;
    }
    data.append(buffer, got);
  }
  // fread returns 0 both at end of file and on error; ferror tells the two apart.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return std::nullopt;
  return data;
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* error) {
  auto fail = [&](const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
    return false;
  };
  std::string temp = path + ".tmpXXXXXX";
  // mkstemp replaces the X characters in place, so temp then holds the real name; creating it
  // beside path keeps the rename within one directory.
  const int fd = mkstemp(temp.data());
  if (fd < 0) return fail("cannot create a temporary file beside " + path);
  // Keep the permissions of the file being replaced; a new file gets the usual 0644 less umask.
  struct stat existing;
  mode_t mode = 0644;
  if (::stat(path.c_str(), &existing) == 0) {
    mode = existing.st_mode & 07777;
  } else {
    // umask can only be read by setting it, so it is set to 0 and restored right away.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode &= ~mask;
  }
  ::fchmod(fd, mode);
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      // A write interrupted by a signal is retried, and short writes loop until every byte is
      // written.
      if (errno == EINTR) continue;
      // close and unlink may change errno, so it is saved and restored for the message that fail
      // builds.
      const int saved = errno;
      ::close(fd);
      ::unlink(temp.c_str());
      errno = saved;
      return fail("cannot write " + path);
    }
    written += static_cast<std::size_t>(n);
  }
  // The contents are flushed to disk before the rename, so the name is switched only after the
  // data is stored.
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    const int saved = errno;
    ::unlink(temp.c_str());
    errno = saved;
    return fail("cannot write " + path);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int saved = errno;
    ::unlink(temp.c_str());
    errno = saved;
    return fail("cannot replace " + path);
  }
  return true;
}

bool FileExists(const std::string& path) {
  struct stat st;
  // Directories and other non-regular paths count as absent.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace quenvar
