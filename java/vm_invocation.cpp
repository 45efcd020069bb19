#include "java/vm_invocation.h"

#include <jni.h>

#include <climits>
#include <cstring>
#include <string>

#include "host/exe_folder.h"
#include "host/vm_output.h"
#include "java/runtime_locator.h"
#include "java/vm_hooks.h"

namespace quenlet {
namespace {

using CreateJavaVM = jint(JNICALL*)(JavaVM** vm, void** env, void* args);

constexpr char kCreateJavaVMName[] = "JNI_CreateJavaVM";
constexpr char kMainMethod[] = "main";
constexpr char kMainSignature[] = "([Ljava/lang/String;)V";
constexpr char kStringClass[] = "java/lang/String";

constexpr char kErrorCaption[] = "Error";
constexpr char kCannotLoadVm[] = "Cannot load Java VM.";

void ShowError(HostServices& host, Trace* trace, const char* text, const char* caption = kErrorCaption) {
  if (trace) trace->Line({"dialog ", InQuotes(caption), " ", InQuotes(text)});
  host.MessageBoxA(text, caption, kMbIconError);
}

void DestroyVm(JavaVM* vm, Trace* trace) {
  vm->DestroyJavaVM();
  if (trace) trace->Line("DestroyJavaVM returned");
}

// After the VM exists every failure is shown first, then the VM is destroyed.
int FailWithVm(HostServices& host, Trace* trace, JavaVM* vm, const char* text) {
  ShowError(host, trace, text);
  DestroyVm(vm, trace);
  ForgetVmStart();
  return 0;
}

// The VM gave up during its start and is about to end the process: the same
// report as a VM that refuses its options.
void ReportVmStartFailure(HostServices& host, Trace* trace) { ShowError(host, trace, kCannotLoadVm); }

const char* Found(const void* result) { return result != nullptr ? "found" : "null"; }

// The folder above the runtime library's own folder (for ...\jre\bin\client\jvm.dll,
// ...\jre\bin), where the runtime keeps the libraries its VM library needs.
// Empty when the path has fewer than two separators.
std::string RuntimeLibraryFolder(HostServices& host, const char* runtimePath) {
  char separator = host.Conventions().separator;
  std::string path = runtimePath;
  const char* last = FindLastSeparator(host, path.c_str());
  if (last == nullptr || last == path.c_str()) return std::string();
  path.resize(static_cast<size_t>(last - path.c_str()));
  const char* aboveAt = FindLastSeparator(host, path.c_str());
  if (aboveAt == nullptr) return std::string();
  size_t above = static_cast<size_t>(aboveAt - path.c_str());
  std::string folder = path.substr(0, above == 0 ? 1 : above);  // a leading separator is the root itself
  // "C:" alone would name the drive's current folder, not its root.
  if (folder.back() == ':') folder += separator;
  return folder;
}

// A Java string holding the argument's text: its bytes decoded by the host
// from the encoding of its command line, so that non-ASCII arguments arrive
// intact.
// Null when the bytes cannot be decoded or the string cannot be made.
jstring NewArgumentString(HostServices& host, JNIEnv* env, const char* argument) {
  size_t length = std::strlen(argument);
  if (length == 0) return env->NewString(reinterpret_cast<const jchar*>(u""), 0);
  if (length > static_cast<size_t>(INT_MAX)) return nullptr;
  int bytes = static_cast<int>(length);
  int needed = host.MultiByteToWideChar(argument, bytes, nullptr, 0);
  if (needed <= 0) return nullptr;
  std::u16string text(static_cast<size_t>(needed), u'\0');
  int written = host.MultiByteToWideChar(argument, bytes, &text[0], needed);
  if (written <= 0 || written > needed) return nullptr;
  return env->NewString(reinterpret_cast<const jchar*>(text.data()), written);
}

// The String[] handed to main, every entry set; null on any failure.
jobjectArray NewArgumentArray(HostServices& host, JNIEnv* env, int argumentCount, char** arguments) {
  if (argumentCount < 0 || (argumentCount > 0 && arguments == nullptr)) return nullptr;
  jclass stringClass = env->FindClass(kStringClass);
  if (stringClass == nullptr) return nullptr;
  jobjectArray array = env->NewObjectArray(argumentCount, stringClass, nullptr);
  if (array == nullptr) return nullptr;
  for (int i = 0; i < argumentCount; ++i) {
    if (arguments[i] == nullptr) return nullptr;
    jstring text = NewArgumentString(host, env, arguments[i]);
    if (text == nullptr) return nullptr;
    env->SetObjectArrayElement(array, i, text);
  }
  return array;
}

}  // namespace

int RunJavaMain(HostServices& host, const char* mainClass, const char* classPath, int argumentCount,
                char** arguments, std::uint32_t heapMegabytes, Trace* trace) {
  const PathConventions& conventions = host.Conventions();

  char runtimePath[kMaxPath] = {};
  if (FindJavaRuntime(host, runtimePath, kMaxPath, trace) == 0) {
    ShowError(host, trace, "Cannot find compatible Java VM.", "Java not found.");
    return 0;
  }

  // Without an exe folder there is no place for the temp folder: none is made
  // and the temp option is left out, so the VM's default temp folder applies.
  char exeFolder[kMaxPath] = {};
  bool haveExeFolder = GetExeFolder(host, exeFolder) != 0;

  // The runtime's folder joins the DLL search, and the current folder, where
  // anyone may have left a DLL, leaves it. A runtime path that names no such
  // folder (a bare "jvm.dll") gets the exe folder, searched first anyway, so
  // that the current folder still leaves the search.
  std::string libraryFolder = RuntimeLibraryFolder(host, runtimePath);
  if (libraryFolder.empty()) libraryFolder = exeFolder;
  host.SetDllDirectoryA(libraryFolder.c_str());
  if (trace) trace->Line({"DLL folder ", InQuotes(libraryFolder)});
  Module runtime = host.LoadLibraryA(runtimePath);  // never unloaded
  if (runtime == nullptr) {
    if (trace) trace->Line({"library ", InQuotes(runtimePath), " not loaded: ", InQuotes(host.LoadLibraryError())});
    ShowError(host, trace, "Can't load jvm.dll.");
    return 0;
  }
  if (trace) trace->Line({"library ", InQuotes(runtimePath), " loaded"});
  auto createJavaVM = reinterpret_cast<CreateJavaVM>(host.GetProcAddress(runtime, kCreateJavaVMName));
  if (createJavaVM == nullptr) {
    if (trace) trace->Line({kCreateJavaVMName, " not exported"});
    ShowError(host, trace, kCannotLoadVm);
    return 0;
  }

  // Grown as needed, so a long exe folder cannot overflow it; the folder may
  // then not be made, which does not stop the launch.
  std::string tempFolder;
  if (haveExeFolder) {
    tempFolder = std::string(exeFolder) + conventions.separator + "temp";
    host.CreateDirectoryA(tempFolder.c_str());
  }

  std::string heapOption = "-Xmx" + std::to_string(heapMegabytes) + "m";
  std::string classPathOption = std::string("-Djava.class.path=") + (classPath != nullptr ? classPath : "");
  std::string tempOption = "-Djava.io.tmpdir=" + tempFolder;

  // After the three launch options, the VM's hooks (a VM that does not know
  // them ignores them): its text passes through the launcher, which keeps the
  // start's for the trace, and a VM that gives up during its start lets the
  // launcher report it before the process ends. No vfprintf hook when the
  // VM's C runtime is not known.
  char vfprintfName[] = "vfprintf";
  char abortName[] = "abort";
  const VmOutput& output = host.PrepareVmOutput(runtime);
  JavaVMOption options[5] = {};
  jint count = 0;
  options[count++].optionString = &heapOption[0];
  options[count++].optionString = &classPathOption[0];
  if (haveExeFolder) options[count++].optionString = &tempOption[0];
  if (output.format != nullptr) {
    options[count].optionString = vfprintfName;
    options[count++].extraInfo = reinterpret_cast<void*>(&VmVfprintfHook);
  }
  options[count].optionString = abortName;
  options[count++].extraInfo = reinterpret_cast<void*>(&VmAbortHook);
  JavaVMInitArgs initArgs = {};
  initArgs.version = JNI_VERSION_1_2;
  initArgs.nOptions = count;
  initArgs.options = options;
  initArgs.ignoreUnrecognized = JNI_TRUE;
  if (trace) {
    for (jint i = 0; i < initArgs.nOptions; ++i) {
      trace->Line({"option ", i + 1, " ", InQuotes(options[i].optionString)});
    }
  }

  JavaVM* vm = nullptr;
  JNIEnv* env = nullptr;
  BeginVmStart(host, trace, output, ReportVmStartFailure);
  jint created = createJavaVM(&vm, reinterpret_cast<void**>(&env), &initArgs);
  EndVmStart();
  if (trace) trace->Line({kCreateJavaVMName, " returned ", created});
  if (created < 0) {
    ForgetVmStart();
    ShowError(host, trace, kCannotLoadVm);
    return 0;
  }

  jclass application = mainClass != nullptr ? env->FindClass(mainClass) : nullptr;
  if (trace) trace->Line({"FindClass ", InQuotes(mainClass), ": ", Found(application)});
  if (application == nullptr) return FailWithVm(host, trace, vm, "Cannot find main class.");
  jmethodID mainMethod = env->GetStaticMethodID(application, kMainMethod, kMainSignature);
  if (trace) trace->Line({"GetStaticMethodID main: ", Found(mainMethod)});
  if (mainMethod == nullptr) return FailWithVm(host, trace, vm, "Cannot find main method.");
  jobjectArray array = NewArgumentArray(host, env, argumentCount, arguments);
  if (trace) trace->Line({"argument array: ", array != nullptr ? "made" : "not made"});
  if (array == nullptr) return FailWithVm(host, trace, vm, "Error initializing options.");

  if (trace) trace->Line("calling main");
  env->CallStaticVoidMethod(application, mainMethod, array);
  // Asking does not clear the exception: the VM still reports it as before.
  if (trace) trace->Line(env->ExceptionCheck() ? "main returned with an exception pending" : "main returned");
  DestroyVm(vm, trace);  // waits for the application's other non-daemon threads
  ForgetVmStart();
  return 1;
}

}  // namespace quenlet
