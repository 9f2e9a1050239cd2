/*
 * Reads a regular file into a string sized from the opened descriptor, closing that descriptor
 * before each return and reporting failures as text that names the file.
 */
#include "persistence/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tv {

Result<std::string> readWholeFile(const std::filesystem::path& file, std::uintmax_t maxBytes) {
  using R = Result<std::string>;
  // A symlink is not followed and a FIFO or device is not waited on: a save
  // is a plain file in the save folder or nothing.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // Saved at once, because building the message may itself change errno.
    const int e = errno;
    return R::failure("cannot read " + file.string() + ": " +
                      (e == ELOOP ? std::string("a symbolic link") : std::string(std::strerror(e))));
  }
  struct stat st {};
  // Checks the open descriptor rather than the path, so the answer is about the very file that
  // will be read, even if the path is replaced meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return R::failure("cannot read " + file.string() + ": not a regular file");
  }
  const auto size = static_cast<std::uintmax_t>(st.st_size);
  if (size > maxBytes) {
    ::close(fd);
    return R::failure(file.string() + " is too large (" + std::to_string(size) + " bytes)");
  }
  std::string bytes(static_cast<std::size_t>(size), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int e = errno;
      ::close(fd);
      return R::failure("cannot read " + file.string() + ": " + std::strerror(e));
    }
    // The file shrank after its size was taken; the resize below drops the unread tail.
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(done);
  return R::success(std::move(bytes));
}

}  // namespace tv
