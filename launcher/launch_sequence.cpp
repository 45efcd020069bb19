#include "launcher/launch_sequence.h"

#include "host/exe_folder.h"
#include "java/vm_invocation.h"
#include "launcher/jar_folder.h"

namespace quenlet {

const char kMainClass[] = QUENLET_MAIN_CLASS;

namespace {
constexpr std::uint32_t kDefaultHeapMegabytes = 64;
constexpr char kHeapKey[] = "Software\\Korvane";

// All arguments on one line, each in quotes.
std::string ArgumentsLine(const ArgumentList& arguments) {
  std::string line = "arguments " + std::to_string(arguments.Count()) + ":";
  for (const std::string& argument : arguments.Arguments()) line += " " + Quote(argument);
  return line;
}

}  // namespace

std::string BuildClassPath(HostServices& host, Trace* trace) {
  char folder[kMaxPath];
  int known = GetExeFolder(host, folder);
  if (trace) {
    if (known) {
      trace->Line({"exe folder ", InQuotes(folder)});
    } else {
      trace->Line("exe folder unknown: the module file name is missing, too long or has no separator");
    }
  }
  const PathConventions& conventions = host.Conventions();
  std::string classPath = folder;
  classPath += conventions.classPathSeparator;
  // Without a known exe folder there are no jar folders to list: a bare
  // "\build" would name the root's folder instead.
  if (known) {
    classPath += ListJarFolder(host, (folder + std::string(1, conventions.separator) + "build").c_str(), trace);
  }
  classPath += conventions.classPathSeparator;
  if (known) classPath += ListJarFolder(host, (folder + std::string(1, conventions.separator) + "lib").c_str(), trace);
  return classPath;
}

std::uint32_t ReadHeapMegabytes(HostServices& host, Trace* trace) {
  RegKey key = 0;
  long opened = host.RegOpenKeyExA(kLocalMachine, kHeapKey, 0, kKeyRead, &key);
  if (opened != kErrorSuccess) {
    if (trace) {
      trace->Line({"heap 64 MB: default, key ", InQuotes(kHeapKey), " not opened, error ", opened});
    }
    return kDefaultHeapMegabytes;
  }
  // The value's bytes go over the default's little-endian bytes. Only a trace
  // asks for the value's type, which changes nothing of what is read.
  unsigned char bytes[4] = {kDefaultHeapMegabytes, 0, 0, 0};
  std::uint32_t count = sizeof bytes;
  std::uint32_t type = 0;
  long status = host.RegQueryValueExA(key, "maxheap", trace ? &type : nullptr, bytes, &count);
  host.RegCloseKey(key);
  // A value of more than 4 bytes leaves the buffer undefined: keep the default.
  if (status != kErrorSuccess || count > sizeof bytes) {
    if (trace) trace->Line({"heap 64 MB: default, value maxheap", ReadFailure(status, count)});
    return kDefaultHeapMegabytes;
  }
  std::uint32_t heap = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                       static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
  if (trace) trace->Line({"heap ", heap, " MB: value maxheap, type ", type, ", ", count, " bytes"});
  return heap;
}

int RunLauncher(HostServices& host, const ArgumentList& arguments, Trace* trace) {
  if (trace) trace->Line({ArgumentsLine(arguments)});
  std::string classPath = BuildClassPath(host, trace);
  if (trace) trace->Line({"class path ", InQuotes(classPath)});
  std::uint32_t heapMegabytes = ReadHeapMegabytes(host, trace);
  // The array and its strings stay allocated for the rest of the process.
  char** array = arguments.ToCStringArray();
  RunJavaMain(host, kMainClass, classPath.c_str(), arguments.Count(), array, heapMegabytes, trace);
  if (trace) trace->Line("exit status 0");
  return 0;
}

}  // namespace quenlet
