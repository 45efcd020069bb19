// The POSIX host's system runtime homes on a real file system: the `java`
// commands on PATH, resolved through their links.
#ifndef _WIN32
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/posix/java_home.h"

namespace quenlet {
namespace {

namespace fs = std::filesystem;

class PosixHostJavaHome : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("quenlet-java-home-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    root_ = fs::canonical(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  // A file below the root, executable unless told otherwise; returns its path.
  std::string File(const std::string& relative, bool executable = true) {
    fs::path path = root_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n";
    chmod(path.c_str(), executable ? 0755 : 0644);
    return path.string();
  }
  std::string Link(const std::string& relative, const std::string& target) {
    fs::path path = root_ / relative;
    fs::create_directories(path.parent_path());
    fs::create_symlink(target, path);
    return path.string();
  }
  std::string Path(const std::string& relative) const { return (root_ / relative).string(); }

  // Every home handed out for that PATH, in order.
  std::vector<std::string> Homes(const std::string& searchPath) {
    std::vector<std::string> homes;
    char buffer[4096];
    for (std::uint32_t index = 0; index < 100; ++index) {
      std::uint32_t length = FindSystemJavaHome(searchPath.c_str(), index, buffer, sizeof buffer);
      if (length == 0) break;
      EXPECT_LT(length, sizeof buffer);
      EXPECT_EQ(std::strlen(buffer), length);
      homes.push_back(buffer);
    }
    return homes;
  }

  fs::path root_;
};

TEST_F(PosixHostJavaHome, AChainOfLinksLeadsToTheRuntimeHome) {
  File("jdk/bin/java");
  Link("alternatives/java", Path("jdk/bin/java"));
  Link("path/java", "../alternatives/java");  // relative links resolve from their own folder
  EXPECT_EQ(Homes(Path("path")), std::vector<std::string>{Path("jdk")});
}

TEST_F(PosixHostJavaHome, EntriesThatAreNoJavaCommandArePassedOver) {
  File("good/bin/java");
  File("plain/bin/java", false);                  // not executable
  fs::create_directories(Path("folder/bin/java"));  // a folder
  Link("dangling/bin/java", Path("missing/bin/java"));
  File("scripts/java");  // an executable outside any bin/ folder
  Link("to-script/java", Path("scripts/java"));
  const std::string entries[] = {"plain/bin", "folder/bin", "dangling/bin", "scripts", "to-script", "empty", "good/bin"};
  std::string searchPath;
  for (const std::string& entry : entries) searchPath += Path(entry) + ":";
  EXPECT_EQ(Homes(searchPath), std::vector<std::string>{Path("good")});
}

TEST_F(PosixHostJavaHome, OnlyAbsoluteEntriesCount) {
  File("cwd/bin/java");
  File("cwd/java");
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(Path("cwd").c_str()), 0);
  // Empty entries and "." mean the current folder to a shell; a launcher
  // takes no runtime from wherever it was started.
  std::vector<std::string> homes = Homes(":.:bin::" + Path("cwd/bin"));
  ASSERT_EQ(chdir(previous), 0);
  EXPECT_EQ(homes, std::vector<std::string>{Path("cwd")});
}

TEST_F(PosixHostJavaHome, EveryJavaOnPathInOrder) {
  File("b/bin/java");
  File("a/bin/java");
  EXPECT_EQ(Homes(Path("b/bin") + ":" + Path("a/bin")), (std::vector<std::string>{Path("b"), Path("a")}));
  EXPECT_EQ(FindSystemJavaHome(nullptr, 0, nullptr, 0), 0u);  // no PATH at all
}

TEST_F(PosixHostJavaHome, AHomeThatDoesNotFitGivesTheSizeNeededAndWritesNothing) {
  File("jdk/bin/java");
  const std::string home = Path("jdk");
  char buffer[512];
  std::memset(buffer, '#', sizeof buffer);
  const auto size = static_cast<std::uint32_t>(home.size());  // one short of the terminator
  EXPECT_EQ(FindSystemJavaHome(Path("jdk/bin").c_str(), 0, buffer, size), size + 1);
  EXPECT_EQ(buffer[0], '#');
  EXPECT_EQ(FindSystemJavaHome(Path("jdk/bin").c_str(), 0, buffer, size + 1), size);
  EXPECT_EQ(std::string(buffer), home);
}

}  // namespace
}  // namespace quenlet
#endif
