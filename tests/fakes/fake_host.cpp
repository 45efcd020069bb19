/*
 * Answers the HostServices calls from in-memory tables that the scene setters fill: registry keys
 * and values, file entries with per-folder child lists, links, environment, modules and procs.
 * Most overrides build their call line first, then check the handle and the failure plan in Fails,
 * answer from the tables and append the line to calls_, so the log shows each call with its
 * result. Key and search handles are numbered from 0x100 and stay in open_keys_ or open_searches_
 * until closed. A search copies its matches when it starts, so FindNextFileA walks that copy.
 */
#include "tests/fakes/fake_host.h"

#include <cstdio>

#include "host/vm_output.h"

#include <algorithm>
#include <cstring>

namespace quenlet {
namespace {

// Only ASCII a-z change; bytes above 0x7F stay as they are, so keys, values and paths match
// without case only in their ASCII letters.
std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// 24 chars hold "0x", up to 16 hex digits and the terminator; 131097 becomes "0x20019".
std::string Hex(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

// Backtracking match with ASCII case folded: '*' first tries matching nothing, then eats one name
// char and retries; '?' takes any one char but not the end. "*.JAR" against "plain.jar": the star
// takes "plain", then ".jar" folds equal.
bool Matches(const char* pattern, const char* name) {
  if (*pattern == '\0') return *name == '\0';
  if (*pattern == '*') return Matches(pattern + 1, name) || (*name != '\0' && Matches(pattern, name + 1));
  if (*name == '\0') return false;
  auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
  return (*pattern == '?' || fold(*pattern) == fold(*name)) && Matches(pattern + 1, name + 1);
}

// The result rule of the hosts' text queries: the characters stored without
// the terminator, or the size needed (terminator included) when it does not
// fit, with the buffer left alone.
std::uint32_t StoreText(const std::string& text, char* buffer, std::uint32_t size) {
  // Text "abc" with size 3 returns 4 and leaves the buffer alone; with size 4 it copies 4 bytes,
  // terminator included, and returns 3.
  auto length = static_cast<std::uint32_t>(text.size());
  if (length >= size) return length + 1;
  std::memcpy(buffer, text.c_str(), length + 1);
  return length;
}

}  // namespace

// Quote and backslash characters are not escaped; 0x7F and control bytes become \xNN like bytes
// above 0x7F.
std::string Quoted(const char* text) {
  if (text == nullptr) return "null";
  std::string out = "\"";
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    if (*p >= 0x20 && *p < 0x7F) {
      out += static_cast<char>(*p);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", *p);
      out += hex;
    }
  }
  return out + "\"";
}

// "RegCloseKey(HKLM)" gives "RegCloseKey"; a line without '(' is kept whole, since find gives
// npos.
std::vector<std::string> FakeHost::CallNames() const {
  std::vector<std::string> names;
  for (const std::string& call : calls_) names.push_back(call.substr(0, call.find('(')));
  return names;
}

// The count grows on every call that reaches here, failing or not, so FailCall(op, 3) fails the
// third and later ones. Overrides that stop earlier, such as on an unknown handle, do not count.
bool FakeHost::Fails(const std::string& operation) {
  int count = ++call_counts_[operation];
  auto it = failing_.find(operation);
  return it != failing_.end() && count >= it->second;
}

// "C:\\a\\b" gives "C:\\a"; a path without a separator gives "".
std::string FakeHost::Parent(const std::string& path) const {
  size_t at = path.rfind(conventions_->separator);
  return at == std::string::npos ? std::string() : path.substr(0, at);
}

// Each prefix ending before a backslash is added too: "Software\\A\\B" adds "SOFTWARE",
// "SOFTWARE\\A" and the whole path. emplace keeps the spelling first added, and the map's order of
// upper-cased paths is the order RegEnumKeyExA lists.
void FakeHost::AddKey(const std::string& path) {
  std::string upper = Upper(path);
  for (size_t at = upper.find('\\'); at != std::string::npos; at = upper.find('\\', at + 1)) {
    keys_.emplace(upper.substr(0, at), path.substr(0, at));
  }
  keys_.emplace(upper, path);
}

// A second call with the same key and name, in any case, replaces the bytes and type.
void FakeHost::SetValue(const std::string& keyPath, const std::string& name, const std::string& bytes,
                        std::uint32_t type) {
  AddKey(keyPath);
  values_[Upper(keyPath)][Upper(name)] = bytes;
  value_types_[Upper(keyPath)][Upper(name)] = type;
}

void FakeHost::SetValueOutsideCodePage(const std::string& keyPath, const std::string& name,
                                       const std::string& bestFit) {
  // The terminator is stored with the text so a plain read hands out a terminated string.
  SetValue(keyPath, name, bestFit + '\0', kRegSz);
  no_ansi_name_.insert({Upper(keyPath), Upper(name)});
}

void FakeHost::SetValueDword(const std::string& keyPath, const std::string& name, std::uint32_t value) {
  std::string bytes(4, '\0');
  // Little-endian, as REG_DWORD is: 0x01020304 is stored as 04 03 02 01.
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  SetValue(keyPath, name, bytes, 4);  // REG_DWORD
}

// Parents are added first through the recursion, so a folder always precedes its children in
// entries_. at > 0 stops a path with a leading separator from recursing to an empty parent.
// Top-level entries are children of "". A path already there keeps its folder flag.
void FakeHost::AddFile(const std::string& path, bool folder) {
  std::string upper = Upper(path);
  if (entry_index_.count(upper) != 0) return;  // and so are its parents
  size_t at = path.rfind(conventions_->separator);
  if (at != std::string::npos && at > 0) AddFile(path.substr(0, at), true);
  entry_index_[upper] = entries_.size();
  children_[upper.substr(0, at == std::string::npos ? 0 : at)].push_back(entries_.size());
  entries_.push_back({path, folder});
}

// The folder flag comes from the target as it is now; adding the target later does not change it.
void FakeHost::AddLink(const std::string& path, const std::string& target) {
  const Entry* to = Find(target);
  AddFile(path, to != nullptr && to->folder);
  links_[Upper(path)] = target;
}

// Unlike AddFile, no parents and no check for an existing entry; CreateDirectoryA makes those
// checks first.
void FakeHost::AddEntry(const std::string& path, bool folder) {
  entry_index_[Upper(path)] = entries_.size();
  children_[Upper(Parent(path))].push_back(entries_.size());
  entries_.push_back({path, folder});
}

const FakeHost::Entry* FakeHost::Find(const std::string& path) const {
  auto it = entry_index_.find(Upper(path));
  return it != entry_index_.end() ? &entries_[it->second] : nullptr;
}

bool FakeHost::Exists(const std::string& path) const { return Find(path) != nullptr; }

// Handles count from 0x100: 0x100 is key1, 0x101 key2.
std::string FakeHost::KeyName(RegKey key) const {
  if (key == kLocalMachine) return "HKLM";
  if (key == kCurrentUser) return "HKCU";
  return "key" + std::to_string(key - 0x100 + 1);
}

// A line FindFirstFileA("C:\\jdk<layout>") gives "C:\\jdk". The suffix includes the closing quote
// and parenthesis, so the layout must end the pattern; the homes come back as Quoted wrote them.
std::vector<std::string> FakeHost::HomesTried(const std::string& firstLayout) const {
  const std::string prefix = "FindFirstFileA(\"";
  const std::string suffix = firstLayout + "\")";
  std::vector<std::string> homes;
  for (const std::string& call : calls_) {
    size_t at = call.find(suffix);
    if (call.rfind(prefix, 0) == 0 && at != std::string::npos) homes.push_back(call.substr(prefix.size(), at - prefix.size()));
  }
  return homes;
}

std::uint32_t FakeHost::GetModuleFileNameA(char* buffer, std::uint32_t size) {
  Record("GetModuleFileNameA(null, " + std::to_string(size) + ")");
  // size 0 returns 0 without writing.
  if (Fails("GetModuleFileNameA") || size == 0) return 0;
  std::uint32_t length = static_cast<std::uint32_t>(module_file_name_.size());
  // Truncation as Windows does it: a 10-char name with size 8 gives 7 chars and a terminator,
  // returning 8.
  if (length >= size) {
    std::memcpy(buffer, module_file_name_.data(), size - 1);
    buffer[size - 1] = '\0';
    return size;
  }
  std::memcpy(buffer, module_file_name_.c_str(), length + 1);
  return length;
}

long FakeHost::RegOpenKeyExA(RegKey key, const char* subKey, std::uint32_t options, std::uint32_t access,
                             RegKey* result) {
  std::string line = "RegOpenKeyExA(" + KeyName(key) + ", " + Quoted(subKey) + ", " + std::to_string(options) +
                     ", " + Hex(access) + ")";
  long status = kErrorSuccess;
  std::string path;
  // HKLM paths are stored upper-cased without a prefix, HKCU paths under "HKCU\\", and subkeys of
  // an open key are appended to its stored path.
  if (key == kLocalMachine) {
    path = Upper(subKey);
  } else if (key == kCurrentUser) {
    path = "HKCU\\" + Upper(subKey);
  } else if (open_keys_.count(key) != 0) {
    path = open_keys_[key] + "\\" + Upper(subKey);
  } else {
    status = 6;  // ERROR_INVALID_HANDLE
  }
  // Checks run in order: bad handle 6, planned failure 5, then missing key.
  if (status == kErrorSuccess && Fails("RegOpenKeyExA")) status = 5;  // ERROR_ACCESS_DENIED
  // An HKLM subkey spelled "HKCU" would land on the prefix under which the HKCU keys are stored;
  // this keeps it from opening.
  if (status == kErrorSuccess && (keys_.count(path) == 0 || path == "HKCU")) status = kErrorFileNotFound;
  if (status == kErrorSuccess) {
    RegKey handle = next_key_++;
    open_keys_[handle] = path;
    *result = handle;
    line += " = 0 -> " + KeyName(handle);
  } else {
    line += " = " + std::to_string(status);
  }
  Record(std::move(line));
  return status;
}

long FakeHost::RegQueryValueExA(RegKey key, const char* valueName, std::uint32_t* type, unsigned char* data,
                                std::uint32_t* size) {
  return QueryValue("RegQueryValueExA", key, valueName, type, data, size);
}

long FakeHost::RegQueryPathValue(RegKey key, const char* valueName, std::uint32_t* type, unsigned char* data,
                                 std::uint32_t* size) {
  return QueryValue("RegQueryPathValue", key, valueName, type, data, size);
}

// Both reads share this; the operation name is both the log name and the failure key, so
// FailCall("RegQueryPathValue") leaves RegQueryValueExA alone. size must be non-null for a
// success.
long FakeHost::QueryValue(const char* operation, RegKey key, const char* valueName, std::uint32_t* type,
                          unsigned char* data, std::uint32_t* size) {
  std::string line = std::string(operation) + "(" + KeyName(key) + ", " + Quoted(valueName) + ", " +
                     (type != nullptr ? "type" : "null") + ", " + (size != nullptr ? std::to_string(*size) : "null") +
                     ")";
  long status = kErrorSuccess;
  auto key_it = open_keys_.find(key);
  const std::string* bytes = nullptr;
  if (key_it == open_keys_.end()) {
    status = 6;
  } else if (Fails(operation)) {
    status = 5;
  } else {
    auto values = values_.find(key_it->second);
    if (values != values_.end()) {
      auto value = values->second.find(Upper(valueName));
      if (value != values->second.end()) bytes = &value->second;
    }
    if (bytes == nullptr) status = kErrorFileNotFound;
  }
  // The path read of a text with no ANSI name fails; the plain read gets
  // the best-fit bytes the scene gave.
  if (status == kErrorSuccess && std::string(operation) == "RegQueryPathValue" &&
      no_ansi_name_.count({key_it->second, Upper(valueName)}) != 0) {
    status = kErrorNoUnicodeTranslation;
  }
  // With data null the call only reports the length in *size. A value of 12 bytes with *size 11
  // gives kErrorMoreData, *size 12 and data untouched.
  if (status == kErrorSuccess) {
    if (type != nullptr) *type = value_types_[key_it->second][Upper(valueName)];
    std::uint32_t length = static_cast<std::uint32_t>(bytes->size());
    if (data != nullptr && length > *size) {
      status = kErrorMoreData;
    } else if (data != nullptr) {
      std::memcpy(data, bytes->data(), length);
    }
    *size = length;
  }
  Record(line + " = " + std::to_string(status));
  return status;
}

long FakeHost::RegCloseKey(RegKey key) {
  Record("RegCloseKey(" + KeyName(key) + ")");
  // A handle not open, or closed twice, counts as a bad close and returns ERROR_INVALID_HANDLE.
  if (open_keys_.erase(key) == 0) {
    ++bad_closes_;
    return 6;
  }
  return kErrorSuccess;
}

// Walks keys_ in upper-cased order and counts only direct children of the open key, those with no
// further backslash. size must be non-null.
long FakeHost::RegEnumKeyExA(RegKey key, std::uint32_t index, char* name, std::uint32_t* size) {
  std::string line = "RegEnumKeyExA(" + KeyName(key) + ", " + std::to_string(index) + ", " + std::to_string(*size) + ")";
  auto open = open_keys_.find(key);
  long status = kErrorNoMoreItems;
  if (open == open_keys_.end()) {
    status = 6;
  } else if (Fails("RegEnumKeyExA")) {
    status = 5;
  } else {
    std::string prefix = open->second + "\\";
    std::uint32_t seen = 0;
    for (const auto& [upper, original] : keys_) {
      if (upper.compare(0, prefix.size(), prefix) != 0 || upper.find('\\', prefix.size()) != std::string::npos) continue;
      if (seen++ != index) continue;
      std::string child = original.substr(prefix.size());
      // A child "jdk" needs *size of at least 4; on success *size becomes 3, without the
      // terminator, and on kErrorMoreData it stays as it was.
      if (child.size() >= *size) {
        status = kErrorMoreData;
      } else {
        std::memcpy(name, child.c_str(), child.size() + 1);
        *size = static_cast<std::uint32_t>(child.size());
        status = kErrorSuccess;
        line += " = 0 " + Quoted(child.c_str());
      }
      break;
    }
  }
  if (status != kErrorSuccess) line += " = " + std::to_string(status);
  Record(std::move(line));
  return status;
}

SearchHandle FakeHost::FindFirstFileA(const char* pattern, FindData* data) {
  std::string line = "FindFirstFileA(" + Quoted(pattern) + ")";
  // The pattern is split at its last separator into a folder and a last element. Without a
  // separator, top-level entries match on their whole path.
  std::string text = pattern;
  size_t at = text.rfind(conventions_->separator);
  std::string folder = at == std::string::npos ? std::string() : text.substr(0, at);
  std::string last = at == std::string::npos ? text : text.substr(at + 1);
  Search search;
  auto children = children_.find(Upper(folder));
  // Fails is counted even when the folder has no entries.
  if (!Fails("FindFirstFileA") && children != children_.end()) {
    for (size_t index : children->second) {
      const Entry& entry = entries_[index];
      std::string name = at == std::string::npos ? entry.path : entry.path.substr(folder.size() + 1);
      // Names of kMaxPath chars or more are left out, as they could not fit cFileName with its
      // terminator.
      if (Matches(last.c_str(), name.c_str()) && name.size() < kMaxPath) {
        search.names.push_back(name);
        search.folders.push_back(entry.folder);
      }
    }
  }
  // No match gives the invalid handle and nothing open to close.
  if (search.names.empty()) {
    Record(line + " = invalid");
    return kInvalidSearch;
  }
  SearchHandle handle = next_search_++;
  Record(line + " = search" + std::to_string(handle - 0x100 + 1));
  // 0x80 is FILE_ATTRIBUTE_NORMAL.
  data->dwFileAttributes = search.folders[0] ? kAttributeDirectory : 0x80;
  std::memcpy(data->cFileName, search.names[0].c_str(), search.names[0].size() + 1);
  search.next = 1;
  open_searches_[handle] = search;
  return handle;
}

int FakeHost::FindNextFileA(SearchHandle handle, FindData* data) {
  std::string line = "FindNextFileA(search" + std::to_string(handle - 0x100 + 1) + ")";
  auto it = open_searches_.find(handle);
  // Past the last name the handle stays open until FindClose, so OpenSearches still counts it.
  if (it == open_searches_.end() || Fails("FindNextFileA") || it->second.next >= it->second.names.size()) {
    Record(line + " = 0");
    return 0;
  }
  Search& search = it->second;
  data->dwFileAttributes = search.folders[search.next] ? kAttributeDirectory : 0x80;
  std::memcpy(data->cFileName, search.names[search.next].c_str(), search.names[search.next].size() + 1);
  ++search.next;
  Record(line + " = 1");
  return 1;
}

int FakeHost::FindClose(SearchHandle handle) {
  Record("FindClose(search" + std::to_string(handle - 0x100 + 1) + ")");
  // Closing an unknown or already closed search counts as a bad close.
  if (open_searches_.erase(handle) == 0) {
    ++bad_closes_;
    return 0;
  }
  return 1;
}

std::uint32_t FakeHost::GetEnvironmentVariableA(const char* name, char* buffer, std::uint32_t size) {
  std::string line = "GetEnvironmentVariableA(" + Quoted(name) + ", " + std::to_string(size) + ")";
  std::uint32_t result = 0;
  auto it = env_.find(name);
  // An empty value reads as unset, 0, without counting a failure.
  if (it != env_.end() && !it->second.empty() && !Fails("GetEnvironmentVariableA")) {
    result = StoreText(it->second, buffer, size);
  }
  Record(line + " = " + std::to_string(result));
  return result;
}

std::uint32_t FakeHost::ReadFileBytes(const char* path, std::uint32_t offset, unsigned char* buffer,
                                      std::uint32_t size) {
  std::string line = "ReadFileBytes(" + Quoted(path) + ", " + std::to_string(offset) + ", " + std::to_string(size) + ")";
  // Needs both an entry that is not a folder and bytes in appended_, which is keyed by the exact
  // path, not upper-cased like entries.
  std::uint32_t got = 0;
  const Entry* entry = Find(path);
  bool file = entry != nullptr && !entry->folder;
  auto contents = appended_.find(path);
  if (file && !Fails("ReadFileBytes") && contents != appended_.end() && offset < contents->second.size()) {
    // 10 bytes, offset 6, size 8: 4 bytes are read.
    got = static_cast<std::uint32_t>(std::min<size_t>(size, contents->second.size() - offset));
    std::memcpy(buffer, contents->second.data() + offset, got);
  }
  Record(line + " = " + std::to_string(got));
  return got;
}

int FakeHost::CreateDirectoryA(const char* path) {
  Record("CreateDirectoryA(" + Quoted(path) + ")");
  // An existing path, in any case, or a missing parent fails; a path without a separator has an
  // empty parent and passes that check.
  if (Fails("CreateDirectoryA") || Exists(path)) return 0;
  std::string parent = Parent(path);
  if (!parent.empty() && !Exists(parent)) return 0;
  AddEntry(path, true);
  created_.push_back(path);
  return 1;
}

int FakeHost::SetDllDirectoryA(const char* path) {
  Record("SetDllDirectoryA(" + Quoted(path) + ")");
  if (Fails("SetDllDirectoryA")) return 0;
  // A null path is logged as "".
  dll_directories_.push_back(path != nullptr ? path : "");
  return 1;
}

Module FakeHost::LoadLibraryA(const char* path) {
  auto it = modules_.find(path);
  // Fails is counted only for a known module, since || stops at the failed lookup.
  Module module = (it == modules_.end() || Fails("LoadLibraryA")) ? nullptr : it->second;
  Record("LoadLibraryA(" + Quoted(path) + ")" + (module != nullptr ? " = module" : " = null"));
  return module;
}

ProcAddress FakeHost::GetProcAddress(Module module, const char* name) {
  auto it = procs_.find({module, name});
  ProcAddress address = (it == procs_.end() || Fails("GetProcAddress")) ? nullptr : it->second;
  Record("GetProcAddress(module, " + Quoted(name) + ")" + (address != nullptr ? " = proc" : " = null"));
  return address;
}

namespace {

int FakeFormat(char* buffer, std::size_t size, const char* format, std::va_list args) {
  return std::vsnprintf(buffer, size, format, args);
}

int FakeWrite(std::FILE* stream, const char* bytes, std::size_t size) {
  // Only stdout and stderr are taken; other streams return 0 and leave no event.
  if (stream != stdout && stream != stderr) return 0;
  FakeVmOutputEvents().push_back("write " + std::string(bytes, size));
  return 1;
}

int FakePrint(std::FILE*, const char* format, std::va_list args) {
  char text[16384];
  // Text beyond 16383 bytes is cut from the event, but the full length vsnprintf reports is
  // returned.
  int length = std::vsnprintf(text, sizeof text, format, args);
  FakeVmOutputEvents().push_back("print " + std::string(text));
  return length;
}

void FakeEnd(int status) { FakeVmOutputEvents().push_back("end " + std::to_string(status)); }

constexpr VmOutput kFakeVmOutput = {FakeFormat, FakeWrite, FakePrint, FakeEnd};

}  // namespace

std::vector<std::string>& FakeVmOutputEvents() {
  // Shared by every FakeHost and nothing here clears it, so events stay until a test clears the
  // vector.
  static std::vector<std::string> events;
  return events;
}

const VmOutput& FakeHost::PrepareVmOutput(Module) { return kFakeVmOutput; }

int FakeHost::MessageBoxA(const char* text, const char* caption, std::uint32_t type) {
  Record("MessageBoxA(null, " + Quoted(text) + ", " + Quoted(caption) + ", " + Hex(type) + ")");
  dialogs_.push_back({text, caption, type});
  // Always 1, IDOK on Windows, so the code under test sees the dialog acknowledged.
  return 1;
}

// Each byte is the code point of the same number (ISO 8859-1), so tests can
// predict the text of any argument.
int FakeHost::MultiByteToWideChar(const char* bytes, int length, char16_t* wide, int wideSize) {
  Record("MultiByteToWideChar(" + std::to_string(length) + ", " + std::to_string(wideSize) + ")");
  // A length of 0 or less fails, so -1 for a terminated string is not taken. wideSize 0 asks for
  // the size; a smaller buffer, such as length 5 with wideSize 3, returns 0.
  if (length <= 0 || Fails("MultiByteToWideChar")) return 0;
  if (wideSize == 0) return length;
  if (wideSize < length) return 0;
  for (int i = 0; i < length; ++i) wide[i] = static_cast<unsigned char>(bytes[i]);
  return length;
}

std::uint32_t FakeHost::GetSystemJavaHome(std::uint32_t index, char* buffer, std::uint32_t size,
                                          std::string* origin) {
  std::string line = "GetSystemJavaHome(" + std::to_string(index) + ", " + std::to_string(size) + ")";
  std::uint32_t result = 0;
  // An index past the list returns 0 without counting a failure; origin is set even when the home
  // does not fit.
  if (index < system_homes_.size() && !Fails("GetSystemJavaHome")) {
    *origin = system_homes_[index].second;
    result = StoreText(system_homes_[index].first, buffer, size);
  }
  Record(line + " = " + std::to_string(result));
  return result;
}

// Follows the first link on the way, element by element from the left, and
// starts again from its target; 40 links in a row count as a loop.
std::uint32_t FakeHost::GetFinalPathNameA(const char* path, char* buffer, std::uint32_t size) {
  std::string line = "GetFinalPathNameA(" + Quoted(path) + ", " + std::to_string(size) + ")";
  std::string current = path;
  bool resolved = !Fails("GetFinalPathNameA");
  for (int hops = 0; resolved;) {
    bool followed = false;
    // Prefixes start at the first separator after position 0, so "C:\\a\\b" tries "C:", "C:\\a",
    // then the whole path. With link C:\\j to D:\\jdk, "C:\\j\\bin" becomes "D:\\jdk\\bin" and the
    // scan starts again.
    for (size_t end = current.find(conventions_->separator, 1);; end = current.find(conventions_->separator, end + 1)) {
      std::string prefix = current.substr(0, end);
      auto link = links_.find(Upper(prefix));
      if (link != links_.end()) {
        current = link->second + (end == std::string::npos ? std::string() : current.substr(end));
        followed = true;
        break;
      }
      if (end == std::string::npos) break;
    }
    if (!followed) break;
    // The 41st hop marks the path unresolved, and the call returns 0.
    if (++hops > 40) resolved = false;
  }
  std::uint32_t result = 0;
  // A path that resolves to no entry returns 0, as for a missing file.
  if (resolved && Exists(current)) result = StoreText(current, buffer, size);
  Record(line + " = " + std::to_string(result));
  return result;
}

const char* FakeHost::GetCommandLineUtf8() {
  Record("GetCommandLineUtf8()");
  // The same pointer every call, valid until SetCommandLine changes the text.
  return command_line_.c_str();
}

// Not recorded among the calls.
int FakeHost::IsDBCSLeadByte(unsigned char byte) { return lead_bytes_.count(byte) != 0 ? 1 : 0; }

std::string FakeHost::LoadLibraryError() {
  Record("LoadLibraryError() = " + Quoted(load_error_.c_str()));
  return load_error_;
}

std::uint32_t FakeHost::GetTickCount() {
  // The clock answers, then advances; step 0 keeps it still, and the sum wraps as uint32.
  std::uint32_t now = ticks_;
  ticks_ += tick_step_;
  Record("GetTickCount() = " + std::to_string(now));
  return now;
}

int FakeHost::AppendToFile(const char* path, const char* bytes, std::uint32_t size) {
  Record("AppendToFile(" + Quoted(path) + ", " + std::to_string(size) + ")");
  // A path without a separator has an empty parent, which no entry names, so it fails. Appending
  // adds no entry, so ReadFileBytes needs the file given through AddFile too.
  if (Fails("AppendToFile") || !Exists(Parent(path))) return 0;
  appended_[path].append(bytes, size);
  return 1;
}

std::string FakeHost::Appended(const std::string& path) const {
  auto it = appended_.find(path);
  return it != appended_.end() ? it->second : std::string();
}

}  // namespace quenlet
