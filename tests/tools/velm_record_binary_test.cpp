// The velm-record program itself, run as a separate process (the build
// folder comes from VELM_BIN_DIR): exit statuses, the line on stdout, the
// usage on stderr, byte-identical files from two runs, and no file left
// behind where one cannot be written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "record_options.h"

extern char** environ;

namespace velm {
namespace {

struct Outcome {
  int status = -1;  // exit status; -1 when it did not exit normally
  std::string out;
  std::string err;
};

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class VelmRecordBinary : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("VELM_BIN_DIR");
    if (bin == nullptr || *bin == '\0') GTEST_SKIP() << "VELM_BIN_DIR is not set (run through ctest)";
    program_ = std::filesystem::path(bin) / "velm-record";
    ASSERT_TRUE(std::filesystem::exists(program_)) << program_;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = std::filesystem::temp_directory_path() /
              ("velm-record-bin-" + std::to_string(::getpid()) + "-" + info->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }

  // Runs velm-record with `args` exactly as given (no shell) in the scratch
  // folder, with `env` added to the environment ("NAME=value").
  Outcome Run(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    std::vector<std::string> environment = env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      bool replaced = false;
      for (const std::string& mine : env) replaced |= entry.substr(0, entry.find('=') + 1) == mine.substr(0, mine.find('=') + 1);
      if (!replaced) environment.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv_text = {program_.string()};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);

    const std::string out_path = (folder_ / ".stdout").string();
    const std::string err_path = (folder_ / ".stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string cwd = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    std::filesystem::current_path(cwd);
    posix_spawn_file_actions_destroy(&actions);
    Outcome outcome;
    if (spawned != 0) {
      ADD_FAILURE() << "cannot start " << program_;
      return outcome;
    }
    // A guard against a hang, so the test fails rather than stalls.
    int wait_status = 0;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (::waitpid(pid, &wait_status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > give_up) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &wait_status, 0);
        ADD_FAILURE() << "velm-record did not finish";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(wait_status)) outcome.status = WEXITSTATUS(wait_status);
    outcome.out = ReadText(out_path);
    outcome.err = ReadText(err_path);
    std::filesystem::remove(out_path);
    std::filesystem::remove(err_path);
    return outcome;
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
  std::filesystem::path folder_;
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
      {{"--until", "+20", "--", "12:00:05", "quit"}, 0, "ended at 12:00:1*", ""},
      {{"--help"}, 0, std::string(kRecordUsage), ""},
      {{"--until", "+61.5", "--snap", "+70=late.png"}, 2, "", "lies after --until"},
      {{"--key", "+10", "--snap", "+50=late.png"}, 1, "ended at 12:00:1*", "late.png not written"},
      {{"--until", "25:00:00"}, 2, "", std::string(kRecordUsage)},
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

TEST_F(VelmRecordBinary, TwoRunsWriteIdenticalFilesWhateverTheVolume) {
  const std::vector<std::string> common = {"--start", "12:59:57", "--until", "+12", "--key", "+9=x",
                                           "--snap", "+2"};
  auto args_for = [&](const std::string& tag) {
    std::vector<std::string> args = common;
    args.back() += "=snap-" + tag + ".png";
    args.insert(args.end(), {"--final", "final-" + tag + ".png", "--tones", "tones-" + tag + ".csv",
                             "--wav", "speaker-" + tag + ".wav", "--gif", "screen-" + tag + ".gif",
                             "--", "13:00:03"});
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
    const std::string ext = s == "tones-" ? ".csv" : s == "speaker-" ? ".wav" : s == "screen-" ? ".gif" : ".png";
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
  std::string controls;
  for (int c = 1; c < 32; ++c) controls += static_cast<char>(c);
  const std::vector<std::vector<std::string>> tails = {
      {std::string(10000, 'z')},
      {controls},
      {"\xff\xfe", "\xc3", "\xe2\x82"},
      {":", "::", ":::::"},
      {"--", "-x", "--final"},
      {"", "", ""},
  };
  for (const auto& tail : tails) {
    std::vector<std::string> args = {"--until", "+8", "--final", "f.png", "--"};
    args.insert(args.end(), tail.begin(), tail.end());
    const Outcome o = Run(args);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(o.out.starts_with("stopped at ") || o.out.starts_with("ended at ")) << o.out;
    EXPECT_EQ(Files(), std::vector<std::string>{"f.png"});
  }
}

}  // namespace
}  // namespace velm
