/*
 * Decides from a file's name and its first bytes whether it may be imported in the format its name
 * implies. formatOfName picks the format from the extension, ignoring case. refusedFileKind uses
 * stat to check that the path is a non-empty regular file, reads at most 16 bytes from its start,
 * classifies them with contentOf and compares that with the format. A returned message explains
 * the refusal; nullopt lets the import go ahead.
 */
#include "io/FileKind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace volmar::io {

namespace {

// Only s is lowercased, so tail must be given in lowercase, as every call here does; for example
// "DATA.SAV" ends with ".sav".
bool endsWith(std::string_view s, std::string_view tail) {
  if (s.size() < tail.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - tail.size() + i])) != tail[i]) return false;
  return true;
}

// What the first bytes of a file show it to be.
enum class Content { Zip, Spss, Stata, Other };

Content contentOf(std::string_view head) {
  if (head.substr(0, 4) == std::string_view("PK\x03\x04", 4)) return Content::Zip;
  if (head.substr(0, 4) == "$FL2" || head.substr(0, 4) == "$FL3") return Content::Spss;
  if (head.substr(0, 11) == "<stata_dta>") return Content::Stata;
  // Stata before version 13: a release byte from 102 to 115, the byte order
  // (1 or 2), the file type 1 and a zero byte.
  if (head.size() >= 4) {
    const auto release = static_cast<unsigned char>(head[0]);
    // Example: bytes 114, 2, 1, 0 are taken as Stata; a first byte of 116 is not.
    if (release >= 102 && release <= 115 && (head[1] == 1 || head[1] == 2) && head[2] == 1 && head[3] == 0)
      return Content::Stata;
  }
  return Content::Other;
}

const char* describe(Content c) {
  switch (c) {
    case Content::Zip:
      return "a zip archive (an Excel workbook, .xlsx, is one), not a CSV file; save it as CSV first";
    case Content::Spss:
      return "an SPSS data file; name it .sav to import it";
    case Content::Stata:
      return "a Stata data file; name it .dta to import it";
    case Content::Other:
      break;
  }
  // Other has no description; the callers here test for it before calling.
  return "";
}

}  // namespace

SurveyFormat formatOfName(const std::string& path) {
  if (endsWith(path, ".sav") || endsWith(path, ".zsav")) return SurveyFormat::Spss;
  if (endsWith(path, ".por")) return SurveyFormat::SpssPortable;
  if (endsWith(path, ".dta")) return SurveyFormat::Stata;
  return SurveyFormat::Csv;
}

std::optional<std::string> refusedFileKind(const std::string& path) {
  const std::string name = "\"" + path + "\"";
  // stat first: opening a pipe or a device could wait or have effects.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "Cannot read file " + name + ": " + std::strerror(errno);
  if (!S_ISREG(st.st_mode)) return "Cannot read file " + name + ": " + notRegularFileKind(st.st_mode);
  // An empty file is refused before it is opened.
  if (st.st_size == 0) return "The file " + name + " is empty.";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return "Cannot read file " + name + ": " + std::strerror(errno);
  char buf[16];
  ssize_t got;
  do {
    // Reads up to 16 bytes from offset 0, retrying when a signal interrupts the read; a shorter
    // file gives fewer bytes, and contentOf checks each signature only against what was read.
    got = ::pread(fd, buf, sizeof buf, 0);
  } while (got < 0 && errno == EINTR);
  // errno is saved before close, which may overwrite it.
  const int readError = errno;
  ::close(fd);
  if (got < 0) return "Cannot read file " + name + ": " + std::strerror(readError);
  const Content content = contentOf(std::string_view(buf, static_cast<std::size_t>(got)));
  // A CSV name refuses every recognised binary kind; SPSS and Stata names need their own
  // signature; a portable SPSS name only refuses other recognised kinds, since its own start is
  // not checked.
  switch (formatOfName(path)) {
    case SurveyFormat::Csv:
      if (content != Content::Other) return "The file " + name + " is " + describe(content) + ".";
      break;
    case SurveyFormat::Spss:
      if (content == Content::Spss) break;
      if (content != Content::Other) return "The file " + name + " is " + describe(content) + ".";
      return "The file " + name + " is no SPSS data file (it does not start as one); a CSV file must be named .csv.";
    case SurveyFormat::Stata:
      if (content == Content::Stata) break;
      if (content != Content::Other) return "The file " + name + " is " + describe(content) + ".";
      return "The file " + name + " is no Stata data file (it does not start as one); a CSV file must be named .csv.";
    case SurveyFormat::SpssPortable:
      if (content != Content::Other) return "The file " + name + " is " + describe(content) + ".";
      break;
  }
  return std::nullopt;
}

const char* notRegularFileKind(mode_t mode) {
  // A directory is reported with the system's message for EISDIR; every other kind gets its own
  // text.
  if (S_ISDIR(mode)) return std::strerror(EISDIR);
  if (S_ISCHR(mode)) return "Is a character device, not a regular file";
  if (S_ISBLK(mode)) return "Is a block device, not a regular file";
  if (S_ISFIFO(mode)) return "Is a pipe (FIFO), not a regular file";
  if (S_ISSOCK(mode)) return "Is a socket, not a regular file";
  return "Is not a regular file";
}

}  // namespace volmar::io
