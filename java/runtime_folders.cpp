#include "java/runtime_folders.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "java/runtime_version.h"

namespace quenlet {
namespace {

const char kSource[] = "system runtime";

// A runtime's release file holds a few hundred bytes; no more than this is
// read of one, so a huge or endless file costs little.
constexpr std::uint32_t kReleaseLimit = 64 * 1024;

// Where a tool keeps its Java runtimes: below the folder its variable names
// or, when that is unset, below $HOME. Elements are separated by '/'.
struct ToolFolder {
  const char* variable;  // null: $HOME only
  const char* below;
  const char* belowHome;
};

const ToolFolder kToolFolders[] = {
    {"ASDF_DATA_DIR", "installs/java", ".asdf/installs/java"},
    {"MISE_DATA_DIR", "installs/java", ".local/share/mise/installs/java"},
    {nullptr, nullptr, ".jdks"},  // the runtimes IntelliJ IDEA downloads
};

// base followed by the elements of relative, in the host's spelling.
std::string Join(const std::string& base, const char* relative, char separator) {
  std::string path = base + separator + relative;
  std::replace(path.begin() + static_cast<std::ptrdiff_t>(base.size()), path.end(), '/', separator);
  return path;
}

// The folder an environment variable names: empty when it is unset, empty,
// relative (a launch may start anywhere) or too long for a path buffer.
std::string FolderVariable(HostServices& host, const char* name) {
  char value[kMaxPath];
  std::uint32_t length = host.GetEnvironmentVariableA(name, value, kMaxPath);
  if (length == 0 || length >= kMaxPath || value[0] != host.Conventions().separator) return std::string();
  return std::string(value, length);
}

// SDKMAN's folder of Java runtimes: $SDKMAN_CANDIDATES_DIR/java, else
// $SDKMAN_DIR/candidates/java, else ~/.sdkman/candidates/java; empty when
// none can be named.
std::string SdkmanJavaFolder(HostServices& host) {
  const char separator = host.Conventions().separator;
  std::string folder = FolderVariable(host, "SDKMAN_CANDIDATES_DIR");
  if (!folder.empty()) return Join(folder, "java", separator);
  folder = FolderVariable(host, "SDKMAN_DIR");
  if (!folder.empty()) return Join(folder, "candidates/java", separator);
  folder = FolderVariable(host, "HOME");
  return folder.empty() ? folder : Join(folder, ".sdkman/candidates/java", separator);
}

// The folders whose subfolders are homes, in the order searched.
std::vector<std::string> ListRuntimeFolders(HostServices& host, const RuntimeFolders& folders) {
  std::vector<std::string> list;
  for (const char* folder : folders.systemFolders) {
    if (folder != nullptr) list.push_back(folder);
  }
  if (!folders.userFolders) return list;
  std::string sdkman = SdkmanJavaFolder(host);
  if (!sdkman.empty()) list.push_back(sdkman);
  const char separator = host.Conventions().separator;
  std::string home;
  bool homeRead = false;
  for (const ToolFolder& tool : kToolFolders) {
    std::string own = tool.variable != nullptr ? FolderVariable(host, tool.variable) : std::string();
    if (!own.empty()) {
      list.push_back(Join(own, tool.below, separator));
      continue;
    }
    if (!homeRead) {
      home = FolderVariable(host, "HOME");
      homeRead = true;
    }
    if (!home.empty()) list.push_back(Join(home, tool.belowHome, separator));
  }
  return list;
}

// The names of the subfolders of folder (links to folders included), in
// byte order, so that the result does not depend on the order on disk.
std::vector<std::string> ListSubfolders(HostServices& host, const std::string& folder) {
  std::vector<std::string> names;
  std::string pattern = folder + host.Conventions().separator + "*";
  if (pattern.size() >= kMaxPath) return names;
  FindData data;
  SearchHandle search = host.FindFirstFileA(pattern.c_str(), &data);
  if (search == kInvalidSearch) return names;
  do {
    if ((data.dwFileAttributes & kAttributeDirectory) != 0 && std::strcmp(data.cFileName, ".") != 0 &&
        std::strcmp(data.cFileName, "..") != 0) {
      names.push_back(data.cFileName);
    }
  } while (host.FindNextFileA(search, &data) != 0);
  host.FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

// data: kReleaseLimit bytes, shared by the homes of one search.
std::vector<std::uint32_t> ReadReleaseVersion(HostServices& host, const std::string& home, unsigned char* data) {
  std::string path = home + host.Conventions().separator + "release";
  if (path.size() >= kMaxPath) return {};
  std::uint32_t got = host.ReadFileBytes(path.c_str(), 0, data, kReleaseLimit);
  return ParseReleaseVersion(std::string_view(reinterpret_cast<const char*>(data), got));
}

std::string DescribeVersion(const std::vector<std::uint32_t>& version) {
  if (version.empty()) return ", no version in a release file";
  std::string text = ", version ";
  for (size_t i = 0; i < version.size(); ++i) text += (i > 0 ? "." : "") + std::to_string(version[i]);
  return text;
}

}  // namespace

std::vector<RuntimeHome> ListDefaultRuntimeHomes(HostServices& host, const RuntimeFolders& folders) {
  std::vector<RuntimeHome> homes;
  if (folders.userFolders) {
    std::string sdkman = SdkmanJavaFolder(host);
    if (!sdkman.empty()) {
      std::string current = Join(sdkman, "current", host.Conventions().separator);
      homes.push_back({current, "SDKMAN's current " + Quote(current)});
    }
  }
  if (folders.defaultHome != nullptr) {
    homes.push_back({folders.defaultHome, "the distribution's default " + Quote(folders.defaultHome)});
  }
  return homes;
}

int ResolveRuntimeHome(HostServices& host, const std::string& path, const std::string& origin, std::string* home,
                       Trace* trace) {
  char resolved[kMaxPath];
  std::uint32_t length = host.GetFinalPathNameA(path.c_str(), resolved, kMaxPath);
  if (length == 0 || length >= kMaxPath) {
    if (trace) {
      trace->Line({kSource, ": ", origin,
                   length == 0 ? ": missing, or its links go round" : ": too long for 260 bytes once resolved"});
    }
    return 0;
  }
  home->assign(resolved, length);
  return 1;
}

std::vector<RuntimeHome> ListFolderRuntimeHomes(HostServices& host, const RuntimeFolders& folders,
                                                const std::vector<std::string>& tried, Trace* trace) {
  struct Found {
    RuntimeHome home;
    std::vector<std::uint32_t> version;
  };
  std::vector<Found> found;
  std::vector<std::string> seen = tried;
  std::unique_ptr<unsigned char[]> release;  // made for the first home
  for (const std::string& folder : ListRuntimeFolders(host, folders)) {
    for (const std::string& name : ListSubfolders(host, folder)) {
      std::string path = folder + host.Conventions().separator + name;
      std::string origin = "folder entry " + Quote(path);
      std::string home;
      if (!ResolveRuntimeHome(host, path, origin, &home, trace)) continue;
      if (std::find(seen.begin(), seen.end(), home) != seen.end()) {
        if (trace) trace->Line({kSource, ": home ", InQuotes(home), " from ", origin, ": tried already"});
        continue;
      }
      seen.push_back(home);
      if (!release) release.reset(new unsigned char[kReleaseLimit]);
      std::vector<std::uint32_t> version = ReadReleaseVersion(host, home, release.get());
      origin += DescribeVersion(version);
      found.push_back({{home, origin}, std::move(version)});
    }
  }
  // Newest first; a home whose version is unknown after every known one.
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    if (a.version.empty() || b.version.empty()) return !a.version.empty() && b.version.empty();
    return CompareRuntimeVersions(a.version, b.version) > 0;
  });
  std::vector<RuntimeHome> homes;
  for (Found& each : found) homes.push_back(std::move(each.home));
  return homes;
}

}  // namespace quenlet
