// The velm-record program itself, run as a separate process: exit
// statuses, the line on stdout, the messages on stderr, byte-identical files
// from two runs, and no file left behind where one cannot be written.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "support/odd_tails.h"
#include "support/program_run.h"
#include "support/scratch_folder.h"
#include "velm_record/record_options.h"

namespace velm {
namespace {

using test::ProgramOutcome;
using Outcome = ProgramOutcome;

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Where the program's standard output goes.
struct Stdout {
  std::string path;          // a file or device to open for writing; empty: a capture file
  bool closed_pipe = false;  // a pipe whose reading end is already closed
};

class VelmRecordBinary : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(test::BuiltProgram("velm-record")))
        << test::BuiltProgram("velm-record");
  }

  // velm-record with `args` exactly as given, run in the scratch folder,
  // with `env` added to the environment ("NAME=value").
  [[nodiscard]] test::ProgramCall CallFor(const std::vector<std::string>& args,
                                          const std::vector<std::string>& env = {},
                                          const Stdout& to = {}) const {
    test::ProgramCall call;
    call.args = args;
    call.env = env;
    call.folder = folder_;
    call.stdout_path = to.path;
    call.stdout_closed_pipe = to.closed_pipe;
    call.user = run_as_;
    return call;
  }

  Outcome Run(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
              const Stdout& to = {}) {
    return test::RunProgram("velm-record", CallFor(args, env, to));
  }

  // The files in the scratch folder (hidden ones aside).
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      const std::string name = entry.path().filename();
      if (!name.starts_with(".")) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::filesystem::path program_;
  std::optional<uid_t> run_as_;  // the user to run as, when not this one
  test::ScratchFolder scratch_{"velm-record-bin"};
  std::filesystem::path folder_ = scratch_.path();
};

TEST_F(VelmRecordBinary, ExitStatusAndTheLinePrinted) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;  // exact, or the start of it when ending in '*'
    std::string err;  // text that stderr holds ("" for none at all)
  };
  const Case cases[] = {
      {{}, 0, "stopped at 12:01:00.00\n", ""},
      {{"--start", "23:59:58.50", "--until", "+2"}, 0, "stopped at 00:00:00.50\n", ""},
      {{"--step=+1=-3600", "--until=+5"}, 0, "stopped at 11:00:05.00\n", ""},
      {{"--key", "+5=f1", "--until", "+30"}, 0, "ended at 12:00:0*", ""},
      {{"--until", "+20", "--", "12:00:05", "quit"},
       0,
       "ended at 12:00:1*",
       "only the first five characters of the alarm \"12:00:05\" are compared, with the 24-hour "
       "time of day: "
       "it sounds from 12:00:00 to 12:00:59\n"},
      {{"--help"}, 0, RecordUsage(), ""},
      {{"--until", "+61.5", "--snap", "+70=late.png"}, 2, "", "lies after --until"},
      {{"--key", "+10", "--snap", "+50=late.png"}, 1, "ended at 12:00:1*", "late.png not written"},
      {{"--until", "25:00:00"},
       2,
       "",
       "bad TIME \"25:00:00\" (HH:MM:SS, HH:MM:SS.hh or +SECONDS); see velm-record --help\n"},
      // Said and run as given: an option inside the tail, an alarm that never sounds.
      {{"--until", "+3", "07:30", "--final", "late.png"},
       0,
       "stopped at 12:00:03.00\n",
       "\"--final\" is part of it"},
      {{"--until", "+3", "--", "7:30"}, 0, "stopped at 12:00:03.00\n", "\"7:30\" can never sound"},
      {{"--nonsense"}, 2, "", "--nonsense"},
      {{"--key"}, 2, "", "--key needs a value"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += " " + a;
    SCOPED_TRACE("velm-record" + line);
    const Outcome o = Run(c.args);
    EXPECT_EQ(o.status, c.status) << o.err;
    if (c.out.ends_with('*')) {
      EXPECT_TRUE(o.out.starts_with(c.out.substr(0, c.out.size() - 1))) << o.out;
      EXPECT_TRUE(o.out.ends_with("\n")) << o.out;
      EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 1) << o.out;
    } else {
      EXPECT_EQ(o.out, c.out);
    }
    if (c.err.empty()) {
      EXPECT_EQ(o.err, "");
    } else {
      EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
    }
  }
  EXPECT_EQ(Files(), std::vector<std::string>{});  // the late snapshot was not written
}

TEST_F(VelmRecordBinary, AFontThatCannotBeLoadedIsReported) {
  const Outcome o = Run({"--final", "f.png"}, {"VELM_FONT=/nonexistent/font.psf"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_NE(o.err.find("/nonexistent/font.psf"), std::string::npos) << o.err;
  EXPECT_EQ(Files(), std::vector<std::string>{});
}

TEST_F(VelmRecordBinary, AFontLackingGlyphsIsSaidInOneLineAndTheRunGoesOn) {
  const std::string font = "/usr/share/consolefonts/Uni1-VGA14.psf.gz";
  const Outcome o = Run({"--until", "+2"}, {"VELM_FONT=" + font});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "stopped at 12:00:02.00\n");
  EXPECT_EQ(o.err,
            "velm-record: " + font +
                ": no glyph for 2 of the characters the program shows (they show as \"?\")\n");
}

TEST_F(VelmRecordBinary, TwoRunsWriteIdenticalFilesWhateverTheVolume) {
  const std::vector<std::string> common = {"--start", "12:59:57", "--until", "+12",
                                           "--key",   "+9=x",     "--snap",  "+2"};
  auto args_for = [&](const std::string& tag) {
    std::vector<std::string> args = common;
    args.back() += "=snap-" + tag + ".png";
    args.insert(args.end(),
                {"--final", "final-" + tag + ".png", "--tones", "tones-" + tag + ".csv", "--wav",
                 "speaker-" + tag + ".wav", "--gif", "screen-" + tag + ".gif", "--", "13:00:03"});
    return args;
  };
  const Outcome a = Run(args_for("a"));
  const Outcome b = Run(args_for("b"), {"VELM_VOLUME=100"});
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(a.out, b.out);
  for (const char* stem : {"snap-", "final-", "tones-", "speaker-", "screen-"}) {
    SCOPED_TRACE(stem);
    const std::string s(stem);
    const std::string ext = s == "tones-"     ? ".csv"
                            : s == "speaker-" ? ".wav"
                            : s == "screen-"  ? ".gif"
                                              : ".png";
    const std::string first = ReadText(folder_ / (stem + std::string("a") + ext));
    EXPECT_GT(first.size(), 40u);
    EXPECT_TRUE(first == ReadText(folder_ / (stem + std::string("b") + ext)));
  }
  EXPECT_EQ(Files().size(), 10u);  // and no temporary file stayed behind
}

TEST_F(VelmRecordBinary, AnUnwritableOutputLeavesNothingInItsPlace) {
  std::ofstream(folder_ / "plain") << "x";
  std::ofstream(folder_ / "keep.csv") << "old";
  struct Case {
    std::vector<std::string> args;
    const char* named;
  };
  const Case cases[] = {
      {{"--final", "missing/f.png", "--tones", "t.csv"}, "missing/f.png"},
      {{"--tones", "t.csv", "--wav", "plain/w.wav"}, "plain/w.wav"},
      {{"--tones", "t.csv", "--gif", "missing/a.gif"}, "missing/a.gif"},
      {{"--final", ".", "--tones", "t.csv"}, "."},
      // A malformed line touches nothing, not even a file it names.
      {{"--tones", "keep.csv", "--until", "never"}, "never"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    const Outcome o = Run(c.args);
    EXPECT_NE(o.status, 0);
    EXPECT_NE(o.err.find(c.named), std::string::npos) << o.err;
    EXPECT_EQ(Files(), (std::vector<std::string>{"keep.csv", "plain"}));
  }
  EXPECT_EQ(ReadText(folder_ / "keep.csv"), "old");
}

TEST_F(VelmRecordBinary, AnyCommandTailRunsAndEnds) {
  for (const test::OddTail& odd : test::OddTails()) {
    SCOPED_TRACE(test::Joined(odd.words).substr(0, 40));
    std::vector<std::string> args = {"--until", "+15", "--final", "f.png", "--"};
    args.insert(args.end(), odd.words.begin(), odd.words.end());
    const Outcome o = Run(args);
    EXPECT_EQ(o.status, 0) << o.err;
    if (odd.ends) {
      EXPECT_TRUE(o.out.starts_with("ended at 12:00:")) << o.out;
    } else {
      EXPECT_EQ(o.out, "stopped at 12:00:15.00\n");
    }
    EXPECT_EQ(Files(), std::vector<std::string>{"f.png"});
  }
}

// A copy of /dev/null (1, 3) in the scratch folder, for the cases that
// write into a device which takes everything (the machine's own /dev/null
// is never named: a program that mistook it for a file would replace it).
// False when this user may not make a device node.
bool MakeNullDevice(const std::filesystem::path& path) {
  return ::mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
}
constexpr const char* kNoNullDevice = "this user may not make a device node (mknod)";

// The files of /dev whose names start with `stem`.tmp- (a temporary file
// that a program writing into /dev/`stem` should never have made).
std::vector<std::string> DevTemporaries(const std::string& stem) {
  std::vector<std::string> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev", error)) {
    const std::string name = entry.path().filename();
    if (name.starts_with(stem + ".tmp-")) found.push_back(name);
  }
  return found;
}

// Every kind of path an output may name, as one table: what is there
// before, what the run must leave there. The output is the tone log of a
// short run, compared with the same log written to a fresh file.
TEST_F(VelmRecordBinary, EveryKindOfOutputPathIsWrittenWithoutDamage) {
  const std::vector<std::string> run = {"--until", "+3", "--tones"};
  auto with = [&run](const std::string& file) {
    std::vector<std::string> args = run;
    args.push_back(file);
    return args;
  };
  const Outcome reference = Run(with("reference.csv"));
  ASSERT_EQ(reference.status, 0) << reference.err;
  const std::string expected = ReadText(folder_ / "reference.csv");
  ASSERT_TRUE(expected.starts_with("start,frequency,length\n")) << expected;
  std::filesystem::remove(folder_ / "reference.csv");

  struct Case {
    const char* kind;
    std::string path;               // as given to --tones
    std::function<void()> prepare;  // what is there before
    int status;
    std::string err;  // text stderr holds ("" for nothing)
    std::function<void(const Outcome&)> check;
  };
  const auto is_fifo = [this](const char* name) {
    return std::filesystem::is_fifo(folder_ / name);
  };
  std::string fifo_got;
  std::thread fifo_reader;
  const Case cases[] = {
      {"missing", "new.csv", [] {}, 0, "",
       [&](const Outcome&) { EXPECT_EQ(ReadText(folder_ / "new.csv"), expected); }},
      {"regular, replaced atomically with its permissions", "old.csv",
       [&] {
         std::ofstream(folder_ / "old.csv") << "old";
         std::filesystem::permissions(folder_ / "old.csv", std::filesystem::perms::owner_read |
                                                               std::filesystem::perms::owner_write);
       },
       0, "",
       [&](const Outcome&) {
         EXPECT_EQ(ReadText(folder_ / "old.csv"), expected);
         EXPECT_EQ(std::filesystem::status(folder_ / "old.csv").permissions(),
                   std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
       }},
      {"a symbolic link, written through to its target", "link.csv",
       [&] {
         std::ofstream(folder_ / "target.csv") << "old";
         std::filesystem::create_symlink("target.csv", folder_ / "link.csv");
       },
       0, "",
       [&](const Outcome&) {
         EXPECT_TRUE(std::filesystem::is_symlink(folder_ / "link.csv"));
         EXPECT_EQ(std::filesystem::read_symlink(folder_ / "link.csv"), "target.csv");
         EXPECT_EQ(ReadText(folder_ / "target.csv"), expected);
       }},
      {"a link to a file not made yet", "dangling.csv",
       [&] { std::filesystem::create_symlink("made.csv", folder_ / "dangling.csv"); }, 0, "",
       [&](const Outcome&) {
         EXPECT_TRUE(std::filesystem::is_symlink(folder_ / "dangling.csv"));
         EXPECT_EQ(ReadText(folder_ / "made.csv"), expected);
       }},
      {"a FIFO, written straight into, in order", "pipe.csv",
       [&] {
         ASSERT_EQ(::mkfifo((folder_ / "pipe.csv").c_str(), 0600), 0);
         fifo_reader =
             std::thread([this, &fifo_got] { fifo_got = ReadText(folder_ / "pipe.csv"); });
       },
       0, "",
       [&](const Outcome&) {
         fifo_reader.join();
         EXPECT_EQ(fifo_got, expected);
         EXPECT_TRUE(is_fifo("pipe.csv"));
       }},
      // The machine's own full device: writing to it changes nothing.
      {"a device that refuses the bytes", "/dev/full", [] {}, 1,
       "/dev/full (No space left on device)",
       [&](const Outcome&) {
         EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
         EXPECT_EQ(DevTemporaries("full"), std::vector<std::string>{});
       }},
      {"a folder, refused before the run", "folder",
       [&] { std::filesystem::create_directory(folder_ / "folder"); }, 2, "folder is a folder",
       [&](const Outcome& o) {
         EXPECT_EQ(o.out, "");
         EXPECT_TRUE(std::filesystem::is_empty(folder_ / "folder"));
       }},
      {"-, standard output", "-", [] {}, 0, "stopped at 12:00:03.00\n",
       [&](const Outcome& o) { EXPECT_EQ(o.out, expected); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
      std::filesystem::remove_all(entry.path());
    c.prepare();
    const auto before = Files();
    const Outcome o = Run(with(c.path));
    EXPECT_EQ(o.status, c.status) << o.err;
    if (c.err.empty()) {
      EXPECT_EQ(o.err, "");
    } else {
      EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
    }
    if (c.status == 0 && c.path != "-") {
      EXPECT_EQ(o.out, "stopped at 12:00:03.00\n");
    }
    c.check(o);
    // No temporary file stays; only a missing target has been added.
    std::vector<std::string> after = Files();
    std::erase_if(after,
                  [](const std::string& name) { return name == "new.csv" || name == "made.csv"; });
    EXPECT_EQ(after, before);
  }
}

// What a user may not write is refused with the reason, as a shell's `>`
// refuses it; a file they may write in a folder where they may not create
// one is written in place. Run as an unprivileged user (as root, every
// check would pass): root's tests drop to the uid of "nobody".
TEST_F(VelmRecordBinary, PermissionsAreTheUsersAsAtAShell) {
  const uid_t user = ::geteuid() == 0 ? 65534 : ::geteuid();
  if (::geteuid() == 0) run_as_ = user;
  ASSERT_EQ(::chown(folder_.c_str(), user, user), 0);
  const std::vector<std::string> run = {"--until", "+3"};
  const Outcome reference = Run({"--until", "+3", "--tones", "reference.csv"});
  ASSERT_EQ(reference.status, 0) << reference.err;
  const std::string expected = ReadText(folder_ / "reference.csv");
  std::filesystem::remove(folder_ / "reference.csv");
  using std::filesystem::perms;
  struct Case {
    const char* kind;
    perms folder, file;  // perms::none for the file: not there before
    const char* option;  // "--tones" or "--snap" (as +1=FILE)
    int status;
    const char* err;  // what stderr says ("" for nothing)
  };
  constexpr perms kReadOnly = perms::owner_read | perms::group_read | perms::others_read;
  constexpr perms kFolderReadOnly =
      kReadOnly | perms::owner_exec | perms::group_exec | perms::others_exec;
  constexpr perms kWritable = kReadOnly | perms::owner_write;
  constexpr perms kFolder = kFolderReadOnly | perms::owner_write;
  const Case cases[] = {
      {"a file the user may not write", kFolder, kReadOnly, "--tones", 1,
       "velm-record: cannot write f/keep.csv (Permission denied)\n"},
      {"... as a snapshot", kFolder, kReadOnly, "--snap", 1,
       "velm-record: cannot write f/keep.csv (Permission denied)\n"},
      {"a writable file in a folder the user may not write", kFolderReadOnly, kWritable, "--tones",
       0, ""},
      {"... as a snapshot", kFolderReadOnly, kWritable, "--snap", 0, ""},
      {"a new file in that folder", kFolderReadOnly, perms::none, "--tones", 1,
       "cannot create a temporary file in f for f/keep.csv (Permission denied)"},
      {"an unwritable file in that folder", kFolderReadOnly, kReadOnly, "--tones", 1,
       "cannot write f/keep.csv (Permission denied)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.option);
    const auto dir = folder_ / "f";
    if (std::filesystem::exists(dir)) std::filesystem::permissions(dir, perms::owner_all);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    const auto file = dir / "keep.csv";
    if (c.file != perms::none) {
      std::ofstream(file) << "old";
      std::filesystem::permissions(file, c.file);
      ASSERT_EQ(::chown(file.c_str(), user, user), 0);
    }
    ASSERT_EQ(::chown(dir.c_str(), user, user), 0);
    std::filesystem::permissions(dir, c.folder);
    std::vector<std::string> args = run;
    if (std::string_view(c.option) == "--snap") {
      args.insert(args.end(), {"--snap", "+1=f/keep.csv"});
    } else {
      args.insert(args.end(), {"--tones", "f/keep.csv"});
    }
    const Outcome o = Run(args);
    EXPECT_EQ(o.status, c.status) << o.err;
    if (*c.err == '\0') {
      EXPECT_EQ(o.err, "");
    } else {
      EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
    }
    // Nothing beside the file, which holds the old bytes or all of the new.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      left.push_back(entry.path().filename());
    EXPECT_EQ(left, c.file == perms::none ? std::vector<std::string>{}
                                          : std::vector<std::string>{"keep.csv"});
    if (c.file != perms::none) {
      const std::string now = ReadText(file);
      if (c.status != 0) {
        EXPECT_EQ(now, "old");
      } else if (std::string_view(c.option) == "--tones") {
        EXPECT_EQ(now, expected);
      } else {
        EXPECT_TRUE(now.starts_with("\x89PNG")) << now.substr(0, 8);
      }
      EXPECT_EQ(std::filesystem::status(file).permissions(), c.file);  // the same file, in place
    }
    std::filesystem::permissions(dir, perms::owner_all);
  }
}

// A device that takes every byte is written straight into: no temporary
// file beside it, and the device stays a device.
TEST_F(VelmRecordBinary, ACharacterDeviceIsWrittenStraightInto) {
  if (!MakeNullDevice(folder_ / "null")) GTEST_SKIP() << kNoNullDevice;
  const Outcome o = Run({"--until", "+3", "--tones", "null"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out, "stopped at 12:00:03.00\n");
  EXPECT_TRUE(std::filesystem::is_character_file(folder_ / "null"));
  EXPECT_EQ(Files(), std::vector<std::string>{"null"});
}

// A signal that would end the program, while a long WAV is being written:
// the temporary files go, the paths keep what they held, and the exit
// status is 128 + the signal. Also while an output waits for a FIFO's
// reader.
TEST_F(VelmRecordBinary, ASignalLeavesEveryPathAsItWas) {
  const std::pair<int, std::string> signals[] = {
      {SIGTERM, "TERM"},     {SIGINT, "INT"},
      {SIGHUP, "HUP"},       {SIGQUIT, "QUIT"},
      {SIGUSR1, "USR1"},     {SIGUSR2, "USR2"},
      {SIGALRM, "ALRM"},     {SIGVTALRM, "VTALRM"},
      {SIGPROF, "PROF"},     {SIGXCPU, "XCPU"},
      {SIGXFSZ, "XFSZ"},     {SIGIO, "POLL"},
      {SIGPWR, "PWR"},       {SIGSTKFLT, "STKFLT"},
      {SIGRTMIN, "RTMIN+0"}, {SIGRTMAX, "RTMIN+" + std::to_string(SIGRTMAX - SIGRTMIN)},
  };
  for (const auto& [signal, name] : signals) {
    SCOPED_TRACE(name);
    std::ofstream(folder_ / "speaker.wav") << "old";
    std::ofstream(folder_ / "tones.csv") << "old";
    test::ProgramRun run("velm-record", CallFor({"--until", "+40000", "--wav", "speaker.wav",
                                                 "--tones", "tones.csv"}));
    // Until the WAV's temporary file holds some megabytes.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool growing = false;
    while (!growing && std::chrono::steady_clock::now() < give_up) {
      for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
        std::error_code gone;  // the file may be renamed or removed meanwhile
        growing |= entry.path().filename().string().starts_with("speaker.wav.tmp-") &&
                   std::filesystem::file_size(entry.path(), gone) > (4u << 20) && !gone;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(growing) << "the WAV was not being written";
    ::kill(run.pid(), signal);
    const Outcome o = run.Wait();
    EXPECT_EQ(o.status, 128 + signal) << o.err;
    EXPECT_EQ(o.err, "velm-record: interrupted by SIG" + name + "\n");
    EXPECT_EQ(Files(), (std::vector<std::string>{"speaker.wav", "tones.csv"}));
    EXPECT_EQ(ReadText(folder_ / "speaker.wav"), "old");
    EXPECT_EQ(ReadText(folder_ / "tones.csv"), "old");
  }
  ASSERT_EQ(::mkfifo((folder_ / "nobody.gif").c_str(), 0600), 0);
  test::ProgramRun run("velm-record", CallFor({"--tones", "tones.csv", "--gif", "nobody.gif"}));
  // The outputs are opened in order: once the tone log's temporary file is
  // there and the program sleeps, it waits for the FIFO's reader.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool waiting = false;
  while (!waiting && std::chrono::steady_clock::now() < give_up) {
    bool tones_open = false;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      tones_open |= entry.path().filename().string().starts_with("tones.csv.tmp-");
    }
    const std::string stat = ReadText("/proc/" + std::to_string(run.pid()) + "/stat");
    const std::size_t name_end = stat.rfind(')');
    waiting = tones_open && name_end != std::string::npos && stat.substr(name_end + 2, 1) == "S";
    if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(waiting) << "velm-record did not come to wait for the FIFO's reader";
  ::kill(run.pid(), SIGTERM);
  const Outcome o = run.Wait();
  EXPECT_EQ(o.status, 128 + SIGTERM) << o.err;
  EXPECT_EQ(Files(), (std::vector<std::string>{"nobody.gif", "speaker.wav", "tones.csv"}));
  EXPECT_EQ(ReadText(folder_ / "tones.csv"), "old");
}

// Two outputs naming one file, however the names are written: refused
// before the run. Two into a null device lose nothing, and are allowed.
TEST_F(VelmRecordBinary, TwoOutputsInOneFileAreFoundByTheFileNotTheName) {
  std::filesystem::create_directory(folder_ / "real");
  std::filesystem::create_directory_symlink("real", folder_ / "alias");
  std::ofstream(folder_ / "a.png") << "old";
  std::filesystem::create_hard_link(folder_ / "a.png", folder_ / "hard.png");
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  const Case cases[] = {
      {{"--final", "same.png", "--snap", "+1=" + (folder_ / "same.png").string()}, 2},
      {{"--final", "./x/../same.png", "--gif", "same.png"}, 2},
      {{"--gif", "alias/x.png", "--final", "real/x.png"}, 2},
      {{"--final", "a.png", "--snap", "+2=hard.png"}, 2},
      {{"--snap", "+1=s.png", "--snap", "+2=s.png"}, 2},
      {{"--final", "-", "--tones", "-"}, 2},
      {{"--final", "real/x.png", "--gif", "alias/y.gif"}, 0},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += " " + a;
    SCOPED_TRACE(line);
    const Outcome o = Run(c.args);
    EXPECT_EQ(o.status, c.status) << o.err;
    if (c.status == 2) {
      // "a.png names one file", "a.png and b.png name one file".
      const auto file_of = [](const std::string& value) {
        return value.substr(value.find('=') + 1);
      };
      const bool one_name = file_of(c.args[1]) == file_of(c.args[3]);
      EXPECT_NE(o.err.find(one_name ? "names one file" : " name one file"), std::string::npos)
          << o.err;
      EXPECT_EQ(ReadText(folder_ / "a.png"), "old");
      EXPECT_FALSE(std::filesystem::exists(folder_ / "same.png"));
      EXPECT_TRUE(std::filesystem::is_empty(folder_ / "real"));
    }
  }
}

TEST_F(VelmRecordBinary, TwoOutputsIntoANullDeviceAreAllowed) {
  if (!MakeNullDevice(folder_ / "null")) GTEST_SKIP() << kNoNullDevice;
  const Outcome o = Run({"--final", "null", "--gif", "null", "--wav", "null"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(Files(), std::vector<std::string>{"null"});
  // Standard output on that device is one more name of it.
  const Outcome to_stdout =
      Run({"--final", "-", "--gif", "null"}, {}, Stdout{(folder_ / "null").string()});
  EXPECT_EQ(to_stdout.status, 0) << to_stdout.err;
}

TEST_F(VelmRecordBinary, ANameOfTheLongestLengthIsWritten) {
  const std::string name = std::string(246, 'n') + ".png";  // 250 bytes
  const Outcome o =
      Run({"--until", "+2", "--final", name, "--snap", "+1=" + std::string(251, 's')});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(Files(), (std::vector<std::string>{name, std::string(251, 's')}));
}

// Standard output that cannot be written: a pipe whose reader is gone, and
// the full device (writing to it changes nothing).
TEST_F(VelmRecordBinary, AStandardOutputThatFailsIsReported) {
  for (const Stdout& to : {Stdout{"", true}, Stdout{"/dev/full", false}}) {
    SCOPED_TRACE(to.closed_pipe ? "a closed pipe" : "a full device");
    const std::string reason = to.closed_pipe ? "Broken pipe" : "No space left on device";
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--until", "+1"},
                                                 {"--help"},
                                                 {"--version"},
                                                 {"--until", "+1", "--final", "-"},
                                                 {"--until", "+1", "--wav", "-"},
                                                 {"--until", "+1", "--gif", "-"},
                                                 {"--until", "+1", "--tones", "-"}}) {
      SCOPED_TRACE(args[0] + " " + args.back());
      const Outcome o = Run(args, {}, to);
      EXPECT_EQ(o.status, 1) << o.err;
      EXPECT_NE(o.err.find("velm-record: cannot write standard output (" + reason + ")\n"),
                std::string::npos)
          << o.err;
      // With an output into it, the run goes on and says how it ended.
      if (args.back() == "-") {
        EXPECT_NE(o.err.find("stopped at 12:00:01.00\n"), std::string::npos) << o.err;
      }
    }
  }
}

TEST_F(VelmRecordBinary, AFontThatIsNotARegularFileIsRefusedInOneLine) {
  ASSERT_EQ(::mkfifo((folder_ / "font.fifo").c_str(), 0600), 0);
  const Outcome o = Run({"--final", "f.png"}, {"VELM_FONT=font.fifo"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "velm-record: font.fifo: is not a regular file\n");
  EXPECT_EQ(Files(), std::vector<std::string>{"font.fifo"});
}

}  // namespace
}  // namespace velm
