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

// Registry key handle. kLocalMachine has the bits of HKEY_LOCAL_MACHINE.
using RegKey = std::uintptr_t;
constexpr RegKey kLocalMachine = static_cast<RegKey>(static_cast<std::intptr_t>(INT32_C(-2147483646)));
constexpr std::uint32_t kKeyRead = 0x20019;  // KEY_READ

// Win32 error codes that the hosts hand back.
constexpr long kErrorSuccess = 0;
constexpr long kErrorFileNotFound = 2;
constexpr long kErrorMoreData = 234;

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

// The name the JDK gives this build's architecture in its older layouts
// (jre/lib/<arch>/server/libjvm.so), fixed when building.
#if defined(__x86_64__) || defined(_M_X64)
#define QUENLET_JDK_ARCH "amd64"
#elif defined(__i386__) || defined(_M_IX86)
#define QUENLET_JDK_ARCH "i386"
#elif defined(__aarch64__)
#define QUENLET_JDK_ARCH "aarch64"
#elif defined(__arm__)
#define QUENLET_JDK_ARCH "arm"
#elif defined(__powerpc64__) && defined(__LITTLE_ENDIAN__)
#define QUENLET_JDK_ARCH "ppc64le"
#elif defined(__powerpc64__)
#define QUENLET_JDK_ARCH "ppc64"
#elif defined(__s390x__)
#define QUENLET_JDK_ARCH "s390x"
#elif defined(__riscv) && __riscv_xlen == 64
#define QUENLET_JDK_ARCH "riscv64"
#elif defined(__loongarch64)
#define QUENLET_JDK_ARCH "loongarch64"
#else
#error "the JDK's name for this architecture is not known: add it to QUENLET_JDK_ARCH"
#endif

// Runtime library layouts, each a suffix with its leading separator, in the
// order tried; unused entries are null.
constexpr int kMaxLayouts = 4;
using RuntimeLayouts = const char* [kMaxLayouts];

// Path spellings that differ between builds. The logic never spells a
// separator or a runtime layout inline; it asks the host for these. Each
// build's whole runtime search is the two lists of its table below.
struct PathConventions {
  char separator;             // between folder and name
  char classPathSeparator;    // between class path entries
  RuntimeLayouts bundledRuntimes;  // below the exe folder
  RuntimeLayouts homeRuntimes;     // below JAVA_HOME and below the system's runtime homes
};

// 32-bit Windows: the client VM alone, as the launcher has always looked for it.
constexpr PathConventions kWin32Conventions = {
    '\\', ';', {"\\jre\\bin\\client\\jvm.dll"}, {"\\jre\\bin\\client\\jvm.dll", "\\bin\\client\\jvm.dll"}};
// 64-bit Windows: every 64-bit runtime has a server VM, some a client VM too.
constexpr PathConventions kWin64Conventions = {
    '\\',
    ';',
    {"\\jre\\bin\\server\\jvm.dll", "\\jre\\bin\\client\\jvm.dll"},
    {"\\jre\\bin\\server\\jvm.dll", "\\bin\\server\\jvm.dll", "\\jre\\bin\\client\\jvm.dll", "\\bin\\client\\jvm.dll"}};
// POSIX: an OpenJDK runtime of Java 9 and later, then the JDK 8 layouts with
// the architecture's own folder.
constexpr PathConventions kPosixConventions = {
    '/',
    ':',
    {"/jre/lib/server/libjvm.so", "/jre/lib/" QUENLET_JDK_ARCH "/server/libjvm.so"},
    {"/jre/lib/server/libjvm.so", "/lib/server/libjvm.so", "/jre/lib/" QUENLET_JDK_ARCH "/server/libjvm.so",
     "/lib/" QUENLET_JDK_ARCH "/server/libjvm.so"}};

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
  virtual long RegCloseKey(RegKey key) = 0;

  // pattern: an exact path, or '*' and '?' in its last element.
  virtual SearchHandle FindFirstFileA(const char* pattern, FindData* data) = 0;
  virtual int FindNextFileA(SearchHandle search, FindData* data) = 0;
  virtual int FindClose(SearchHandle search) = 0;

  // Characters stored without the terminator; 0 when unset or empty; the size
  // needed (terminator included) when the value does not fit. On Windows a
  // value the ANSI code page cannot hold is taken as a path: its short form,
  // or unset when it has none.
  virtual std::uint32_t GetEnvironmentVariableA(const char* name, char* buffer, std::uint32_t size) = 0;

  // No security attributes. Nonzero when the folder was made.
  virtual int CreateDirectoryA(const char* path) = 0;

  // Adds a folder to the DLL search and takes the current folder out of it.
  virtual int SetDllDirectoryA(const char* path) = 0;
  virtual Module LoadLibraryA(const char* path) = 0;
  // Why the last LoadLibraryA failed, as the system says it: Windows "error
  // 193" (GetLastError), POSIX the dlerror text. For the launch trace only.
  virtual std::string LoadLibraryError() = 0;
  virtual ProcAddress GetProcAddress(Module module, const char* name) = 0;

  // No owner window. Returns when dismissed.
  virtual int MessageBoxA(const char* text, const char* caption, std::uint32_t type) = 0;

  // Decodes argument bytes to UTF-16: bytes in the encoding of the command
  // line that this host hands out (Windows: UTF-8; POSIX: the locale's). With
  // wideSize 0 returns the length needed; otherwise the characters written, or
  // 0 when they do not fit.
  virtual int MultiByteToWideChar(const char* bytes, int length, char16_t* wide, int wideSize) = 0;

  // The homes of the system's default Java runtime, handed out one by one
  // (index 0, 1, ...) in the order a user would expect them used: on POSIX,
  // each `java` on PATH, resolved through its links, then the distribution's
  // default runtime; on Windows none. Like GetEnvironmentVariableA: the
  // characters stored without the terminator; the size needed (terminator
  // included) when the home does not fit; 0 when there is no home at index.
  virtual std::uint32_t GetSystemJavaHome(std::uint32_t index, char* buffer, std::uint32_t size) = 0;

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
