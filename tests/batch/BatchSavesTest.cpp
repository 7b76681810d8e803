// volmar-batch's saves and PDF files when the world around them changes: two
// runs saving the same new name, devices and pipes, names that are not
// UTF-8, a team folder, the longest names, the file size limit and a
// termination during a save.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

#include "BatchProcess.h"
#include "support/Pdf.h"

using namespace volmar::test;
namespace fs = std::filesystem;

namespace {

// The tail each save prints after the file's name when the file exists and replace=yes is not
// given; tests match name + Refusal to tell which file was refused.
const std::string Refusal = " exists and was not replaced; add replace=yes to overwrite it";

bool contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// Wraps a path in double quotes so that a script line keeps a name with unusual bytes as one word.
std::string quoted(const std::string& path) { return "\"" + path + "\""; }

// The lines that give a run prototypes to save: the iris data and the
// prototypes file's numbers.
std::string withPrototypes(const TempDir& dir, const std::string& name, const std::string& numbers) {
  // Writes numbers to a file called name in dir and returns three script lines: open the iris data
  // with 4 variables, parameterize exactly 2 prototypes for 2 epochs, and read the prototypes from
  // that file; callers pass two rows of four numbers to match lower=upper=2 and vars=4.
  return "open " + irisPath() + " vars=4\nparameterize lower=2 upper=2 epochs=2\nreadprototypes " +
         dir.write(name, numbers) + "\n";
}

}  // namespace

// Two runs with different prototypes race to create the same new file without replace=yes; every
// round must end with one success, one refusal and the winner's bytes unmixed.
TEST(BatchSaves, TwoRunsSavingTheSameNewNameHaveOneWinnerAndOneRefusal) {
  TempDir dir;
  const std::string setupA = withPrototypes(dir, "a.wgt", "1 1 1 1\r\n2 2 2 2\r\n");
  const std::string setupB = withPrototypes(dir, "b.wgt", "7 7 7 7\r\n8 8 8 8\r\n");
  // What each run writes when it is alone.
  ASSERT_EQ(runScript(dir, setupA + "save prototypes " + dir.file("alone-a.wgt") + "\n").status, 0);
  ASSERT_EQ(runScript(dir, setupB + "save prototypes " + dir.file("alone-b.wgt") + "\n").status, 0);
  const std::string savedA = readFile(dir.file("alone-a.wgt")), savedB = readFile(dir.file("alone-b.wgt"));
  // The final check can only tell which run won if the two lone saves differ.
  ASSERT_NE(savedA, savedB);

  // Each of the 40 rounds uses a new target name, so a file left by an earlier round never causes
  // a refusal.
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string target = dir.file("race" + std::to_string(round) + ".wgt");
    const std::string line = "save prototypes " + target + "\n";
    // Both runs are started before either is waited on, so that their saves can overlap.
    RunningBatch a({dir.write("race-a.vb", setupA + line)});
    RunningBatch b({dir.write("race-b.vb", setupB + line)});
    const BatchResult ra = a.wait(), rb = b.wait();
    // Together, min 0 and max 1 mean that one run exited 0 and the other exited 1; two successes
    // would give max 0, and two failures would give min 1.
    ASSERT_EQ(std::min(ra.status, rb.status), 0) << ra.err << rb.err;
    ASSERT_EQ(std::max(ra.status, rb.status), 1) << "exactly one run saves\n" << ra.err << rb.err;
    const bool aWon = ra.status == 0;
    const BatchResult& loser = aWon ? rb : ra;
    // The losing run names the shared target in its refusal.
    EXPECT_TRUE(contains(loser.err, target + Refusal)) << loser.err;
    // The target equals one lone save byte for byte, never a blend of both.
    EXPECT_EQ(readFile(target), aWon ? savedA : savedB) << "the winner's file, whole";
  }
  // After all rounds, neither winners nor losers have left a temporary file in the folder.
  EXPECT_FALSE(hasTemporary(dir.path()));
}

// Saves and prints aimed at a null device, a full device and a named pipe write through the node
// and leave it in place, while a refusal without replace=yes still applies to them.
TEST(BatchSaves, DevicesAndPipesAreWrittenIntoAndNeverReplaced) {
  // Making character devices with mknod needs root, so the test stops here otherwise.
  ASSERT_EQ(::geteuid(), 0u) << "making device nodes with mknod needs root (the CI runs the tests as root)";
  TempDir dir;
  const std::string null = dir.file("null"), full = dir.file("full"), fifo = dir.file("fifo");
  // Character devices 1,3 and 1,7 are the Linux null and full devices: writes to the first are
  // discarded, and writes to the second fail with ENOSPC.
  ASSERT_EQ(::mknod(null.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0) << std::strerror(errno);
  ASSERT_EQ(::mknod(full.c_str(), S_IFCHR | 0666, ::makedev(1, 7)), 0) << std::strerror(errno);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  // The prototypes saved to plain.wgt are what a reader of the pipe must receive.
  const std::string setup = withPrototypes(dir, "p.wgt", "5 3.4 1.5 .2\r\n6.5 3 5.5 2\r\n");
  ASSERT_EQ(runScript(dir, setup + "save prototypes " + dir.file("plain.wgt") + "\n").status, 0);
  const std::string saved = readFile(dir.file("plain.wgt"));
  // Each case gives the command, the node it targets, the text after the name, whether the test
  // holds the pipe open for reading, the expected exit status and a piece of stderr.
  const struct {
    const char* command;
    const char* node;
    const char* answer;
    bool reader;  // a program reads from the pipe
    int status;
    std::string said;
  } cases[] = {
      {"save prototypes", "null", " replace=yes", false, 0, "message: Prototypes file written."},
      {"save prototypes", "null", "", false, 1, null + Refusal},
      {"save prototypes", "full", " replace=yes", false, 1, "\": No space left on device"},
      {"save prototypes", "fifo", " replace=yes", true, 0, "message: Prototypes file written."},
      {"save prototypes", "fifo", " replace=yes", false, 1, "\": no reader (no program reads from this pipe)"},
      {"print listbox", "null", " replace=yes", false, 0, "message: Listbox sent to printer."},
      {"print listbox", "full", " replace=yes", false, 1, "\": No space left on device"},
  };
  for (const auto& c : cases) {
    const std::string name = c.node;
    // The node's path follows the command, then the answer: " replace=yes" or nothing; the second
    // null case shows that even a device counts as existing without it.
    const std::string line = std::string(c.command) + " " + dir.file(name) + c.answer;
    SCOPED_TRACE(line + (c.reader ? " (read)" : ""));
    // O_NONBLOCK lets this open return even though no writer has the pipe yet; in the fifo case
    // without it, nobody reads the pipe, and the run reports that.
    const int reader = c.reader ? ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    const BatchResult r = runScript(dir, setup + line + "\n");
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_TRUE(contains(r.err, c.said)) << r.err;
    // The run has already returned, so the saved text waits in the pipe, and read returns 0 once
    // it is drained and the writer has closed.
    if (reader >= 0) {
      std::string got;
      char buf[256];
      ssize_t n;
      while ((n = ::read(reader, buf, sizeof buf)) > 0) got.append(buf, static_cast<std::size_t>(n));
      ::close(reader);
      // Through the pipe, the run sends the same bytes it writes to a regular file.
      EXPECT_EQ(got, saved);
    }
    struct stat st {};
    ASSERT_EQ(::lstat(dir.file(name).c_str(), &st), 0);
    // lstat does not follow links, so the node itself must still be a FIFO or a character device
    // after every case.
    EXPECT_TRUE(name == "fifo" ? S_ISFIFO(st.st_mode) : S_ISCHR(st.st_mode)) << "the node was replaced";
  }
  // No temporary file is left by a save through a node, whether it succeeded or failed.
  EXPECT_FALSE(hasTemporary(dir.path()));
}

// Names that end in a lone 0xfc or 0xe9 byte are not valid UTF-8; one save and two PDF prints must
// create them with exactly those bytes.
TEST(BatchSaves, NamesThatAreNotUtf8AreKeptByteForByteBySavesAndPdfFiles) {
  TempDir dir;
  const std::string setup = withPrototypes(dir, "p.wgt", "5 3.4 1.5 .2\r\n6.5 3 5.5 2\r\n");
  const std::string wgt = dir.file("caf\xfc.wgt"), pdf1 = dir.file("caf\xfc.pdf"), pdf2 = dir.file("caf\xe9.pdf");
  const BatchResult r = runScript(dir, setup + "save prototypes " + quoted(wgt) + "\nprint listbox " + quoted(pdf1) +
                                           "\nprint chart " + quoted(pdf2) + "\n");
  ASSERT_EQ(r.status, 0) << r.err;
  for (const std::string& name : namesIn(dir.path())) EXPECT_FALSE(contains(name, "\xef\xbf\xbd")) << name;
  EXPECT_TRUE(fs::is_regular_file(wgt));
  // The saved prototypes begin with the first number read, 5, written as " 5.000".
  EXPECT_EQ(readFile(wgt).substr(0, 6), " 5.000");
  // Each PDF, one from the listbox and one from the chart, has a single page.
  EXPECT_EQ(pdfPageCount(pdf1), 1);
  EXPECT_EQ(pdfPageCount(pdf2), 1);
  const std::string first = readFile(pdf1);

  // Each name is a file of its own: printing again refuses without replace=yes.
  const BatchResult again = runScript(dir, "print listbox " + quoted(pdf1) + "\n");
  // The refusal names pdf1 with its raw bytes, and the file stays as the first print made it.
  EXPECT_EQ(again.status, 1);
  EXPECT_TRUE(contains(again.err, pdf1 + Refusal)) << again.err;
  EXPECT_EQ(readFile(pdf1), first);
  // With replace=yes, a chart replaces the listbox PDF, so its bytes now differ from the first
  // print.
  const BatchResult replaced = runScript(dir, "print chart " + quoted(pdf1) + " replace=yes\n");
  EXPECT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_NE(readFile(pdf1), first);
  // The folder holds exactly these five names, in this order: the three created files, the
  // prototypes input and the script, and no temporary or extra copy.
  EXPECT_EQ(namesIn(dir.path()),
            (std::vector<std::string>{"caf\xe9.pdf", "caf\xfc.pdf", "caf\xfc.wgt", "p.wgt", "script.vb"}));
}

// Two non-root members of one group take turns saving over a root-owned, group-writable file in a
// group-writable folder; each save must keep the group, mode 0664 and the extended attribute, so
// that the other member can still write it.
TEST(BatchSaves, ATeamFolderKeepsItsFileWritableForEveryMember) {
  ASSERT_EQ(::geteuid(), 0u) << "a team folder of other users needs root to set up (the CI runs the tests as root)";
  constexpr gid_t Team = 4300;
  // Both identities list the group 4300 among their groups.
  const Identity memberA{4301, 4301, {Team}}, memberB{4302, 4302, {Team}};
  TempDir dir;
  // Mode 0755 on the test folder lets the members, who do not own it, reach the team folder
  // inside.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::string setup = withPrototypes(dir, "p.wgt", "5 3.4 1.5 .2\r\n6.5 3 5.5 2\r\n");
  const std::string folder = dir.file("team");
  fs::create_directory(folder);
  ASSERT_EQ(::chown(folder.c_str(), 0, Team), 0);
  // Mode 0775 with group Team lets both members create and rename entries in the folder.
  ASSERT_EQ(::chmod(folder.c_str(), 0775), 0);
  const std::string file = folder + "/team.wgt";
  dir.write("team/team.wgt", "old");
  ASSERT_EQ(::chown(file.c_str(), 0, Team), 0);
  // The old file starts out owned by root, so the members can write it only through group Team and
  // mode 0664.
  ASSERT_EQ(::chmod(file.c_str(), 0664), 0);
  // Each save must carry this extended attribute over to the file it leaves behind; the test fails
  // early if the file system cannot store one.
  ASSERT_EQ(::setxattr(file.c_str(), "user.origin", "survey", 6, 0), 0)
      << "the file system takes no extended attributes here: " << std::strerror(errno);
  // A saves first and B second, so B must write the file that A's save left; that works only if A
  // kept the group and the mode.
  for (const Identity& member : {memberA, memberB}) {
    SCOPED_TRACE("uid " + std::to_string(member.uid));
    const std::string script =
        dir.write("script" + std::to_string(member.uid) + ".vb", setup + "save prototypes " + file + " replace=yes\n");
    BatchOptions options;
    options.as = member;
    // options.as makes the run execute under the member's ids.
    const BatchResult r = RunningBatch({script}, "", options).wait();
    ASSERT_EQ(r.status, 0) << r.err;
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The file is now owned by the member who saved it, not by root.
    EXPECT_EQ(st.st_uid, member.uid);
    EXPECT_EQ(st.st_gid, Team) << "the group stays, so that the next member can write it";
    // The mask 07777 keeps the permission and special bits and drops the file type bits.
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    char value[16];
    const ssize_t n = ::getxattr(file.c_str(), "user.origin", value, sizeof value);
    // getxattr returns the value's length, or -1 on failure, which makes the string empty and the
    // check fail; 16 bytes are enough for the 6 of "survey".
    EXPECT_EQ(std::string(value, n > 0 ? static_cast<std::size_t>(n) : 0), "survey");
  }
  // The last save replaced "old" with the prototypes.
  EXPECT_EQ(readFile(file).substr(0, 6), " 5.000");
  EXPECT_FALSE(hasTemporary(folder));
}

// Saves must succeed to a path of 4095 bytes and to a 255-byte name, including a second save over
// the long name with replace=yes.
TEST(BatchSaves, TheLongestNamesTheSystemTakesAreSaved) {
  TempDir dir;
  std::string deep = dir.path();
  // Adds directories until rest, the bytes left for the last name, fits in 255; each directory
  // takes at most 200 bytes plus a slash and never more than rest-101, so the last name keeps at
  // least 100 bytes. If dir.path() were 20 bytes, rest would start at 4074, and 19 directories of
  // 200 would bring it to 4074 - 19*201 = 255.
  for (std::size_t rest = 4095 - deep.size() - 1; rest > 255; rest = 4095 - deep.size() - 1) {
    deep += "/" + std::string(std::min<std::size_t>(200, rest - 101), 'd');
    ASSERT_TRUE(fs::create_directory(deep));
  }
  // deep.size() + 1 + (4095 - deep.size() - 1) gives 4095 bytes, the longest path that fits
  // Linux's 4096-byte PATH_MAX with its terminating zero.
  const std::string longestPath = deep + "/" + std::string(4095 - deep.size() - 1, 'p');
  // 255 bytes is NAME_MAX on Linux, the longest single name.
  const std::string longestName = dir.file(std::string(255, 'n'));
  const std::string setup = withPrototypes(dir, "p.wgt", "5 3.4 1.5 .2\r\n6.5 3 5.5 2\r\n");
  const BatchResult r = runScript(dir, setup + "save prototypes " + longestName + "\nsave prototypes " + longestName +
                                           " replace=yes\nsave prototypes " + longestPath + "\n");
  // The error output is cut at 2000 characters because it may repeat the 4095-byte path.
  ASSERT_EQ(r.status, 0) << r.err.substr(0, 2000);
  EXPECT_EQ(readFile(longestName).substr(0, 6), " 5.000");
  EXPECT_EQ(readFile(longestPath).substr(0, 6), " 5.000");
}

// Under a 4096-byte file size limit, the first labels save fails with its reason and status 1, no
// signal ends the run, the old file keeps its contents, and the second save never runs.
TEST(BatchSaves, AFileSizeLimitFailsTheSaveWithItsReasonInsteadOfEndingTheRun) {
  TempDir dir;
  const std::string old = dir.write("old.lst", "old contents");
  // 150 cases of 20 replications: some 6 KB of labels, beyond the limit.
  const std::string script =
      dir.write("s.vb", "open " + irisPath() +
                            " vars=4\nparameterize lower=2 upper=2 epochs=1 trials=1 reps=20\ntrain\n"
                            "save labels " +
                            old +
                            " replace=yes\n"
                            "save labels " +
                            dir.file("new.lst") + "\n");
  BatchOptions options;
  options.outPath = "/dev/null";
  options.fileSizeLimit = 4096;
  const BatchResult r = RunningBatch({script}, "", options).wait();
  // Signal 0 means the process exited by itself rather than being ended by the limit.
  EXPECT_EQ(r.signal, 0) << "the limit ended the run";
  EXPECT_EQ(r.status, 1) << r.err;
  // The reason is reported for the old file, which is the first save in the script.
  EXPECT_TRUE(contains(r.err, "message: Cannot write file \"" + old + "\": File too large")) << r.err;
  // A failed save over an existing file leaves its old contents intact.
  EXPECT_EQ(readFile(old), "old contents");
  // Neither new.lst nor anything from the failed save remains in the folder.
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"old.lst", "s.vb"}));
}

TEST(BatchSaves, ATerminationDuringASaveLeavesNoTemporaryFile) {
  // The run saves large files one after the other; the moment a temporary
  // file appears the run is stopped, and if the temporary file is still
  // there it is terminated in the middle of that save. A run whose save had
  // already finished when it stopped goes on, and the next one is tried.
  TempDir dir;
  std::string data;
  // Two values per case, c % 97 and c % 89, for 30000 cases, so that each labels file is large.
  for (int c = 0; c < 30000; ++c) data += std::to_string(c % 97) + " " + std::to_string(c % 89) + "\n";
  dir.write("big.dat", data);
  std::string script =
      "open " + dir.file("big.dat") + " vars=2\nparameterize lower=2 upper=2 epochs=1 trials=1 reps=50\ntrain\n";
  const std::string out = dir.file("out");
  fs::create_directory(out);
  // Ten saves go to distinct new names without replace=yes, and each is a chance to catch a save
  // in progress.
  for (int i = 0; i < 10; ++i) script += "save labels " + out + "/labels" + std::to_string(i) + ".lst\n";
  dir.write("s.vb", script);

  int terminatedInSave = 0;
  // Up to 30 runs, stopping as soon as one run is terminated while its temporary file exists.
  for (int run = 0; run < 30 && terminatedInSave == 0; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    // Each run starts with out empty, because a labels file from the last run would be refused
    // without replace=yes.
    for (const auto& name : namesIn(out)) fs::remove(out + "/" + name);
    // The watch is set before the run starts, so that no creation in out is missed.
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, out.c_str(), IN_CREATE), 0);
    RunningBatch batch({dir.file("s.vb")});
    const pid_t pid = batch.pid();
    // Readable once the run has ended.
    const int exited = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    // SYS_pidfd_open is called through syscall, and the descriptor lets poll wait for the run's
    // end alongside the inotify events.
    ASSERT_GE(exited, 0) << std::strerror(errno);
    bool ended = false;
    while (!ended && terminatedInSave == 0) {
      pollfd fds[2] = {{watch, POLLIN, 0}, {exited, POLLIN, 0}};
      // poll blocks with no timeout, and an interrupted poll is retried.
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        ADD_FAILURE() << std::strerror(errno);
        break;
      }
      // With no inotify event waiting, only the pidfd can have woken poll, so the run has ended.
      if ((fds[0].revents & POLLIN) == 0) {
        ended = true;
        break;
      }
      // The buffer is aligned for inotify_event, so the casts below read each event's fields at a
      // proper alignment.
      alignas(inotify_event) char buf[4096];
      const ssize_t n = ::read(watch, buf, sizeof buf);
      for (ssize_t at = 0; at < n;) {
        const auto* ev = reinterpret_cast<const inotify_event*>(buf + at);
        // Each event is a header plus len bytes of zero-padded name, and at steps over both to
        // reach the next one.
        at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
        // Only entries whose names start with the 8 bytes ".volmar-" are temporary files; finished
        // labels files are skipped.
        if (ev->len == 0 || std::strncmp(ev->name, ".volmar-", 8) != 0) continue;
        // Stopped for sure before looking: waitid reports the stop (and
        // leaves it, and an exit, to be collected later).
        ::kill(pid, SIGSTOP);
        siginfo_t info{};
        // If waitid fails or reports something other than a stop, the run exited before the stop
        // took effect, so this run is over.
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WSTOPPED | WEXITED | WNOWAIT) != 0 ||
            info.si_code != CLD_STOPPED) {
          ended = true;
          break;
        }
        // A temporary file still present while the run is stopped means its save is in progress,
        // so a SIGTERM sent now lands in the middle of it.
        if (fs::exists(out + "/" + ev->name)) {
          ::kill(pid, SIGTERM);
          ++terminatedInSave;
        }
        ::kill(pid, SIGCONT);
        // SIGCONT lets the run go on or receive the pending SIGTERM; the remaining events in this
        // buffer are dropped.
        break;
      }
    }
    ::close(exited);
    ::close(watch);
    // batch.wait collects the run, whose stop and exit were left in place by WNOWAIT.
    const BatchResult r = batch.wait();
    // A terminated run must end by SIGTERM, and a run left alone must finish all ten saves with
    // status 0.
    if (terminatedInSave) {
      EXPECT_EQ(r.signal, SIGTERM) << r.err;
    } else {
      EXPECT_EQ(r.status, 0) << r.err;
    }
    // Either way, the run must leave no temporary file, including the one it was writing when
    // SIGTERM arrived.
    EXPECT_FALSE(hasTemporary(out)) << "a temporary file was left behind";
    // Every labels file present must be whole: 30000 cases at 102 bytes each make 3060000 bytes,
    // so no partial file ever appears under a final name.
    for (const auto& name : namesIn(out)) EXPECT_EQ(fs::file_size(out + "/" + name), 3060000u) << name;
  }
  // Exactly one run is terminated, which also ends the loop; if 30 runs pass without a catch, the
  // test fails here.
  EXPECT_EQ(terminatedInSave, 1) << "no run was caught in the middle of a save";
}

// Nothing to save or print is refused with a message and exit status 1,
// before any file is touched: an existing file stays byte for byte as it
// was, even with replace=yes, and no new one is made.
TEST(BatchSaves, NothingToSaveOrPrintIsRefusedAndNoFileIsTouched) {
  TempDir dir;
  const std::string open = "open " + irisPath() + " vars=4\n";
  const struct {
    const char* what;
    std::string script;  // before the refused line
    const char* command;
    const char* message;
  } cases[] = {
      {"prototypes before training", open, "save prototypes", "message: No prototypes to save:"},
      {"labels before training", open + "parameterize lower=2 upper=2\n", "save labels",
       "message: No class labels to save:"},
      {"info before training", open + "parameterize lower=3 upper=3 reps=2\n", "save info",
       "message: No sums of distances of replications to save:"},
      {"blocks table of two-way data", open + "parameterize lower=2 upper=2 epochs=1 trials=1\ntrain\n", "save blocks",
       "message: No blocks (samples) x prototypes table to save:"},
      {"graph before training", open, "print graph", "message: No adjacency graph to print:"},
  };
  // n gives each case its own kept and fresh files, so no case sees another's leftovers.
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string kept = dir.write("kept" + std::to_string(++n), " 1.000 2.000 \r\n");
    const std::string fresh = dir.file("fresh" + std::to_string(n));
    // Each case is tried twice: over an existing file with replace=yes, and to a new name followed
    // by show chart, which must not run because the refusal ends the script.
    for (const std::string& line : {std::string(c.command) + " " + kept + " replace=yes\n",
                                    std::string(c.command) + " " + fresh + "\nshow chart\n"}) {
      const BatchResult r = runScript(dir, c.script + line);
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
      // No "written" message may appear either.
      EXPECT_EQ(r.err.find("written"), std::string::npos) << r.err;
      EXPECT_EQ(r.out.find("Sum of distances"), std::string::npos) << "the line after it was run";
    }
    // The kept file's bytes, including the CRLF ending, are unchanged, and the new name was never
    // created.
    EXPECT_EQ(readFile(kept), " 1.000 2.000 \r\n");
    EXPECT_FALSE(fs::exists(fresh));
  }
}
