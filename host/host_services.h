// The one interface between the launcher's logic and the operating system.
// Operations keep the Windows names and the results callers rely on; the header
// stays platform-neutral (no <windows.h>), so the logic compiles everywhere.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace quenlet {

// Size of a path buffer, terminator included (MAX_PATH).
constexpr std::uint32_t kMaxPath = 260;

// Registry key handle. kLocalMachine and kCurrentUser have the bits of
// HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER.
using RegKey = std::uintptr_t;
constexpr RegKey kLocalMachine = static_cast<RegKey>(static_cast<std::intptr_t>(INT32_C(-2147483646)));
constexpr RegKey kCurrentUser = static_cast<RegKey>(static_cast<std::intptr_t>(INT32_C(-2147483647)));
constexpr std::uint32_t kKeyRead = 0x20019;  // KEY_READ

// Win32 error codes that the hosts hand back.
constexpr long kErrorSuccess = 0;
constexpr long kErrorFileNotFound = 2;
constexpr long kErrorMoreData = 234;
constexpr long kErrorNoMoreItems = 259;
constexpr long kErrorNoUnicodeTranslation = 1113;  // ERROR_NO_UNICODE_TRANSLATION

// Registry value types that hold text.
constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegExpandSz = 2;

// Directory search handle; kInvalidSearch is INVALID_HANDLE_VALUE (all bits set).
using SearchHandle = std::uintptr_t;
constexpr SearchHandle kInvalidSearch = ~static_cast<SearchHandle>(0);

// The part of WIN32_FIND_DATAA that callers read.
constexpr std::uint32_t kAttributeDirectory = 0x10;
struct FindData {
  std::uint32_t dwFileAttributes = 0;
  char cFileName[kMaxPath] = {};
};

using Module = void*;
using ProcAddress = void (*)();

constexpr std::uint32_t kMbIconError = 0x10;  // MB_ICONERROR

struct VmOutput;  // host/vm_output.h

// The name the JDK gives this build's architecture in its older layouts
// (jre/lib/<arch>/server/libjvm.so) and the ELF machine number of its
// libraries, fixed when building.
#if defined(__x86_64__) || defined(_M_X64)
#define QUENLET_JDK_ARCH "amd64"
#define QUENLET_ELF_MACHINE 62  // EM_X86_64
#elif defined(__i386__) || defined(_M_IX86)
#define QUENLET_JDK_ARCH "i386"
#define QUENLET_ELF_MACHINE 3  // EM_386
#elif defined(__aarch64__)
#define QUENLET_JDK_ARCH "aarch64"
#define QUENLET_ELF_MACHINE 183  // EM_AARCH64
#elif defined(__arm__)
#define QUENLET_JDK_ARCH "arm"
#define QUENLET_ELF_MACHINE 40  // EM_ARM
#elif defined(__powerpc64__) && defined(__LITTLE_ENDIAN__)
#define QUENLET_JDK_ARCH "ppc64le"
#define QUENLET_ELF_MACHINE 21  // EM_PPC64
#elif defined(__powerpc64__)
#define QUENLET_JDK_ARCH "ppc64"
#define QUENLET_ELF_MACHINE 21  // EM_PPC64
#elif defined(__s390x__)
#define QUENLET_JDK_ARCH "s390x"
#define QUENLET_ELF_MACHINE 22  // EM_S390
#elif defined(__riscv) && __riscv_xlen == 64
#define QUENLET_JDK_ARCH "riscv64"
#define QUENLET_ELF_MACHINE 243  // EM_RISCV
#elif defined(__loongarch64)
#define QUENLET_JDK_ARCH "loongarch64"
#define QUENLET_ELF_MACHINE 258  // EM_LOONGARCH
#else
#error "the JDK's name for this architecture is not known: add it to QUENLET_JDK_ARCH"
#endif

// What a process of this build can load: the file format of its libraries
// and the machine their header must name. A library built for another
// machine fails to load (Windows error 193), so the search passes it over.
enum class LibraryFormat : std::uint8_t { kPe, kElf };
struct LibraryMachine {
  LibraryFormat format;
  std::uint16_t machine;   // PE Machine or ELF e_machine
  std::uint8_t elfClass;   // ELF: 1 for 32-bit, 2 for 64-bit; PE: 0
  std::uint8_t elfData;    // ELF: 1 little-endian, 2 big-endian; PE: 0
};

// The byte order that ELF headers name for this build.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
#define QUENLET_ELF_DATA 2
#else
#define QUENLET_ELF_DATA 1
#endif

// Runtime library layouts, each a suffix with its leading separator, in the
// order tried; unused entries are null.
constexpr int kMaxLayouts = 4;
using RuntimeLayouts = const char* [kMaxLayouts];

// Where a POSIX system keeps Java runtimes besides PATH: the distribution's
// default runtime, the system folders each of whose subfolders may be a
// runtime home (in the order listed), and whether the folders that users'
// tools fill below $HOME (SDKMAN, asdf, mise, ~/.jdks) are searched too.
constexpr int kMaxRuntimeFolders = 6;
struct RuntimeFolders {
  const char* defaultHome;                        // null: none
  const char* systemFolders[kMaxRuntimeFolders];  // unused entries null
  bool userFolders;
};

constexpr RuntimeFolders kPosixRuntimeFolders = {
    "/usr/lib/jvm/default-java",
    {"/usr/lib/jvm", "/usr/lib64/jvm", "/usr/java", "/usr/local/java", "/opt/java"},
    true};

// Path spellings that differ between builds. The logic never spells a
// separator or a runtime layout inline; it asks the host for these. Each
// build's whole runtime search is its table below: the two lists of layouts,
// the machine its libraries must be built for, and whether the installers'
// registry keys are read.
struct PathConventions {
  char separator;             // between folder and name
  char classPathSeparator;    // between class path entries
  RuntimeLayouts bundledRuntimes;  // below the exe folder
  RuntimeLayouts homeRuntimes;     // below JAVA_HOME and below the system's runtime homes
  LibraryMachine library;          // the runtime libraries this build can load
  bool installerKeys;              // whether the Java installers' registry keys name runtime homes
  const RuntimeFolders* runtimeFolders;  // the folders of runtime homes after PATH; null: none
};

// 32-bit Windows: the client VM first, as the launcher has always looked for
// it, then the server VM, the only one that 32-bit runtimes of Java 9 and
// later carry.
constexpr PathConventions kWin32Conventions = {
    '\\',
    ';',
    {"\\jre\\bin\\client\\jvm.dll", "\\jre\\bin\\server\\jvm.dll"},
    {"\\jre\\bin\\client\\jvm.dll", "\\bin\\client\\jvm.dll", "\\jre\\bin\\server\\jvm.dll", "\\bin\\server\\jvm.dll"},
    {LibraryFormat::kPe, 0x014C, 0, 0},  // IMAGE_FILE_MACHINE_I386
    true,
    nullptr};
// 64-bit Windows: every 64-bit runtime has a server VM, some a client VM too.
constexpr PathConventions kWin64Conventions = {
    '\\',
    ';',
    {"\\jre\\bin\\server\\jvm.dll", "\\jre\\bin\\client\\jvm.dll"},
    {"\\jre\\bin\\server\\jvm.dll", "\\bin\\server\\jvm.dll", "\\jre\\bin\\client\\jvm.dll", "\\bin\\client\\jvm.dll"},
    {LibraryFormat::kPe, 0x8664, 0, 0},  // IMAGE_FILE_MACHINE_AMD64
    true,
    nullptr};
// Windows on ARM64: the layouts of 64-bit Windows; only ARM64 runtimes load
// in an ARM64 process, so x64 ones (which the same installers' keys may name,
// in the same 64-bit registry view) are passed over.
constexpr PathConventions kWinArm64Conventions = {
    '\\',
    ';',
    {"\\jre\\bin\\server\\jvm.dll", "\\jre\\bin\\client\\jvm.dll"},
    {"\\jre\\bin\\server\\jvm.dll", "\\bin\\server\\jvm.dll", "\\jre\\bin\\client\\jvm.dll", "\\bin\\client\\jvm.dll"},
    {LibraryFormat::kPe, 0xAA64, 0, 0},  // IMAGE_FILE_MACHINE_ARM64
    true,
    nullptr};
// POSIX: an OpenJDK runtime of Java 9 and later, then the JDK 8 layouts with
// the architecture's own folder.
constexpr PathConventions kPosixConventions = {
    '/',
    ':',
    {"/jre/lib/server/libjvm.so", "/jre/lib/" QUENLET_JDK_ARCH "/server/libjvm.so"},
    {"/jre/lib/server/libjvm.so", "/lib/server/libjvm.so", "/jre/lib/" QUENLET_JDK_ARCH "/server/libjvm.so",
     "/lib/" QUENLET_JDK_ARCH "/server/libjvm.so"},
    {LibraryFormat::kElf, QUENLET_ELF_MACHINE, sizeof(void*) == 8 ? 2 : 1, QUENLET_ELF_DATA},
    false,
    &kPosixRuntimeFolders};

class HostServices {
 public:
  virtual ~HostServices() = default;

  virtual const PathConventions& Conventions() const = 0;

  // The launcher's own file name (no module handle: always the executable).
  // Returns the characters stored; on truncation, size, with the buffer
  // still terminated; 0 when the name cannot be had.
  //
  // Paths from the host (this name, FindData names, an environment value)
  // are bytes that name real files. On Windows: ANSI, the exact form where
  // the code page holds the name, else its 8.3 short form; a name with
  // neither counts as absent.
  virtual std::uint32_t GetModuleFileNameA(char* buffer, std::uint32_t size) = 0;

  virtual long RegOpenKeyExA(RegKey key, const char* subKey, std::uint32_t options, std::uint32_t access,
                             RegKey* result) = 0;
  // type may be null (no type wanted). On success *size holds the bytes stored;
  // a value larger than *size fails with kErrorMoreData.
  virtual long RegQueryValueExA(RegKey key, const char* valueName, std::uint32_t* type, unsigned char* data,
                                std::uint32_t* size) = 0;
  // RegQueryValueExA for a value that names a file or folder. A text value
  // (kRegSz, kRegExpandSz) reaches the caller like the other paths from the
  // host, terminated: on Windows it is read from its UTF-16 form, so no letter
  // is lost, and handed out exactly when the ANSI code page holds it, else as
  // its 8.3 short form; kErrorNoUnicodeTranslation when it has neither. Other
  // types, and every value on POSIX, as their bytes.
  virtual long RegQueryPathValue(RegKey key, const char* valueName, std::uint32_t* type, unsigned char* data,
                                 std::uint32_t* size) = 0;
  virtual long RegCloseKey(RegKey key) = 0;
  // The name of the index-th subkey of key (0, 1, ...) into name, whose size
  // in bytes *size gives; on success *size holds its length without the
  // terminator. kErrorNoMoreItems past the last; kErrorMoreData when the name
  // does not fit.
  virtual long RegEnumKeyExA(RegKey key, std::uint32_t index, char* name, std::uint32_t* size) = 0;

  // pattern: an exact path, or '*' and '?' in its last element.
  virtual SearchHandle FindFirstFileA(const char* pattern, FindData* data) = 0;
  virtual int FindNextFileA(SearchHandle search, FindData* data) = 0;
  virtual int FindClose(SearchHandle search) = 0;

  // Characters stored without the terminator; 0 when unset or empty; the size
  // needed (terminator included) when the value does not fit. On Windows a
  // value the ANSI code page cannot hold is taken as a path: its short form,
  // or unset when it has none.
  virtual std::uint32_t GetEnvironmentVariableA(const char* name, char* buffer, std::uint32_t size) = 0;

  // Reads up to size bytes from offset of the file at path. The bytes read;
  // 0 when it cannot be opened or read (a folder, say).
  virtual std::uint32_t ReadFileBytes(const char* path, std::uint32_t offset, unsigned char* buffer,
                                      std::uint32_t size) = 0;

  // No security attributes. Nonzero when the folder was made.
  virtual int CreateDirectoryA(const char* path) = 0;

  // Adds a folder to the DLL search and takes the current folder out of it.
  virtual int SetDllDirectoryA(const char* path) = 0;
  virtual Module LoadLibraryA(const char* path) = 0;
  // Why the last LoadLibraryA failed, as the system says it: Windows "error
  // 193" (GetLastError), POSIX the dlerror text. For the launch trace only.
  virtual std::string LoadLibraryError() = 0;
  virtual ProcAddress GetProcAddress(Module module, const char* name) = 0;

  // How the Java VM's hooks reach the process, for the runtime library just
  // loaded (its C runtime may not be the launcher's). Lives as long as the
  // process.
  virtual const VmOutput& PrepareVmOutput(Module runtime) = 0;

  // No owner window. Returns when dismissed.
  virtual int MessageBoxA(const char* text, const char* caption, std::uint32_t type) = 0;

  // Decodes argument bytes to UTF-16: bytes in the encoding of the command
  // line that this host hands out (Windows: UTF-8; POSIX: the locale's). With
  // wideSize 0 returns the length needed; otherwise the characters written, or
  // 0 when they do not fit.
  virtual int MultiByteToWideChar(const char* bytes, int length, char16_t* wide, int wideSize) = 0;

  // The homes of the Java runtimes on PATH, handed out one by one (index 0,
  // 1, ...) in PATH's order: each `java` (Windows: `java.exe`) resolved
  // through its links, its home the folder above its bin. Like GetEnvironmentVariableA:
  // the characters stored without the terminator; the size needed
  // (terminator included) when the home does not fit; 0 when there is no
  // home at index. *origin gets the PATH entry the home came from.
  virtual std::uint32_t GetSystemJavaHome(std::uint32_t index, char* buffer, std::uint32_t size,
                                          std::string* origin) = 0;

  // The full path of an existing file or folder with every symbolic link
  // (on Windows, junction) on the way resolved: the characters stored; the
  // size needed (terminator included) when it does not fit; 0 when there is
  // no such entry or its links go round in a loop.
  virtual std::uint32_t GetFinalPathNameA(const char* path, char* buffer, std::uint32_t size) = 0;

  // The process command line as UTF-8, made from the system's UTF-16 form so
  // that no character is lost to the ANSI code page. Empty where the start-up
  // hands over the arguments already split (POSIX).
  virtual const char* GetCommandLineUtf8() = 0;
  // Whether a byte leads a double-byte character in the ANSI code page, the
  // encoding of the paths the host hands out (POSIX: never).
  virtual int IsDBCSLeadByte(unsigned char byte) = 0;

  // For the launch trace: milliseconds from an arbitrary start, wrapping.
  virtual std::uint32_t GetTickCount() = 0;
  // Appends size bytes to the file at path, creating it when missing and
  // never truncating it. Nonzero when all of them were written.
  virtual int AppendToFile(const char* path, const char* bytes, std::uint32_t size) = 0;
};

// The real host of this build, Windows or POSIX, chosen when building: the
// process's one instance, and fresh ones for tests.
HostServices& RealHost();
std::unique_ptr<HostServices> MakeRealHost();

}  // namespace quenlet
