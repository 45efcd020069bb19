/*
 * Two scenes back the host contract suite: one writes into a fake host's memory below a fixed
 * Windows-style root, and the other makes a numbered folder below the system's temporary folder
 * and works through the real host. Each test's SetUp calls one factory, and the scene owns its
 * host, so tests reach the host only through Host(). The real scene changes process-wide state,
 * namely PATH once PutJavaOnPath runs and, on POSIX, QUENLET_REGISTRY. Its destructor puts back
 * what it saved and removes its folder and, on Windows, its key tree.
 */
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/contract/scene.h"
#include "tests/fakes/fake_host.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace quenlet {

std::string Scene::Path(const std::string& relative) {
  std::string path = Root() + Host().Conventions().separator + relative;
  for (char& c : path) {
    if (c == '/') c = Host().Conventions().separator;
  }
  return path;
}

namespace {

class FakeScene final : public Scene {
 public:
  // The root folder exists before any test adds below it, and the module name is set so that the
  // part after its last backslash is the exe name the contract test expects.
  FakeScene() : host_(kWin32Conventions) {
    host_.AddFile("C:\\scene", true);
    host_.SetModuleFileName("C:\\bin\\quenlet_tests.exe");
  }
  HostServices& Host() override { return host_; }
  std::string Root() override { return "C:\\scene"; }
  void AddFile(const std::string& relative, const std::string& contents) override {
    host_.AddFile(Path(relative));
    host_.SetContents(Path(relative), contents);
  }
  std::string Contents(const std::string& relative) override { return host_.Appended(Path(relative)); }
  void AddFolder(const std::string& relative) override { host_.AddFile(Path(relative), true); }
  bool Exists(const std::string& relative) override { return host_.Exists(Path(relative)); }
  bool AddLink(const std::string& relative, const std::string& targetRelative) override {
    host_.AddLink(Path(relative), Path(targetRelative));
    return true;
  }
  void SetEnv(const std::string& name, const std::string& value) override { host_.SetEnv(name, value); }
  // Unsetting stores an empty value; the contract tests expect 0 for both empty and unset.
  void UnsetEnv(const std::string& name) override { host_.SetEnv(name, ""); }
  std::string KeyRoot() override { return "Software\\QuenletContract"; }
  void SetValue(const std::string& key, const std::string& name, const std::string& bytes) override {
    host_.SetValue(key, name, bytes);
  }
  // The fake has no real PATH to search; it records the home together with the entry Path("path"),
  // so the suite's first home and its origin both match.
  std::string PutJavaOnPath(const std::string& relativeHome, std::string* pathEntry) override {
    *pathEntry = Path("path");
    host_.AddSystemJavaHome(Path(relativeHome), *pathEntry);
    return Path(relativeHome);
  }
  std::string ExeName() override { return "quenlet_tests.exe"; }

 private:
  FakeHost host_;
};

namespace fs = std::filesystem;

// A real folder below the system's temporary folder, removed afterwards.
class RealScene final : public Scene {
 public:
  RealScene() : host_(MakeRealHost()) {
    static int counter = 0;
    // The process id together with a counter shared by all scenes gives each scene in a run its
    // own folder and key; remove_all clears any leftover folder of the same name.
    root_ = fs::temp_directory_path() / ("quenlet-contract-" + std::to_string(Pid()) + "-" + std::to_string(++counter));
    fs::remove_all(root_);
    fs::create_directories(root_);
    key_root_ = "Software\\QuenletContract\\run" + std::to_string(Pid()) + "_" + std::to_string(counter);
#ifndef _WIN32
    // Points QUENLET_REGISTRY at the scene's registry folder, where SetValue writes; any earlier
    // value is saved so the destructor can restore it.
    const char* previous = std::getenv("QUENLET_REGISTRY");
    if (previous != nullptr) saved_registry_ = previous, had_registry_ = true;
    setenv("QUENLET_REGISTRY", (root_ / "registry").string().c_str(), 1);
#endif
  }
  ~RealScene() override {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
    // PATH is restored only when PutJavaOnPath changed it.
    if (changed_path_) {
      if (had_path_) {
        SetEnv("PATH", saved_path_);
      } else {
        UnsetEnv("PATH");
      }
    }
#ifdef _WIN32
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, key_root_.c_str());
#else
    if (had_registry_) {
      setenv("QUENLET_REGISTRY", saved_registry_.c_str(), 1);
    } else {
      unsetenv("QUENLET_REGISTRY");
    }
#endif
  }
  HostServices& Host() override { return *host_; }
  std::string Root() override { return root_.string(); }
  void AddFile(const std::string& relative, const std::string& contents) override {
    fs::path path = root_ / fs::path(relative);
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << contents;
  }
  void AddFolder(const std::string& relative) override { fs::create_directories(root_ / fs::path(relative)); }
  bool Exists(const std::string& relative) override { return fs::exists(root_ / fs::path(relative)); }
  bool AddLink(const std::string& relative, const std::string& targetRelative) override {
#ifdef _WIN32
    (void)relative, (void)targetRelative;
    return false;
#else
    // A directory link at relative, pointing at the absolute path of the target folder.
    fs::create_directory_symlink(root_ / fs::path(targetRelative), root_ / fs::path(relative));
    return true;
#endif
  }
  std::string Contents(const std::string& relative) override {
    // A missing file leaves the stream failed, and the iterators then give an empty string.
    std::ifstream file(root_ / fs::path(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  void SetEnv(const std::string& name, const std::string& value) override {
#ifdef _WIN32
    SetEnvironmentVariableA(name.c_str(), value.c_str());
#else
    setenv(name.c_str(), value.c_str(), 1);
#endif
  }
  void UnsetEnv(const std::string& name) override {
#ifdef _WIN32
    SetEnvironmentVariableA(name.c_str(), nullptr);
#else
    unsetenv(name.c_str());
#endif
  }
  std::string KeyRoot() override { return key_root_; }
  void SetValue(const std::string& key, const std::string& name, const std::string& bytes) override {
#ifdef _WIN32
    HKEY opened;
    // Every value is stored as REG_BINARY, text included, which the contract test's path read must
    // return as the same bytes.
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &opened, nullptr);
    RegSetValueExA(opened, name.c_str(), 0, REG_BINARY, reinterpret_cast<const BYTE*>(bytes.data()),
                   static_cast<DWORD>(bytes.size()));
    RegCloseKey(opened);
#else
    fs::path folder = root_ / "registry";
    std::string rest = key;
    // Each backslash-separated part becomes a nested folder and the value becomes a file: e.g. key
    // "A\B" with name "v" writes registry/A/B/v.
    for (size_t at; (at = rest.find('\\')) != std::string::npos; rest = rest.substr(at + 1)) {
      folder /= rest.substr(0, at);
    }
    folder /= rest;
    fs::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary) << bytes;
#endif
  }
  std::string PutJavaOnPath(const std::string& relativeHome, std::string* pathEntry) override {
    // PATH is saved before it is replaced so that the destructor can restore it.
    SavePath();
#ifdef _WIN32
    // The java.exe itself on PATH: Windows lets only administrators make
    // symbolic links.
    AddFile(relativeHome + "/bin/java.exe", "");
    *pathEntry = Path(relativeHome + "/bin");
    SetEnv("PATH", *pathEntry);
    return Path(relativeHome);
#else
    AddFile(relativeHome + "/bin/java", "#!/bin/sh\n");
    // Owner read, write and execute, so the POSIX host counts the file as a java command.
    fs::permissions(root_ / relativeHome / "bin" / "java", fs::perms::owner_all);
    fs::create_directories(root_ / "path");
    fs::create_symlink(root_ / relativeHome / "bin" / "java", root_ / "path" / "java");
    *pathEntry = (root_ / "path").string();
    setenv("PATH", pathEntry->c_str(), 1);
    // Canonical, because the host hands out homes with links resolved, and the temporary folder
    // may itself be reached through one.
    return fs::canonical(root_ / relativeHome).string();
#endif
  }
  std::string ExeName() override {
#ifdef _WIN32
    return "quenlet_tests.exe";
#else
    return "quenlet_tests";
#endif
  }

 private:
  void SavePath() {
    // Saves only on the first call, so a second call cannot record the scene's own PATH as the
    // original.
    if (changed_path_) return;
    const char* previous = std::getenv("PATH");
    had_path_ = previous != nullptr;
    if (had_path_) saved_path_ = previous;
    changed_path_ = true;
  }
  static long Pid() {
#ifdef _WIN32
    return static_cast<long>(GetCurrentProcessId());
#else
    return static_cast<long>(getpid());
#endif
  }
  std::unique_ptr<HostServices> host_;
  fs::path root_;
  std::string key_root_;
  std::string saved_registry_;
  bool had_registry_ = false;
  std::string saved_path_;
  bool had_path_ = false;
  bool changed_path_ = false;
};

}  // namespace

std::unique_ptr<Scene> MakeFakeScene() { return std::unique_ptr<Scene>(new FakeScene()); }
std::unique_ptr<Scene> MakeRealScene() { return std::unique_ptr<Scene>(new RealScene()); }

}  // namespace quenlet
