#include "java/runtime_locator.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/exe_folder.h"
#include "java/installed_runtimes.h"
#include "java/library_machine.h"
#include "java/runtime_folders.h"

namespace quenlet {
namespace {

const char kJavaKey[] = "Software\\JavaSoft\\Java Runtime Environment";
const char kOldestVersion[] = "1.4";
constexpr std::uint32_t kVersionCapacity = 10;

// Names of the sources in trace lines.
const char kBesideLauncher[] = "runtime beside the launcher";
const char kRegistered[] = "registered runtime";
const char kBelowJavaHome[] = "JAVA_HOME runtime";
const char kSystem[] = "system runtime";

// Any entry of exactly that name counts, a folder included.
int EntryExists(HostServices& host, const char* path) {
  FindData data;
  SearchHandle search = host.FindFirstFileA(path, &data);
  if (search == kInvalidSearch) return 0;
  host.FindClose(search);
  return 1;
}

// Tests the candidate base + suffix and, when it exists, fits both a path
// buffer and the caller's and is not built for another machine, copies it
// there. A library for another machine would fail to load: it counts as
// missing, so the search goes on to a runtime this process can load.
int TakeCandidate(HostServices& host, const char* base, const char* suffix, char* runtimePath, std::uint32_t size,
                  const char* source, Trace* trace) {
  size_t baseLength = std::strlen(base);
  size_t suffixLength = std::strlen(suffix);
  size_t length = baseLength + suffixLength;
  if (length >= kMaxPath || length >= size) {
    if (trace) trace->Line({source, " ", InQuotes(std::string(base) + suffix), ": too long for 260 bytes"});
    return 0;
  }
  char candidate[kMaxPath];
  std::memcpy(candidate, base, baseLength);
  std::memcpy(candidate + baseLength, suffix, suffixLength + 1);
  if (!EntryExists(host, candidate)) {
    if (trace) trace->Line({source, " ", InQuotes(candidate), ": missing"});
    return 0;
  }
  const LibraryMachine& wanted = host.Conventions().library;
  LibraryHeader header = ReadLibraryHeader(host, candidate, wanted.format);
  if (IsForeignLibrary(header, wanted)) {
    if (trace) {
      trace->Line({source, " ", InQuotes(candidate), ": built for ", DescribeMachine(header.machine),
                   ", not for this process's ", DescribeMachine(wanted), ": passed over"});
    }
    return 0;
  }
  if (trace) trace->Line({source, " ", InQuotes(candidate), ": taken"});
  std::memcpy(runtimePath, candidate, length + 1);
  return 1;
}

// Tries each layout below base in order; the first that exists is taken.
int TakeFirstLayout(HostServices& host, const char* base, const RuntimeLayouts& layouts, char* runtimePath,
                    std::uint32_t size, const char* source, Trace* trace) {
  for (const char* suffix : layouts) {
    if (suffix == nullptr) break;
    if (TakeCandidate(host, base, suffix, runtimePath, size, source, trace)) return 1;
  }
  return 0;
}

int FindBesideLauncher(HostServices& host, char* runtimePath, std::uint32_t size, Trace* trace) {
  char folder[kMaxPath];
  if (!GetExeFolder(host, folder)) {
    if (trace) trace->Line({kBesideLauncher, ": no exe folder"});
    return 0;
  }
  return TakeFirstLayout(host, folder, host.Conventions().bundledRuntimes, runtimePath, size, kBesideLauncher, trace);
}

// Byte order: unsigned bytes, and a string that ends first comes first.
int CompareBytes(const char* left, const char* right) {
  const unsigned char* a = reinterpret_cast<const unsigned char*>(left);
  const unsigned char* b = reinterpret_cast<const unsigned char*>(right);
  for (; *a != 0 && *a == *b; ++a, ++b) {
  }
  return static_cast<int>(*a) - static_cast<int>(*b);
}

// Reads RuntimeLib of the version's subkey straight into runtimePath. A value
// that fills the buffer counts only when its last byte already ends it.
int ReadRuntimeLib(HostServices& host, RegKey javaKey, const char* version, char* runtimePath, std::uint32_t size,
                   Trace* trace) {
  RegKey versionKey = 0;
  long opened = host.RegOpenKeyExA(javaKey, version, 0, kKeyRead, &versionKey);
  if (opened != kErrorSuccess) {
    if (trace) {
      trace->Line({kRegistered, ": key of version ", InQuotes(version), " not opened, error ", opened});
    }
    return 0;
  }
  int found = 0;
  std::uint32_t count = size;
  long status =
      host.RegQueryValueExA(versionKey, "RuntimeLib", nullptr, reinterpret_cast<unsigned char*>(runtimePath), &count);
  if (status == kErrorSuccess && count <= size) {
    if (count < size) {
      runtimePath[count] = '\0';
      found = 1;
    } else if (count > 0 && runtimePath[count - 1] == '\0') {
      found = 1;
    }
  }
  host.RegCloseKey(versionKey);
  if (trace) {
    if (found) {
      trace->Line({kRegistered, " ", InQuotes(runtimePath), ": taken, version ", InQuotes(version)});
    } else if (status == kErrorSuccess) {
      trace->Line({kRegistered, ": value RuntimeLib of ", count,
                   " bytes does not fit 260 bytes with its terminator"});
    } else {
      trace->Line({kRegistered, ": value RuntimeLib", ReadFailure(status, count)});
    }
  }
  return found;
}

int FindRegistered(HostServices& host, char* runtimePath, std::uint32_t size, Trace* trace) {
  RegKey javaKey = 0;
  long opened = host.RegOpenKeyExA(kLocalMachine, kJavaKey, 0, kKeyRead, &javaKey);
  if (opened != kErrorSuccess) {
    if (trace) {
      trace->Line({kRegistered, ": key ", InQuotes(kJavaKey), " not opened, error ", opened});
    }
    return 0;
  }
  int found = 0;
  char version[kVersionCapacity + 1];
  std::uint32_t count = kVersionCapacity;
  long status =
      host.RegQueryValueExA(javaKey, "CurrentVersion", nullptr, reinterpret_cast<unsigned char*>(version), &count);
  if (status == kErrorSuccess && count <= kVersionCapacity) {
    version[count] = '\0';
    if (CompareBytes(version, kOldestVersion) >= 0) {
      found = ReadRuntimeLib(host, javaKey, version, runtimePath, size, trace);
    } else if (trace) {
      trace->Line({kRegistered, ": version ", InQuotes(version), " ordered before ", InQuotes(kOldestVersion)});
    }
  } else if (trace) {
    trace->Line({kRegistered, ": value CurrentVersion", ReadFailure(status, count)});
  }
  host.RegCloseKey(javaKey);
  return found;
}

// A JAVA_HOME set with its double quotes (JAVA_HOME="C:\Program Files\...")
// names the folder between them: the quotes are dropped when they are the
// value's first and last bytes, and the length rule applies to what is left.
// Any other quote stays and names no file.
int FindBelowJavaHome(HostServices& host, char* runtimePath, std::uint32_t size, Trace* trace) {
  const std::uint32_t limit = std::min(size, kMaxPath);
  char value[kMaxPath + 2];  // room for the two quotes
  std::uint32_t length = host.GetEnvironmentVariableA("JAVA_HOME", value, limit + 2);
  if (length == 0) {
    if (trace) trace->Line({kBelowJavaHome, ": JAVA_HOME unset or empty"});
    return 0;
  }
  const char* home = value;
  if (length < limit + 2 && length >= 2 && value[0] == '"' && value[length - 1] == '"') {
    value[length - 1] = '\0';
    home = value + 1;
    length -= 2;
    if (trace) trace->Line({kBelowJavaHome, ": JAVA_HOME in double quotes, taken without them"});
    if (length == 0) {
      if (trace) trace->Line({kBelowJavaHome, ": JAVA_HOME empty between its quotes"});
      return 0;
    }
  } else if (length >= limit + 2) {
    length -= 1;  // the size needed, terminator included
  }
  if (length >= limit) {
    if (trace) trace->Line({kBelowJavaHome, ": JAVA_HOME of ", length, " bytes too long for 260 bytes"});
    return 0;
  }
  return TakeFirstLayout(host, home, host.Conventions().homeRuntimes, runtimePath, size, kBelowJavaHome, trace);
}

// Tries the layouts below one of the system's homes, unless an earlier home
// was the same.
int TakeSystemHome(HostServices& host, const std::string& home, const std::string& origin,
                   std::vector<std::string>* tried, char* runtimePath, std::uint32_t size, Trace* trace) {
  bool again = std::find(tried->begin(), tried->end(), home) != tried->end();
  if (trace) trace->Line({kSystem, ": home ", InQuotes(home), " from ", origin, again ? ": tried already" : ""});
  if (again) return 0;
  tried->push_back(home);
  return TakeFirstLayout(host, home.c_str(), host.Conventions().homeRuntimes, runtimePath, size, kSystem, trace);
}

// The system's runtimes: first the homes of the `java` commands on PATH;
// then, where the build has them, SDKMAN's current, the distribution's
// default and the homes in the runtime folders, newest first; then, where
// the build reads them, the homes the installers recorded, newest first.
// A home that does not fit a path buffer, or below which no layout exists
// (the home of a `java` that is a wrapper script), is passed over.
int FindSystemRuntime(HostServices& host, char* runtimePath, std::uint32_t size, Trace* trace) {
  std::vector<std::string> tried;
  char home[kMaxPath];
  std::string origin;
  for (std::uint32_t index = 0;; ++index) {
    std::uint32_t length = host.GetSystemJavaHome(index, home, kMaxPath, &origin);
    if (length == 0) break;
    if (length >= kMaxPath) {
      if (trace) trace->Line({kSystem, ": a home of ", length - 1, " bytes too long for 260 bytes"});
      continue;
    }
    std::string from = origin.empty() ? std::string("the system's default") : "PATH entry " + Quote(origin);
    if (TakeSystemHome(host, std::string(home, length), from, &tried, runtimePath, size, trace)) return 1;
  }
  if (const RuntimeFolders* folders = host.Conventions().runtimeFolders) {
    for (const RuntimeHome& named : ListDefaultRuntimeHomes(host, *folders)) {
      std::string resolved;
      if (ResolveRuntimeHome(host, named.home, named.origin, &resolved, trace) &&
          TakeSystemHome(host, resolved, named.origin, &tried, runtimePath, size, trace)) {
        return 1;
      }
    }
    for (const RuntimeHome& found : ListFolderRuntimeHomes(host, *folders, tried, trace)) {
      if (TakeSystemHome(host, found.home, found.origin, &tried, runtimePath, size, trace)) return 1;
    }
  }
  if (host.Conventions().installerKeys) {
    for (const InstalledRuntime& runtime : ListInstalledRuntimes(host, trace)) {
      if (TakeSystemHome(host, runtime.home, runtime.origin, &tried, runtimePath, size, trace)) return 1;
    }
  }
  if (trace && tried.empty()) trace->Line({kSystem, ": none"});
  return 0;
}

}  // namespace

int FindJavaRuntime(HostServices& host, char* runtimePath, std::uint32_t size, Trace* trace) {
  return FindBesideLauncher(host, runtimePath, size, trace) || FindRegistered(host, runtimePath, size, trace) ||
         FindBelowJavaHome(host, runtimePath, size, trace) || FindSystemRuntime(host, runtimePath, size, trace);
}

}  // namespace quenlet
