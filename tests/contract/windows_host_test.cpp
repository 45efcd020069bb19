// What only the Windows host has to get right: names the ANSI code page
// cannot hold reach the logic as ANSI paths that name the same files (their
// short forms), names it can hold arrive exactly as they are, and the command
// line arrives whole as UTF-8.
#ifdef _WIN32
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/host_services.h"
#include "host/windows/text.h"

namespace quenlet {
namespace {

// The long form of an ANSI path, to see which file it names; empty when it
// names none.
std::wstring LongForm(const std::string& ansi) {
  std::vector<wchar_t> wide = AnsiToWide(ansi.c_str());
  if (GetFileAttributesW(wide.data()) == INVALID_FILE_ATTRIBUTES) return std::wstring();
  static wchar_t buffer[32768];
  DWORD length = GetLongPathNameW(wide.data(), buffer, 32768);
  return length > 0 && length < 32768 ? std::wstring(buffer, length) : std::wstring();
}

class WindowsHostNames : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    root_ = std::wstring(temp) + L"quenlet-names-" + std::to_wstring(GetCurrentProcessId());
    // Polish letters, CJK and an emoji: none of them in code page 1252.
    folder_ = root_ + L"\\\u0141\u00F3d\u017A \u65E5\u672C \U0001F422";
    ASSERT_TRUE(CreateDirectoryW(root_.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
    host_ = MakeRealHost();
  }
  void TearDown() override {
    for (const std::wstring& file : files_) DeleteFileW(file.c_str());
    RemoveDirectoryW(folder_.c_str());
    RemoveDirectoryW(root_.c_str());
    SetEnvironmentVariableW(L"QUENLET_TEST_HOME", nullptr);
  }
  void AddFile(const std::wstring& name) {
    std::wstring path = folder_ + L"\\" + name;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    files_.push_back(path);
  }
  std::string AnsiFolder() {
    std::string ansi;
    EXPECT_TRUE(ToAnsiPath(folder_.c_str(), &ansi));
    return ansi;
  }

  std::wstring root_;
  std::wstring folder_;
  std::vector<std::wstring> files_;
  std::unique_ptr<HostServices> host_;
};

TEST_F(WindowsHostNames, FolderOutsideTheCodePageTakesItsShortForm) {
  std::string ansi = AnsiFolder();
  EXPECT_EQ(LongForm(ansi), folder_) << ansi;
}

TEST_F(WindowsHostNames, SearchGivesNamesThatNameTheFiles) {
  if (GetACP() != 1252) GTEST_SKIP() << "SKIPPED: the expected names are those of code page 1252";
  // An exact name outside ASCII keeps its long form; the others take their short one.
  const std::vector<std::wstring> names = {L"plain.jar", L"caf\u00E9.jar", L"\u017C\u00F3\u0142w.jar",
                                           L"\u65E5\u672C.jar"};
  for (const std::wstring& name : names) AddFile(name);
  std::string folder = AnsiFolder();
  std::vector<std::wstring> found;
  std::vector<std::string> ansiNames;
  FindData data;
  SearchHandle search = host_->FindFirstFileA((folder + "\\*.jar").c_str(), &data);
  ASSERT_NE(search, kInvalidSearch);
  do {
    ansiNames.push_back(data.cFileName);
    found.push_back(LongForm(folder + "\\" + data.cFileName));
  } while (host_->FindNextFileA(search, &data));
  EXPECT_NE(host_->FindClose(search), 0);
  std::vector<std::wstring> expected;
  for (const std::wstring& name : names) expected.push_back(folder_ + L"\\" + name);
  std::sort(found.begin(), found.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(found, expected);
  EXPECT_NE(std::find(ansiNames.begin(), ansiNames.end(), "plain.jar"), ansiNames.end());
  EXPECT_NE(std::find(ansiNames.begin(), ansiNames.end(), "caf\xE9.jar"), ansiNames.end());
}

TEST_F(WindowsHostNames, EnvironmentValueOutsideTheCodePageIsItsShortForm) {
  ASSERT_TRUE(SetEnvironmentVariableW(L"QUENLET_TEST_HOME", folder_.c_str()));
  char buffer[kMaxPath];
  std::uint32_t length = host_->GetEnvironmentVariableA("QUENLET_TEST_HOME", buffer, kMaxPath);
  ASSERT_GT(length, 0u);
  ASSERT_LT(length, kMaxPath);
  EXPECT_EQ(LongForm(buffer), folder_);
  // Too small a buffer: the size the short form needs.
  EXPECT_EQ(host_->GetEnvironmentVariableA("QUENLET_TEST_HOME", buffer, length), length + 1);
  // In double quotes, as users set JAVA_HOME: the short form between them.
  ASSERT_TRUE(SetEnvironmentVariableW(L"QUENLET_TEST_HOME", (L"\"" + folder_ + L"\"").c_str()));
  length = host_->GetEnvironmentVariableA("QUENLET_TEST_HOME", buffer, kMaxPath);
  ASSERT_GT(length, 2u);
  ASSERT_LT(length, kMaxPath);
  EXPECT_EQ(buffer[0], '"');
  EXPECT_EQ(buffer[length - 1], '"');
  EXPECT_EQ(LongForm(std::string(buffer + 1, length - 2)), folder_);
  // A path that does not exist has no short form: as if unset.
  ASSERT_TRUE(SetEnvironmentVariableW(L"QUENLET_TEST_HOME", (folder_ + L"\\\u65E5missing").c_str()));
  EXPECT_EQ(host_->GetEnvironmentVariableA("QUENLET_TEST_HOME", buffer, kMaxPath), 0u);
}

// Installers' text values: read from their UTF-16 form, handed out as ANSI
// paths that name the same folders, and failing when there is no such path.
TEST_F(WindowsHostNames, PathValueOutsideTheCodePageIsItsShortForm) {
  const std::wstring key = L"Software\\QuenletContract\\names" + std::to_wstring(GetCurrentProcessId());
  HKEY written = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &written, nullptr), 0);
  auto set = [&](const wchar_t* name, DWORD type, const std::wstring& text) {
    RegSetValueExW(written, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  };
  set(L"Folder", REG_SZ, folder_);
  set(L"Slash", REG_EXPAND_SZ, folder_ + L"\\");
  set(L"Missing", REG_SZ, folder_ + L"\\\u65E5missing");
  set(L"Plain", REG_SZ, L"C:\\nowhere\\jdk");  // exact: handed out whether it exists or not
  RegCloseKey(written);

  RegKey opened = 0;
  ASSERT_EQ(host_->RegOpenKeyExA(kCurrentUser, WideToUtf8(key.c_str(), key.size()).c_str(), 0, kKeyRead, &opened), 0);
  char data[kMaxPath];
  std::uint32_t type = 0;
  std::uint32_t size = kMaxPath;
  ASSERT_EQ(host_->RegQueryPathValue(opened, "Folder", &type, reinterpret_cast<unsigned char*>(data), &size), 0);
  EXPECT_EQ(type, static_cast<std::uint32_t>(REG_SZ));
  ASSERT_EQ(std::strlen(data) + 1, size);  // terminated
  EXPECT_EQ(LongForm(data), folder_) << data;
  const std::uint32_t needed = size;
  size = needed - 1;  // too small: the size it needs
  EXPECT_EQ(host_->RegQueryPathValue(opened, "Folder", &type, reinterpret_cast<unsigned char*>(data), &size),
            kErrorMoreData);
  EXPECT_EQ(size, needed);

  size = kMaxPath;
  ASSERT_EQ(host_->RegQueryPathValue(opened, "Slash", &type, reinterpret_cast<unsigned char*>(data), &size), 0);
  EXPECT_EQ(type, static_cast<std::uint32_t>(REG_EXPAND_SZ));
  ASSERT_GT(size, 2u);
  EXPECT_EQ(data[size - 2], '\\') << data;  // the trailing separator kept, as the value has it
  data[size - 2] = '\0';
  EXPECT_EQ(LongForm(data), folder_) << data;

  size = kMaxPath;
  EXPECT_EQ(host_->RegQueryPathValue(opened, "Missing", &type, reinterpret_cast<unsigned char*>(data), &size),
            kErrorNoUnicodeTranslation);
  size = kMaxPath;
  ASSERT_EQ(host_->RegQueryPathValue(opened, "Plain", &type, reinterpret_cast<unsigned char*>(data), &size), 0);
  EXPECT_EQ(std::string(data, size), std::string("C:\\nowhere\\jdk", sizeof "C:\\nowhere\\jdk"));
  EXPECT_EQ(host_->RegCloseKey(opened), 0);
  RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
}

TEST(WindowsText, ExactAndInexactNames) {
  if (GetACP() != 1252) GTEST_SKIP() << "SKIPPED: the cases are those of code page 1252";
  const struct {
    const wchar_t* name;
    const wchar_t* alternate;
    int usable;
    const char* ansi;
  } rows[] = {
      {L"caf\u00E9.jar", L"", 1, "caf\xE9.jar"},
      {L"\u0141odz.jar", L"ODZ~1.JAR", 1, "ODZ~1.JAR"},  // best fit would give "Lodz.jar", a file that is not there
      {L"\u0141odz.jar", L"", 0, ""},                    // no short name on the volume
      {L"\u65E5.jar", L"\u65E5~1.JAR", 0, ""},          // a short name the code page cannot hold either
  };
  for (const auto& row : rows) {
    std::string ansi;
    EXPECT_EQ(ToAnsiFileName(row.name, row.alternate, &ansi), row.usable);
    if (row.usable) {
      EXPECT_EQ(ansi, row.ansi);
    }
  }
  EXPECT_EQ(WideToUtf8(L"\u0141\U0001F422", 3), "\xC5\x81\xF0\x9F\x90\xA2");
}

TEST(WindowsCommandLine, IsTheWideLineAsUtf8) {
  std::unique_ptr<HostServices> host = MakeRealHost();
  const wchar_t* wide = GetCommandLineW();
  EXPECT_EQ(std::string(host->GetCommandLineUtf8()), WideToUtf8(wide, wcslen(wide)));
  // Made once: the same text at the same place.
  EXPECT_EQ(host->GetCommandLineUtf8(), host->GetCommandLineUtf8());
}

}  // namespace
}  // namespace quenlet
#endif  // _WIN32
