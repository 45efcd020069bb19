// An in-memory host for unit tests: registry, files, environment and modules
// held in maps. Every call is recorded, in order, as one line of text, each
// key and search handle is tracked until it is closed, and any operation can
// be told to fail.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/host_services.h"

namespace quenlet {

// The output that FakeHost hands the VM's hooks: each call as a line,
// "write <text>" for a standard stream (the FILE of stdout or stderr),
// "print <text>" for any other, "end <status>"; end returns.
std::vector<std::string>& FakeVmOutputEvents();

class FakeHost : public HostServices {
 public:
  explicit FakeHost(const PathConventions& conventions = kWin32Conventions) : conventions_(&conventions) {}

  // --- Setting the scene ---
  void SetModuleFileName(const std::string& path) { module_file_name_ = path; }
  // Key paths below HKEY_LOCAL_MACHINE, or below HKEY_CURRENT_USER when they
  // start with "HKCU\\". Subkeys are listed in the order of their upper-cased names.
  void AddKey(const std::string& path);  // and its parents
  // type: the registry type the value reports (REG_BINARY unless given).
  void SetValue(const std::string& keyPath, const std::string& name, const std::string& bytes,
                std::uint32_t type = 3);
  // A text value whose letters the ANSI code page cannot hold and that names
  // nothing with a short form: RegQueryValueExA reads the bestFit letters
  // the A call would give, RegQueryPathValue fails with kErrorNoUnicodeTranslation.
  void SetValueOutsideCodePage(const std::string& keyPath, const std::string& name, const std::string& bestFit);
  void SetValueDword(const std::string& keyPath, const std::string& name, std::uint32_t value);
  // A file (or, with folder, a folder) and its parent folders. Entries are
  // listed by a search in the order they were added.
  void AddFile(const std::string& path, bool folder = false);
  // A symbolic link at path to target, a full path; GetFinalPathNameA follows
  // it. It lists as a folder when target is one at the time it is added.
  void AddLink(const std::string& path, const std::string& target);
  void SetEnv(const std::string& name, const std::string& value) { env_[name] = value; }
  // The next home GetSystemJavaHome hands out, with the PATH entry it came from.
  void AddSystemJavaHome(const std::string& home, const std::string& origin = "") {
    system_homes_.push_back({home, origin});
  }
  void AddModule(const std::string& path, Module module) { modules_[path] = module; }
  void AddProc(Module module, const std::string& name, ProcAddress address) { procs_[{module, name}] = address; }
  void SetCommandLine(const std::string& line) { command_line_ = line; }
  void SetLeadBytes(const std::set<unsigned char>& bytes) { lead_bytes_ = bytes; }
  // GetTickCount answers start, then start + step, start + 2 * step, ...
  void SetClock(std::uint32_t start, std::uint32_t step) {
    ticks_ = start;
    tick_step_ = step;
  }
  void SetLoadLibraryError(const std::string& text) { load_error_ = text; }
  // The calls of that operation from the nth on (1-based) fail.
  void FailCall(const std::string& operation, int fromCall = 1) { failing_[operation] = fromCall; }

  // --- Looking at what happened ---
  // One line a call, e.g. RegOpenKeyExA(HKLM, "Software\Korvane", 0, 0x20019) = 0
  const std::vector<std::string>& Calls() const { return calls_; }
  // The folders whose runtime layouts were searched, in order: those of the
  // FindFirstFileA calls for a path ending in firstLayout (the table's first
  // layout, with its leading separator).
  std::vector<std::string> HomesTried(const std::string& firstLayout) const;
  std::vector<std::string>& MutableCalls() { return calls_; }  // for fakes that share the log
  std::vector<std::string> CallNames() const;
  int OpenKeys() const { return static_cast<int>(open_keys_.size()); }
  int OpenSearches() const { return static_cast<int>(open_searches_.size()); }
  int BadCloses() const { return bad_closes_; }  // closes of handles not open
  struct Dialog {
    std::string text, caption;
    std::uint32_t type;
  };
  const std::vector<Dialog>& Dialogs() const { return dialogs_; }
  bool Exists(const std::string& path) const;
  const std::vector<std::string>& CreatedDirectories() const { return created_; }
  const std::vector<std::string>& DllDirectories() const { return dll_directories_; }
  // A file's bytes: what SetContents put there and AppendToFile added;
  // ReadFileBytes reads them.
  // AppendToFile fails unless the file's folder exists.
  std::string Appended(const std::string& path) const;
  void SetContents(const std::string& path, const std::string& bytes) { appended_[path] = bytes; }

  // --- HostServices ---
  const PathConventions& Conventions() const override { return *conventions_; }
  std::uint32_t GetModuleFileNameA(char* buffer, std::uint32_t size) override;
  long RegOpenKeyExA(RegKey key, const char* subKey, std::uint32_t options, std::uint32_t access,
                     RegKey* result) override;
  long RegQueryValueExA(RegKey key, const char* valueName, std::uint32_t* type, unsigned char* data,
                        std::uint32_t* size) override;
  long RegQueryPathValue(RegKey key, const char* valueName, std::uint32_t* type, unsigned char* data,
                         std::uint32_t* size) override;
  long RegCloseKey(RegKey key) override;
  long RegEnumKeyExA(RegKey key, std::uint32_t index, char* name, std::uint32_t* size) override;
  SearchHandle FindFirstFileA(const char* pattern, FindData* data) override;
  int FindNextFileA(SearchHandle search, FindData* data) override;
  int FindClose(SearchHandle search) override;
  std::uint32_t GetEnvironmentVariableA(const char* name, char* buffer, std::uint32_t size) override;
  std::uint32_t ReadFileBytes(const char* path, std::uint32_t offset, unsigned char* buffer,
                              std::uint32_t size) override;
  int CreateDirectoryA(const char* path) override;
  int SetDllDirectoryA(const char* path) override;
  Module LoadLibraryA(const char* path) override;
  ProcAddress GetProcAddress(Module module, const char* name) override;
  // Not recorded among the calls. Its output is the fake's below.
  const VmOutput& PrepareVmOutput(Module runtime) override;
  int MessageBoxA(const char* text, const char* caption, std::uint32_t type) override;
  int MultiByteToWideChar(const char* bytes, int length, char16_t* wide, int wideSize) override;
  std::uint32_t GetSystemJavaHome(std::uint32_t index, char* buffer, std::uint32_t size,
                                  std::string* origin) override;
  std::uint32_t GetFinalPathNameA(const char* path, char* buffer, std::uint32_t size) override;
  const char* GetCommandLineUtf8() override;
  int IsDBCSLeadByte(unsigned char byte) override;
  std::string LoadLibraryError() override;
  std::uint32_t GetTickCount() override;
  int AppendToFile(const char* path, const char* bytes, std::uint32_t size) override;

 private:
  struct Entry {
    std::string path;
    bool folder;
  };
  struct Search {
    std::vector<std::string> names;
    std::vector<bool> folders;
    size_t next = 0;
  };

  bool Fails(const std::string& operation);
  long QueryValue(const char* operation, RegKey key, const char* valueName, std::uint32_t* type,
                  unsigned char* data, std::uint32_t* size);
  const Entry* Find(const std::string& path) const;  // the entry of that path, any case
  void AddEntry(const std::string& path, bool folder);
  void Record(std::string line) { calls_.push_back(std::move(line)); }
  std::string KeyName(RegKey key) const;
  std::string Parent(const std::string& path) const;

  const PathConventions* conventions_;
  std::string module_file_name_;
  std::map<std::string, std::string> keys_;                         // upper-cased path -> as added
  std::map<std::string, std::map<std::string, std::string>> values_;  // upper-cased key, upper-cased name
  std::map<std::string, std::map<std::string, std::uint32_t>> value_types_;
  std::set<std::pair<std::string, std::string>> no_ansi_name_;  // upper-cased key, name
  std::vector<Entry> entries_;
  // Upper-cased path -> its entry; upper-cased folder -> its entries in the
  // order added. Lookups stay cheap when a test (or a fuzz input) adds many.
  std::map<std::string, size_t> entry_index_;
  std::map<std::string, std::vector<size_t>> children_;
  std::map<std::string, std::string> env_;
  std::vector<std::pair<std::string, std::string>> system_homes_;  // home, origin
  std::map<std::string, std::string> links_;                       // upper-cased path -> target
  std::map<std::string, Module> modules_;
  std::map<std::pair<Module, std::string>, ProcAddress> procs_;
  std::string command_line_;
  std::set<unsigned char> lead_bytes_;
  std::map<std::string, int> failing_;
  std::map<std::string, int> call_counts_;

  std::vector<std::string> calls_;
  std::map<RegKey, std::string> open_keys_;
  std::map<SearchHandle, Search> open_searches_;
  RegKey next_key_ = 0x100;
  SearchHandle next_search_ = 0x100;
  int bad_closes_ = 0;
  std::vector<Dialog> dialogs_;
  std::vector<std::string> created_;
  std::vector<std::string> dll_directories_;
  std::uint32_t ticks_ = 0;
  std::uint32_t tick_step_ = 0;
  std::string load_error_ = "error 126";
  std::map<std::string, std::string> appended_;
};

// Quotes a byte string for call lines: printable ASCII as is, other bytes as \xNN.
std::string Quoted(const char* text);

}  // namespace quenlet
