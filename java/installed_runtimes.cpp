#include "java/installed_runtimes.h"

#include <algorithm>
#include <cstring>

#include "java/runtime_version.h"

namespace quenlet {
namespace {

// Each installer's key holds one subkey per installed version; the value
// names the runtime's home, in that subkey or, for the MSI-based builds,
// below it in <version>\<vm>\MSI.
struct InstallerKey {
  const char* key;
  const char* value;
  bool msi;
};

const InstallerKey kInstallerKeys[] = {
    {"SOFTWARE\\JavaSoft\\JDK", "JavaHome", false},
    {"SOFTWARE\\JavaSoft\\JRE", "JavaHome", false},
    {"SOFTWARE\\JavaSoft\\Java Development Kit", "JavaHome", false},
    {"SOFTWARE\\JavaSoft\\Java Runtime Environment", "JavaHome", false},
    {"SOFTWARE\\Eclipse Adoptium\\JDK", "Path", true},
    {"SOFTWARE\\Eclipse Adoptium\\JRE", "Path", true},
    {"SOFTWARE\\Eclipse Foundation\\JDK", "Path", true},
    {"SOFTWARE\\Eclipse Foundation\\JRE", "Path", true},
    {"SOFTWARE\\AdoptOpenJDK\\JDK", "Path", true},
    {"SOFTWARE\\AdoptOpenJDK\\JRE", "Path", true},
    {"SOFTWARE\\Temurin\\JDK", "Path", true},
    {"SOFTWARE\\Temurin\\JRE", "Path", true},
    {"SOFTWARE\\Semeru\\JDK", "Path", true},
    {"SOFTWARE\\Semeru\\JRE", "Path", true},
    {"SOFTWARE\\Microsoft\\JDK", "Path", true},
    {"SOFTWARE\\Microsoft\\JRE", "Path", true},
    {"SOFTWARE\\Azul Systems\\Zulu", "InstallationPath", false},
    {"SOFTWARE\\Azul Systems\\Zulu 32-bit", "InstallationPath", false},
    {"SOFTWARE\\BellSoft\\Liberica", "InstallationPath", false},
    {"SOFTWARE\\SapMachine\\JDK", "JavaHome", false},
};

// The VMs below an MSI-based build's version subkey.
const char* const kMsiKeys[] = {"hotspot\\MSI", "openj9\\MSI"};

struct Root {
  RegKey key;
  const char* name;
};
const Root kRoots[] = {{kLocalMachine, "HKLM"}, {kCurrentUser, "HKCU"}};

// Registry key names are at most 255 characters.
constexpr std::uint32_t kKeyNameSize = 256;

const char kSource[] = "system runtime";

// Reads the home that subKey of key names in value, with no trailing
// separator; 0 when there is none to use.
int ReadHome(HostServices& host, RegKey key, const std::string& subKey, const char* value, char separator,
             std::string* home, const std::string& origin, Trace* trace) {
  RegKey opened = 0;
  if (host.RegOpenKeyExA(key, subKey.c_str(), 0, kKeyRead, &opened) != kErrorSuccess) return 0;
  char data[kMaxPath];
  std::uint32_t type = 0;
  std::uint32_t count = kMaxPath;
  long status = host.RegQueryPathValue(opened, value, &type, reinterpret_cast<unsigned char*>(data), &count);
  host.RegCloseKey(opened);
  const char* why = nullptr;
  size_t length = 0;
  if (status == kErrorNoUnicodeTranslation) {
    if (trace) trace->Line({kSource, ": ", origin, ": outside the code page and with no short form, passed over"});
    return 0;
  }
  if (status != kErrorSuccess) {
    if (trace) trace->Line({kSource, ": ", origin, ReadFailure(status, count)});
    return 0;
  }
  if (type != kRegSz && type != kRegExpandSz) {
    why = ": not a string, passed over";
  } else {
    // The text ends at its first zero byte; one that fills the buffer
    // without one has no room for its terminator.
    const void* end = std::memchr(data, 0, count < kMaxPath ? count : kMaxPath);
    length = end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - data) : count;
    if (length >= kMaxPath) why = ": too long for 260 bytes, passed over";
    while (why == nullptr && length > 0 && data[length - 1] == separator) --length;
    if (why == nullptr && length == 0) why = ": empty, passed over";
  }
  if (why != nullptr) {
    if (trace) trace->Line({kSource, ": ", origin, why});
    return 0;
  }
  home->assign(data, length);
  return 1;
}

// Adds the homes recorded below one installer's key of one root to found.
void ListKey(HostServices& host, const Root& root, const InstallerKey& installer, char separator,
             std::vector<InstalledRuntime>* found, Trace* trace) {
  RegKey key = 0;
  if (host.RegOpenKeyExA(root.key, installer.key, 0, kKeyRead, &key) != kErrorSuccess) return;
  char name[kKeyNameSize];
  for (std::uint32_t index = 0;; ++index) {
    std::uint32_t size = kKeyNameSize;
    long status = host.RegEnumKeyExA(key, index, name, &size);
    if (status == kErrorMoreData) continue;  // no key name is that long: not an install
    if (status != kErrorSuccess) break;
    std::string version(name, size < kKeyNameSize ? size : kKeyNameSize - 1);
    std::string prefix = std::string(root.name) + "\\" + installer.key + "\\" + version;
    size_t subKeys = installer.msi ? sizeof kMsiKeys / sizeof kMsiKeys[0] : 1;
    for (size_t i = 0; i < subKeys; ++i) {
      std::string subKey = installer.msi ? version + "\\" + kMsiKeys[i] : version;
      std::string origin = (installer.msi ? prefix + "\\" + kMsiKeys[i] : prefix) + " value " + installer.value;
      InstalledRuntime runtime;
      if (!ReadHome(host, key, subKey, installer.value, separator, &runtime.home, origin, trace)) continue;
      runtime.origin = origin;
      runtime.version = ParseRuntimeVersion(version);
      // Newest first; after the runtimes of the same version listed before
      // it, so that those keep the order of the roots and of the keys.
      auto newer = [](const InstalledRuntime& a, const InstalledRuntime& b) {
        return CompareRuntimeVersions(a.version, b.version) > 0;
      };
      found->insert(std::upper_bound(found->begin(), found->end(), runtime, newer), std::move(runtime));
    }
  }
  host.RegCloseKey(key);
}

}  // namespace

std::vector<InstalledRuntime> ListInstalledRuntimes(HostServices& host, Trace* trace) {
  std::vector<InstalledRuntime> found;
  const char separator = host.Conventions().separator;
  for (const Root& root : kRoots) {
    for (const InstallerKey& installer : kInstallerKeys) ListKey(host, root, installer, separator, &found, trace);
  }
  return found;
}

}  // namespace quenlet
