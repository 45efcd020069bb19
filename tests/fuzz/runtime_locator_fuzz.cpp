// Fuzz target for FindJavaRuntime over the fake host: any module name, any
// registry data (CurrentVersion and RuntimeLib of any bytes and sizes, up to
// 1,000,000 bytes), any JAVA_HOME (up to 10,000 characters), any caller
// buffer size, runtimes present or not, and any operation failing from any
// call on. The result must be the one the sources give in order, and
// nothing may be written outside the caller's buffer: it sits between canary
// bytes, checked after every call. Then the system's runtime homes: up to
// three on PATH, of any length (the same one given twice is tried once), each
// with any of its layouts present; on Windows the installers' records (any
// subkey names, values of any type, size and code page, listings and reads
// failing from any call on); on POSIX SDKMAN's current, the distribution's
// default and the homes below the runtime folders (any names, links to homes,
// to nothing or to themselves, release files of any content, libraries of
// this machine or another). The order they are tried in is checked against a
// model of the rules: each home once, newest first, unknown versions last,
// equal versions in the order listed.
//
// Input (FuzzedDataProvider): the conventions, the buffer size, the failures,
// the module name, the registry, JAVA_HOME, which runtimes exist, the homes on
// PATH, then the installers' records or the runtime folders.
// Long run: see README.md here.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "java/runtime_locator.h"
#include "java/runtime_version.h"
#include "tests/fakes/fake_host.h"
#include "tests/fakes/library_headers.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

const char kJavaKey[] = "Software\\JavaSoft\\Java Runtime Environment";
constexpr size_t kGuard = 64;
constexpr unsigned char kCanary = 0xA5;

// Random bytes up to limit, padded with up to pad bytes of 'x' (or, for one
// pad byte in 32, exactly huge of them), zero bytes taken out when noZero.
std::string Bytes(FuzzedDataProvider& input, size_t limit, int pad, size_t huge, bool noZero) {
  std::string text = input.ConsumeRandomLengthString(limit);
  if (noZero) text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
  int choice = input.ConsumeIntegralInRange(0, 31);
  size_t extra = choice == 31 ? huge : static_cast<size_t>(pad * choice / 30);
  return text + std::string(extra, 'x');
}

std::string CString(const std::string& bytes) { return bytes.substr(0, bytes.find('\0')); }

// A failure of an operation from the nth call on, as the fake applies it.
struct Failure {
  int from = 0;  // 0: never
  int calls = 0;
  bool Next() { return ++calls >= from && from != 0; }
};

// Whether a is newer than b, field by field, a missing field counting as 0;
// with unknownLast, an unknown (empty) version is older than every known one,
// as for the homes in the runtime folders.
bool Newer(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, bool unknownLast) {
  if (unknownLast && (a.empty() || b.empty())) return !a.empty() && b.empty();
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    std::uint32_t x = i < a.size() ? a[i] : 0;
    std::uint32_t y = i < b.size() ? b[i] : 0;
    if (x != y) return x > y;
  }
  return false;
}

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// A name of up to limit bytes without the separators and zero bytes; fallback
// when nothing is left.
std::string Name(FuzzedDataProvider& input, size_t limit, const std::string& fallback) {
  std::string name = input.ConsumeRandomLengthString(limit);
  name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return c == '/' || c == '\\' || c == '\0'; }),
             name.end());
  return name.empty() || name == "." || name == ".." ? fallback : name;
}

// Keeps a path of the other sources out of /s, /h and /d, below which the
// model knows every entry of the runtime folders from its own list.
void KeepOutOfFolders(std::string* path) {
  std::string start = Upper(path->substr(0, 3));
  if (start == "/S/" || start == "/H/" || start == "/D/") path->insert(1, "_");
}

// Three installers' keys, in the order of the launcher's table: a plain one,
// an MSI-based one (the value below <version>\<vm>\MSI) and Zulu's.
struct Installer {
  const char* key;
  const char* value;
  bool msi;
};
const Installer kInstallers[] = {{"SOFTWARE\\JavaSoft\\JDK", "JavaHome", false},
                                 {"SOFTWARE\\Eclipse Adoptium\\JDK", "Path", true},
                                 {"SOFTWARE\\Azul Systems\\Zulu", "InstallationPath", false}};
const char* const kVms[] = {"hotspot\\MSI", "openj9\\MSI"};

// One installer's record of one runtime.
struct Record {
  int root;       // 0 HKLM, 1 HKCU
  int installer;  // into kInstallers
  std::string version;
  int vm;  // into kVms, for the MSI-based one
  std::uint32_t type;
  std::string bytes;
  bool outsideCodePage;
  std::uint8_t libraries;
};

// A folder below one of the runtime folders, or a link there.
struct FolderEntry {
  std::string path;
  int target;  // -1: a folder; else the link's target, an earlier folder, or -2: nowhere
  std::string release;
  bool hasRelease;
  std::vector<std::uint32_t> stated;  // the version a well-formed release line states
  std::uint8_t libraries;
  bool foreign;  // its libraries are built for another machine
};

// The fuzz table's runtime folders ($HOME is /h when set) and the folders
// searched in that order: the system's, then SDKMAN's, asdf's, mise's and
// IntelliJ's below $HOME.
const quenlet::RuntimeFolders kFuzzFolders = {"/d/default", {"/s/a", "/s/b"}, true};
const char* const kFolders[] = {"/s/a",
                                "/s/b",
                                "/h/.sdkman/candidates/java",
                                "/h/.asdf/installs/java",
                                "/h/.local/share/mise/installs/java",
                                "/h/.jdks"};
constexpr int kSystemFolders = 2;
const char kSdkmanCurrent[] = "/h/.sdkman/candidates/java/current";

}  // namespace

quenlet::PathConventions PosixWithFuzzFolders() {
  quenlet::PathConventions conventions = quenlet::kPosixConventions;
  conventions.runtimeFolders = &kFuzzFolders;
  return conventions;
}
const quenlet::PathConventions kPosixModelled = PosixWithFuzzFolders();

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const quenlet::PathConventions* tables[] = {&quenlet::kWin32Conventions, &quenlet::kWin64Conventions,
                                              &kPosixModelled};
  const quenlet::PathConventions& conventions = *tables[input.ConsumeIntegralInRange(0, 2)];
  const char sep = conventions.separator;
  const bool posix = conventions.runtimeFolders != nullptr;
  std::uint32_t bufferSize =
      input.ConsumeBool() ? quenlet::kMaxPath : input.ConsumeIntegralInRange<std::uint32_t>(0, 300);

  Failure module, open, query, find, env;
  // Each fails in about one run of three, from its first, second... call.
  module.from = input.ConsumeIntegralInRange(0, 5) == 5 ? 1 : 0;
  open.from = std::max(0, input.ConsumeIntegralInRange(-5, 3));
  query.from = std::max(0, input.ConsumeIntegralInRange(-5, 3));
  find.from = std::max(0, input.ConsumeIntegralInRange(-7, 4));
  env.from = input.ConsumeIntegralInRange(0, 5) == 5 ? 1 : 0;

  // The module: a folder and a name, or any bytes at all.
  std::uint8_t layout = input.ConsumeIntegral<std::uint8_t>();
  std::string moduleName = (layout & 1) != 0 ? Bytes(input, 300, 300, 300, true)
                                             : Bytes(input, 40, 300, 240, true) + sep + "quenlet";
  if (posix) KeepOutOfFolders(&moduleName);
  std::string folder;
  bool haveFolder = false;
  if (!moduleName.empty() && moduleName.size() < quenlet::kMaxPath) {
    size_t last = moduleName.rfind(sep);
    haveFolder = last != std::string::npos;
    if (haveFolder) folder = moduleName.substr(0, last);
  }
  // Each layout's path below base, in the order of the table.
  auto layouts = [](const std::string& base, const quenlet::RuntimeLayouts& suffixes) {
    std::vector<std::string> paths;
    for (const char* suffix : suffixes) {
      if (suffix != nullptr) paths.push_back(base + suffix);
    }
    return paths;
  };
  std::vector<std::string> bundled = layouts(folder, conventions.bundledRuntimes);

  // The registry, JAVA_HOME and the runtimes below it.
  std::string version = Bytes(input, 16, 4, 12, false);
  std::string runtimeLib = Bytes(input, 300, 300, 70000, false);
  std::string versionKey = std::string(kJavaKey) + "\\" + CString(version);
  std::string home = Bytes(input, 40, 300, 600, true);
  if (posix) KeepOutOfFolders(&home);
  std::uint8_t homeFiles = input.ConsumeIntegral<std::uint8_t>();
  std::vector<std::string> homeRuntimes = layouts(home, conventions.homeRuntimes);
  std::uint8_t bundledFiles = input.ConsumeIntegral<std::uint8_t>();

  // The system's homes and the runtimes below them.
  int systemCount = input.ConsumeIntegralInRange(0, 3);
  std::vector<std::string> systemHomes;
  std::vector<std::uint8_t> systemFiles;
  for (int i = 0; i < systemCount; ++i) {
    systemHomes.push_back(Bytes(input, 40, 300, 600, true));
    if (posix) KeepOutOfFolders(&systemHomes.back());
    systemFiles.push_back(input.ConsumeIntegral<std::uint8_t>());
  }
  Failure system;
  system.from = std::max(0, input.ConsumeIntegralInRange(-5, 3));

  // Windows: the installers' records. With them, no registered runtime and
  // no failing key opens, so that the model need not count the opens of
  // every installer's key.
  Failure listing, valueRead, resolve;
  listing.from = std::max(0, input.ConsumeIntegralInRange(-12, 6));
  valueRead.from = std::max(0, input.ConsumeIntegralInRange(-12, 6));
  resolve.from = std::max(0, input.ConsumeIntegralInRange(-12, 6));
  std::vector<Record> records;
  if (!posix && input.ConsumeBool()) {
    layout = static_cast<std::uint8_t>(layout & ~(4 | 16));
    open.from = 0;
    std::set<std::string> keys;
    for (int count = input.ConsumeIntegralInRange(0, 6), i = 0; i < count; ++i) {
      Record record;
      record.root = input.ConsumeIntegralInRange(0, 1);
      record.installer = input.ConsumeIntegralInRange(0, 2);
      record.version = input.ConsumeIntegralInRange(0, 15) == 15 ? std::string(256 + i, '9') : Name(input, 12, "v");
      record.vm = input.ConsumeIntegralInRange(0, 1);
      const std::uint32_t types[] = {quenlet::kRegSz, quenlet::kRegSz, quenlet::kRegExpandSz, 3, 4};
      record.type = types[input.ConsumeIntegralInRange(0, 4)];
      // A home with or without its terminator and trailing separators, or any bytes.
      record.outsideCodePage = input.ConsumeIntegralInRange(0, 7) == 7;
      if (input.ConsumeBool()) {
        record.bytes = Bytes(input, 30, 300, 300, true);
        if (input.ConsumeBool()) record.bytes += std::string(input.ConsumeIntegralInRange(1, 3), '\\');
        if (input.ConsumeBool()) record.bytes += '\0';
      } else {
        record.bytes = Bytes(input, 300, 300, 300, false);
      }
      record.libraries = input.ConsumeIntegral<std::uint8_t>();
      std::string key = std::to_string(record.root) + kInstallers[record.installer].key + Upper(record.version) +
                        (kInstallers[record.installer].msi ? kVms[record.vm] : "");
      if (keys.insert(key).second) records.push_back(record);
    }
  }
  // The runtime home an installer's record names, as the value rules give
  // it; empty when the record is passed over.
  auto recordedHome = [&](const Record& record) {
    if (record.outsideCodePage || record.bytes.size() > quenlet::kMaxPath) return std::string();
    if (record.type != quenlet::kRegSz && record.type != quenlet::kRegExpandSz) return std::string();
    std::string text = CString(record.bytes);
    if (text.size() >= quenlet::kMaxPath) return std::string();
    while (!text.empty() && text.back() == sep) text.pop_back();
    return text;
  };

  // POSIX: $HOME, SDKMAN's current, the distribution's default and the
  // folders' entries. Links come after the folders they lead to.
  bool homeSet = false;
  int current = 0, distribution = 0, currentTarget = 0, distributionTarget = 0;
  std::vector<FolderEntry> entries;
  if (posix) {
    homeSet = input.ConsumeBool();
    current = input.ConsumeIntegralInRange(0, 2);  // none, a link to an entry, a link to itself
    currentTarget = input.ConsumeIntegralInRange(0, 7);
    distribution = input.ConsumeIntegralInRange(0, 2);
    distributionTarget = input.ConsumeIntegralInRange(0, 7);
    std::set<std::string> used = {Upper(kSdkmanCurrent)};
    int count = input.ConsumeIntegralInRange(0, 8);
    std::vector<FolderEntry> links;
    for (int i = 0; i < count; ++i) {
      FolderEntry entry;
      entry.path = std::string(kFolders[input.ConsumeIntegralInRange(0, 5)]) + "/" +
                   Name(input, 12, "e" + std::to_string(i));
      int kind = input.ConsumeIntegralInRange(0, 3);  // a folder, a folder, a link to one, a link to nothing
      entry.target = kind < 2 || (kind == 2 && entries.empty()) ? -1 : kind == 3 ? -2 : 0;
      if (entry.target == 0) entry.target = input.ConsumeIntegralInRange(0, static_cast<int>(entries.size()) - 1);
      int release = input.ConsumeIntegralInRange(0, 3);  // none, any bytes, a JAVA_VERSION line, quoted or not
      entry.hasRelease = release != 0;
      if (release == 1) {
        entry.release = input.ConsumeRandomLengthString(80);
      } else if (release >= 2) {
        std::string number;
        for (int field = 0, fields = input.ConsumeIntegralInRange(1, 4); field < fields; ++field) {
          // The first field is never 1, which the old scheme drops.
          std::uint32_t value = field == 0 ? input.ConsumeIntegralInRange<std::uint32_t>(2, 99)
                                           : input.ConsumeIntegral<std::uint16_t>();
          entry.stated.push_back(value);
          number += (field > 0 ? "." : "") + std::to_string(value);
        }
        const char* quote = release == 2 ? "\"" : "";
        entry.release = "IMPLEMENTOR=x\nJAVA_VERSION=" + std::string(quote) + number + quote + "\nOS_NAME=Linux\n";
      }
      entry.libraries = input.ConsumeIntegral<std::uint8_t>();
      entry.foreign = input.ConsumeIntegralInRange(0, 3) == 3;
      if (!used.insert(Upper(entry.path)).second) continue;
      (entry.target == -1 ? entries : links).push_back(entry);
    }
    // Link targets were drawn among the folders before them: keep them in range.
    for (FolderEntry& link : links) {
      if (link.target >= 0) link.target %= static_cast<int>(std::max<size_t>(entries.size(), 1));
      if (entries.empty()) link.target = -2;
    }
    entries.insert(entries.end(), links.begin(), links.end());
  }
  std::set<std::string> foreignFiles;
  for (const FolderEntry& entry : entries) {
    std::vector<std::string> below = layouts(entry.path, conventions.homeRuntimes);
    for (size_t i = 0; i < below.size(); ++i) {
      if (entry.target == -1 && entry.foreign && (entry.libraries & (1 << i)) != 0) foreignFiles.insert(below[i]);
    }
  }
  // Another machine's ELF header than this build's.
  const std::string foreignHeader = quenlet::kPosixConventions.library.machine == 3
                                        ? quenlet::ElfHeader(2, 1, 62)
                                        : quenlet::ElfHeader(1, 1, 3);

  auto makeHost = [&] {
    std::unique_ptr<quenlet::FakeHost> host(new quenlet::FakeHost(conventions));
    if (module.from != 0) host->FailCall("GetModuleFileNameA", module.from);
    if (open.from != 0) host->FailCall("RegOpenKeyExA", open.from);
    if (query.from != 0) host->FailCall("RegQueryValueExA", query.from);
    if (find.from != 0) host->FailCall("FindFirstFileA", find.from);
    if (env.from != 0) host->FailCall("GetEnvironmentVariableA", env.from);
    if (system.from != 0) host->FailCall("GetSystemJavaHome", system.from);
    if (listing.from != 0) host->FailCall("RegEnumKeyExA", listing.from);
    if (valueRead.from != 0) host->FailCall("RegQueryPathValue", valueRead.from);
    if (resolve.from != 0) host->FailCall("GetFinalPathNameA", resolve.from);
    host->SetModuleFileName(moduleName);
    for (size_t i = 0; i < bundled.size(); ++i) {
      if (haveFolder && (bundledFiles & (1 << i)) != 0) host->AddFile(bundled[i]);
    }
    if ((layout & 4) != 0) host->AddKey(kJavaKey);
    if ((layout & 12) == 12) host->SetValue(kJavaKey, "CurrentVersion", version);
    if ((layout & 16) != 0) host->AddKey(versionKey);
    if ((layout & 48) == 48) host->SetValue(versionKey, "RuntimeLib", runtimeLib);
    if ((homeFiles & 1) != 0) host->SetEnv("JAVA_HOME", home);
    for (size_t i = 0; i < homeRuntimes.size(); ++i) {
      if ((homeFiles & (2 << i)) != 0) host->AddFile(homeRuntimes[i]);
    }
    for (size_t h = 0; h < systemHomes.size(); ++h) {
      host->AddSystemJavaHome(systemHomes[h]);
      std::vector<std::string> below = layouts(systemHomes[h], conventions.homeRuntimes);
      for (size_t i = 0; i < below.size(); ++i) {
        if ((systemFiles[h] & (1 << i)) != 0) host->AddFile(below[i]);
      }
    }
    for (const Record& record : records) {
      const Installer& installer = kInstallers[record.installer];
      std::string key = (record.root == 1 ? "HKCU\\" : "") + std::string(installer.key) + "\\" + record.version +
                        (installer.msi ? std::string("\\") + kVms[record.vm] : "");
      if (record.outsideCodePage) {
        host->SetValueOutsideCodePage(key, installer.value, CString(record.bytes));
      } else {
        host->SetValue(key, installer.value, record.bytes, record.type);
      }
      std::string home = recordedHome(record);
      std::vector<std::string> below = layouts(home, conventions.homeRuntimes);
      for (size_t i = 0; i < below.size(); ++i) {
        if (!home.empty() && (record.libraries & (1 << i)) != 0) host->AddFile(below[i]);
      }
    }
    if (homeSet) host->SetEnv("HOME", "/h");
    for (const FolderEntry& entry : entries) {
      if (entry.target != -1) {
        host->AddLink(entry.path, entry.target >= 0 ? entries[entry.target].path : "/nowhere");
        continue;
      }
      host->AddFile(entry.path, true);
      if (entry.hasRelease) {
        host->AddFile(entry.path + "/release");
        host->SetContents(entry.path + "/release", entry.release);
      }
      std::vector<std::string> below = layouts(entry.path, conventions.homeRuntimes);
      for (size_t i = 0; i < below.size(); ++i) {
        if ((entry.libraries & (1 << i)) == 0) continue;
        host->AddFile(below[i]);
        if (entry.foreign) host->SetContents(below[i], foreignHeader);
      }
    }
    // SDKMAN's current and the distribution's default: a link to a folder
    // entry, or to themselves.
    const std::string defaults[] = {kSdkmanCurrent, kFuzzFolders.defaultHome};
    const int kinds[] = {current, distribution};
    const int targets[] = {currentTarget, distributionTarget};
    for (int i = 0; i < 2; ++i) {
      if (kinds[i] == 1 && !entries.empty()) {
        host->AddLink(defaults[i], entries[static_cast<size_t>(targets[i]) % entries.size()].path);
      } else if (kinds[i] == 2) {
        host->AddLink(defaults[i], defaults[i]);
      }
    }
    return host;
  };

  // The caller's buffer between canaries; then again in a heap block of its
  // exact size, where the sanitizer catches a read past it too.
  std::unique_ptr<quenlet::FakeHost> host = makeHost();
  quenlet::FakeHost again(*host);  // the same scene, no call made yet
  std::vector<unsigned char> guarded(kGuard + bufferSize + kGuard, kCanary);
  char* buffer = reinterpret_cast<char*>(guarded.data() + kGuard);
  int found = quenlet::FindJavaRuntime(*host, buffer, bufferSize);
  for (size_t i = 0; i < kGuard; ++i) Check(guarded[i] == kCanary && guarded[kGuard + bufferSize + i] == kCanary);
  Check(host->OpenKeys() == 0 && host->OpenSearches() == 0 && host->BadCloses() == 0);
  std::unique_ptr<char[]> exact(new char[bufferSize]);
  Check(quenlet::FindJavaRuntime(again, exact.get(), bufferSize) == found);
  if (found) Check(std::strcmp(exact.get(), buffer) == 0);

  // What the sources give, in order (the first call's failures only).
  bool expectFound = false;
  std::string expected;
  auto exists = [&](const std::string& candidate) {
    if (candidate.size() >= quenlet::kMaxPath || candidate.size() >= bufferSize) return false;
    if (find.Next()) return false;
    return host->Exists(candidate);
  };
  auto take = [&](const std::string& candidate) {
    if (!exists(candidate) || foreignFiles.count(candidate) != 0) return false;
    expectFound = true;
    expected = candidate;
    return true;
  };
  auto takeFirst = [&](const std::vector<std::string>& candidates) {
    for (const std::string& candidate : candidates) {
      if (take(candidate)) return true;
    }
    return false;
  };
  bool done = !module.Next() && haveFolder && takeFirst(bundled);
  if (!done && !open.Next() && (layout & 4) != 0 && !query.Next() && (layout & 12) == 12 && version.size() <= 10 &&
      std::strcmp(CString(version).c_str(), "1.4") >= 0) {
    if (!open.Next() && (layout & 16) != 0 && !query.Next() && (layout & 48) == 48 &&
        runtimeLib.size() <= bufferSize) {
      if (runtimeLib.size() < bufferSize ||
          (!runtimeLib.empty() && runtimeLib[runtimeLib.size() - 1] == '\0')) {
        done = expectFound = true;
        expected = CString(runtimeLib);
      }
    }
  }
  std::uint32_t capacity = std::min<std::uint32_t>(bufferSize, quenlet::kMaxPath);
  // JAVA_HOME in double quotes names the folder between them.
  std::string unquoted = home;
  if (home.size() >= 2 && home.front() == '"' && home.back() == '"') unquoted = home.substr(1, home.size() - 2);
  if (!done && (homeFiles & 1) != 0 && !home.empty() && !env.Next() && !unquoted.empty() &&
      unquoted.size() < capacity) {
    done = takeFirst(layouts(unquoted, conventions.homeRuntimes));
  }
  // An empty home is no home: the host ends its list there. A home that does
  // not fit a path buffer is passed over, and one given again is not tried again.
  std::vector<std::string> tried;
  for (size_t h = 0; !done && h < systemHomes.size() && !system.Next() && !systemHomes[h].empty(); ++h) {
    const std::string& systemHome = systemHomes[h];
    if (systemHome.size() >= quenlet::kMaxPath || std::count(tried.begin(), tried.end(), systemHome) != 0) continue;
    tried.push_back(systemHome);
    done = takeFirst(layouts(systemHome, conventions.homeRuntimes));
  }

  // Windows: the installers' records, listed root by root in the table's
  // order, each key's versions in the order of their upper-cased names, each
  // version's VMs in order; then newest first, equal versions as listed.
  struct Candidate {
    std::string home;
    std::vector<std::uint32_t> version;
  };
  std::vector<Candidate> candidates;
  for (int root = 0; !done && conventions.installerKeys && root < 2; ++root) {
    for (int installer = 0; installer < 3; ++installer) {
      std::map<std::string, std::vector<const Record*>> versions;  // upper-cased name -> its records
      for (const Record& record : records) {
        if (record.root == root && record.installer == installer) versions[Upper(record.version)].push_back(&record);
      }
      if (versions.empty()) continue;
      bool listed = true;
      for (const auto& [upper, below] : versions) {
        if (listing.Next()) {
          listed = false;
          break;
        }
        if (upper.size() >= 256) continue;  // a name too long for a key name: not an install
        for (int vm = 0; vm < (kInstallers[installer].msi ? 2 : 1); ++vm) {
          for (const Record* record : below) {
            if (kInstallers[installer].msi && record->vm != vm) continue;
            if (valueRead.Next()) continue;
            std::string home = recordedHome(*record);
            if (!home.empty()) candidates.push_back({home, quenlet::ParseRuntimeVersion(record->version)});
          }
        }
      }
      if (listed) listing.Next();  // the call that finds no more
    }
  }

  // POSIX: SDKMAN's current and the distribution's default, each resolved
  // and tried in turn; then every folder listed, its entries in byte order,
  // each resolved and taken once, ordered newest first.
  std::function<std::string(const std::string&)> finalPath = [&](const std::string& path) -> std::string {
    if (path == kSdkmanCurrent || path == kFuzzFolders.defaultHome) {
      bool sdkman = path == kSdkmanCurrent;
      if ((sdkman ? current : distribution) != 1 || entries.empty()) return std::string();
      return finalPath(entries[static_cast<size_t>(sdkman ? currentTarget : distributionTarget) % entries.size()].path);
    }
    for (const FolderEntry& entry : entries) {
      if (entry.path == path) return entry.target == -1 ? path : entry.target >= 0 ? entries[entry.target].path : "";
    }
    return std::string();
  };
  auto resolved = [&](const std::string& path) { return resolve.Next() ? std::string() : finalPath(path); };
  auto tryHome = [&](const std::string& home) {
    if (home.empty() || std::count(tried.begin(), tried.end(), home) != 0) return false;
    tried.push_back(home);
    return takeFirst(layouts(home, conventions.homeRuntimes));
  };
  if (!done && posix) {
    const bool home = homeSet && env.from == 0;
    if (home) done = tryHome(resolved(kSdkmanCurrent));
    if (!done) done = tryHome(resolved(kFuzzFolders.defaultHome));
    std::vector<std::string> seen = tried;
    for (int folder = 0; !done && folder < (home ? 6 : kSystemFolders); ++folder) {
      if (find.Next()) continue;  // the listing fails
      // The entries that list as folders: folders and links that lead to one.
      const std::string prefix = std::string(kFolders[folder]) + "/";
      std::vector<std::string> names;
      for (const FolderEntry& entry : entries) {
        if (entry.path.compare(0, prefix.size(), prefix) == 0 && !finalPath(entry.path).empty()) {
          names.push_back(entry.path.substr(prefix.size()));
        }
      }
      if (folder == 2 && !finalPath(kSdkmanCurrent).empty()) names.push_back("current");
      std::sort(names.begin(), names.end());
      for (const std::string& name : names) {
        std::string found = resolved(prefix + name);
        if (found.empty() || std::count(seen.begin(), seen.end(), found) != 0) continue;
        seen.push_back(found);
        const FolderEntry* entry = nullptr;
        for (const FolderEntry& each : entries) {
          if (each.path == found) entry = &each;
        }
        std::vector<std::uint32_t> version;
        if (entry->hasRelease) {
          version = quenlet::ParseReleaseVersion(entry->release);
          if (!entry->stated.empty()) Check(version == entry->stated);
        }
        candidates.push_back({found, version});
      }
    }
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [&](const Candidate& a, const Candidate& b) { return Newer(a.version, b.version, posix); });
  for (size_t i = 0; !done && i < candidates.size(); ++i) done = tryHome(candidates[i].home);

  Check(found == (expectFound ? 1 : 0));
  if (found) {
    Check(std::memchr(buffer, '\0', bufferSize) != nullptr);
    Check(expected == buffer);
  }
  return 0;
}
