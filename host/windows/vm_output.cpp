// The VM's C runtime is found once, before the VM starts, from the runtime
// library's import table: ucrt (through its api-ms-win-crt-* names) or one of
// the msvcr*.dll. Its standard output and error FILE objects are asked of it
// then, so the hook tells the streams apart by address alone. The text is
// formatted by that runtime's own formatter, so that its rules apply (%zu,
// %lld and %I64d, %Lf as a double), not those of the launcher's msvcrt; the
// bytes go to the process's standard handles with WriteFile, which takes no
// lock of the C runtime's, and any other stream to that runtime's vfprintf.
#include "host/windows/vm_output.h"

#include <cstdint>

namespace quenlet {
namespace {

using UcrtIob = std::FILE*(__cdecl*)(unsigned index);
using UcrtFormat = int(__cdecl*)(unsigned long long options, char* buffer, std::size_t size, const char* format,
                                 void* locale, va_list args);
using UcrtPrint = int(__cdecl*)(unsigned long long options, std::FILE* stream, const char* format, void* locale,
                                va_list args);
using MsvcrIob = void*(__cdecl*)();
using MsvcrFormat = int(__cdecl*)(char* buffer, std::size_t size, const char* format, va_list args);
using MsvcrPrint = int(__cdecl*)(std::FILE* stream, const char* format, va_list args);

// ucrt's vsnprintf with the C99 result: the whole length, however long.
constexpr unsigned long long kStandardSnprintf = 2;  // _CRT_INTERNAL_PRINTF_STANDARD_SNPRINTF_BEHAVIOR

// The FILE of the msvcr*.dll runtimes, whose __iob_func returns an array of
// them (stdin, stdout, stderr first).
struct MsvcrFile {
  char* ptr;
  int count;
  char* base;
  int flag;
  int file;
  int charbuf;
  int bufsiz;
  char* tmpfname;
};

// The VM's C runtime, found once before the VM starts and only read after.
struct VmRuntime {
  std::FILE* out = nullptr;
  std::FILE* err = nullptr;
  UcrtFormat ucrtFormat = nullptr;
  UcrtPrint ucrtPrint = nullptr;
  MsvcrFormat msvcrFormat = nullptr;
  MsvcrPrint msvcrPrint = nullptr;
};
VmRuntime vm_runtime;

int Format(char* buffer, std::size_t size, const char* format, va_list args) {
  if (vm_runtime.ucrtFormat != nullptr) return vm_runtime.ucrtFormat(kStandardSnprintf, buffer, size, format, nullptr, args);
  // _vsnprintf leaves no terminator on truncation and returns -1: the text is
  // then taken as too long, and goes to the VM's own vfprintf.
  int length = vm_runtime.msvcrFormat(buffer, size - 1, format, args);
  buffer[size - 1] = '\0';
  return length < 0 ? static_cast<int>(size) : length;
}

// As the C runtime writes a stream in text mode, its default: each \n as \r\n.
void WriteTextMode(HANDLE handle, const char* bytes, std::size_t size) {
  char chunk[512];
  std::size_t used = 0;
  for (std::size_t i = 0; i <= size; ++i) {
    if (i == size || used + 2 > sizeof chunk) {
      DWORD written = 0;
      if (used > 0 && !::WriteFile(handle, chunk, static_cast<DWORD>(used), &written, nullptr)) return;
      used = 0;
      if (i == size) return;
    }
    if (bytes[i] == '\n') chunk[used++] = '\r';
    chunk[used++] = bytes[i];
  }
}

int Write(std::FILE* stream, const char* bytes, std::size_t size) {
  DWORD which = stream == vm_runtime.out ? STD_OUTPUT_HANDLE : stream == vm_runtime.err ? STD_ERROR_HANDLE : 0;
  if (stream == nullptr || which == 0) return 0;
  HANDLE handle = ::GetStdHandle(which);
  // A GUI process started without redirection has no standard handles: the
  // text is lost, as the VM's own write would lose it.
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) WriteTextMode(handle, bytes, size);
  return 1;
}

int Print(std::FILE* stream, const char* format, va_list args) {
  if (vm_runtime.ucrtPrint != nullptr) return vm_runtime.ucrtPrint(0, stream, format, nullptr, args);
  return vm_runtime.msvcrPrint != nullptr ? vm_runtime.msvcrPrint(stream, format, args) : -1;
}

void End(int status) { ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(status)); }

constexpr VmOutput kKnownRuntime = {Format, Write, Print, End};
constexpr VmOutput kUnknownRuntime = {nullptr, Write, Print, End};

bool StartsWithNoCase(const char* text, const char* prefix) {
  for (; *prefix != '\0'; ++text, ++prefix) {
    char c = *text >= 'A' && *text <= 'Z' ? static_cast<char>(*text - 'A' + 'a') : *text;
    if (c != *prefix) return false;
  }
  return true;
}

template <typename Function>
Function Entry(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

bool TakeUcrt() {
  HMODULE ucrt = ::GetModuleHandleA("ucrtbase.dll");
  if (ucrt == nullptr) return false;
  UcrtIob iob = Entry<UcrtIob>(ucrt, "__acrt_iob_func");
  vm_runtime.ucrtFormat = Entry<UcrtFormat>(ucrt, "__stdio_common_vsprintf");
  vm_runtime.ucrtPrint = Entry<UcrtPrint>(ucrt, "__stdio_common_vfprintf");
  if (iob == nullptr || vm_runtime.ucrtFormat == nullptr || vm_runtime.ucrtPrint == nullptr) return false;
  vm_runtime.out = iob(1);
  vm_runtime.err = iob(2);
  return true;
}

bool TakeMsvcr(const char* name) {
  HMODULE msvcr = ::GetModuleHandleA(name);
  if (msvcr == nullptr) return false;
  MsvcrIob iob = Entry<MsvcrIob>(msvcr, "__iob_func");
  vm_runtime.msvcrFormat = Entry<MsvcrFormat>(msvcr, "_vsnprintf");
  vm_runtime.msvcrPrint = Entry<MsvcrPrint>(msvcr, "vfprintf");
  if (iob == nullptr || vm_runtime.msvcrFormat == nullptr || vm_runtime.msvcrPrint == nullptr) return false;
  MsvcrFile* files = static_cast<MsvcrFile*>(iob());
  vm_runtime.out = reinterpret_cast<std::FILE*>(files + 1);
  vm_runtime.err = reinterpret_cast<std::FILE*>(files + 2);
  return true;
}

// The first C runtime among the library's imports that is known and loaded.
bool FindVmRuntime(HMODULE runtime) {
  const auto* base = reinterpret_cast<const unsigned char*>(runtime);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE) return false;
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  if (nt->Signature != IMAGE_NT_SIGNATURE) return false;
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) return false;
  for (const auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       entry->Name != 0; ++entry) {
    const char* name = reinterpret_cast<const char*>(base + entry->Name);
    vm_runtime = VmRuntime();
    if (StartsWithNoCase(name, "api-ms-win-crt-") || StartsWithNoCase(name, "ucrtbase")) {
      if (TakeUcrt()) return true;
    } else if (StartsWithNoCase(name, "msvcr")) {
      if (TakeMsvcr(name)) return true;
    }
  }
  vm_runtime = VmRuntime();
  return false;
}

}  // namespace

const VmOutput& PrepareWindowsVmOutput(HMODULE runtime) {
  return runtime != nullptr && FindVmRuntime(runtime) ? kKnownRuntime : kUnknownRuntime;
}

}  // namespace quenlet
