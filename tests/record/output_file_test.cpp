// Atomic output files: the final path holds either the old content or all
// of the new, and no temporary file is left behind.
#include "record/output_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/scratch_folder.h"

namespace velm {
namespace {

using Bytes = std::vector<std::uint8_t>;

class OutputFileTest : public ::testing::Test {
 protected:
  static std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  static Bytes Text(const std::string& s) { return {s.begin(), s.end()}; }

  test::ScratchFolder scratch_{"velm-output"};
  std::filesystem::path dir_ = scratch_.path();
};

TEST_F(OutputFileTest, WritesAndReplacesWholeFiles) {
  const auto path = dir_ / "frame.png";
  WriteFileAtomically(path, Text("first"));
  EXPECT_EQ(Read(path), "first");
  WriteFileAtomically(path, [](const ByteSink& sink) {
    sink(Text("sec"));
    sink(Text("ond"));
  });
  EXPECT_EQ(Read(path), "second");
  EXPECT_EQ(Names(), std::vector<std::string>{"frame.png"});
  const auto perms = std::filesystem::status(path).permissions();
  EXPECT_NE(perms & std::filesystem::perms::others_read, std::filesystem::perms::none);
}

TEST_F(OutputFileTest, FailureBeforeTheEndLeavesTheOldFileAndNoTemporary) {
  const auto path = dir_ / "tones.csv";
  WriteFileAtomically(path, Text("old"));
  struct Stop {};
  EXPECT_THROW(WriteFileAtomically(path,
                                   [](const ByteSink& sink) {
                                     sink(Text("half of the n"));
                                     throw Stop{};
                                   }),
               Stop);
  EXPECT_EQ(Read(path), "old");
  {
    OutputFile dropped(dir_ / "never.wav");
    dropped.Write(Text("RIFF"));
    EXPECT_EQ(Names().size(), 2u);  // the temporary exists while writing
  }
  EXPECT_EQ(Names(), std::vector<std::string>{"tones.csv"});
}

TEST_F(OutputFileTest, MovedFileCommitsOnce) {
  OutputFile first(dir_ / "a.txt");
  first.Write(Text("moved"));
  OutputFile second = std::move(first);
  second.Commit();
  EXPECT_EQ(Read(dir_ / "a.txt"), "moved");
  EXPECT_THROW(second.Write(Text("late")), FileWriteError);
  EXPECT_EQ(Names(), std::vector<std::string>{"a.txt"});
}

// The message names the path and the folder that is missing, which behind
// a link is the folder the link leads to.
TEST_F(OutputFileTest, MissingFolderIsAnErrorNamingThePath) {
  std::filesystem::create_symlink(dir_ / "gone" / "x.png", dir_ / "link.png");
  const std::pair<std::filesystem::path, std::string> cases[] = {
      {dir_ / "absent" / "x.png",
       "cannot create a temporary file in " + (dir_ / "absent").string() + " for " +
           (dir_ / "absent" / "x.png").string() + " (No such file or directory)"},
      {dir_ / "link.png", "cannot create a temporary file in " + (dir_ / "gone").string() +
                              " for " + (dir_ / "link.png").string() + ", a link to " +
                              (dir_ / "gone" / "x.png").string() + " (No such file or directory)"},
  };
  for (const auto& [path, says] : cases) {
    try {
      WriteFileAtomically(path, Text("x"));
      ADD_FAILURE() << "no FileWriteError for " << path;
    } catch (const FileWriteError& e) {
      EXPECT_EQ(e.what(), says);
    }
  }
}

// The temporary name stays within the folder's name limit, whatever the
// final name's length, and is never cut inside a UTF-8 character.
TEST(TemporaryName, FitsTheNameLimit) {
  struct Case {
    std::string name;
    long name_max;
    std::string expected;
  };
  const std::string long_name(250, 'a');
  const Case cases[] = {
      {"x.png", 255, "x.png.tmp-XXXXXX"},
      {long_name, 255, std::string(244, 'a') + ".tmp-XXXXXX"},
      {std::string(244, 'a'), 255, std::string(244, 'a') + ".tmp-XXXXXX"},
      // A two-byte character that would be cut in half is left out whole.
      {std::string(243, 'a') + "\xc3\xa9.png", 255, std::string(243, 'a') + ".tmp-XXXXXX"},
      {"abc", 14, "abc.tmp-XXXXXX"},
      {"abcd", 14, "abc.tmp-XXXXXX"},
  };
  for (const Case& c : cases) {
    const std::string got = TemporaryName(c.name, c.name_max);
    EXPECT_EQ(got, c.expected) << c.name.size() << " bytes";
    EXPECT_LE(static_cast<long>(got.size()), c.name_max);
  }
}

TEST_F(OutputFileTest, AFolderIsNoOutputAndALinkIsWrittenThrough) {
  EXPECT_THROW((void)OutputTarget::Of(dir_), NotAnOutput);
  WriteFileAtomically(dir_ / "target.txt", Text("old"));
  std::filesystem::create_symlink("target.txt", dir_ / "link.txt");
  WriteFileAtomically(dir_ / "link.txt", Text("new"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "link.txt"));
  EXPECT_EQ(Read(dir_ / "target.txt"), "new");
  EXPECT_EQ(Names(), (std::vector<std::string>{"link.txt", "target.txt"}));
  // The long name a temporary suffix would push past the limit.
  const std::string longest(255, 'z');
  WriteFileAtomically(dir_ / longest, Text("long"));
  EXPECT_EQ(Read(dir_ / longest), "long");
}

}  // namespace
}  // namespace velm
