/*
 * Stands in for a Java VM in tests. FakeCreateJavaVM reads the init args and splits plain options
 * from hooks (options with extraInfo). On success it hands out env and VM tables whose static
 * entries all reach the one live FakeJvm through current_jvm. Each entry checks that the VM is
 * running, appends a line to the host's call log, asks the per-step failure counters whether to
 * fail, and keeps the objects it makes in a vector addressed by small numeric handles. The
 * expected order is construct, InstallAt, create, the JNI calls, then DestroyJavaVM.
 */
#include "tests/fakes/fake_jni.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

namespace quenlet {
namespace {

// The fake VM that FakeCreateJavaVM serves: JNI_CreateJavaVM is a plain
// function pointer, so a test-only global is the one way to reach it.
FakeJvm* current_jvm = nullptr;

const char kStringClass[] = "java/lang/String";
const char kMainSignature[] = "([Ljava/lang/String;)V";
// A fixed non-null method ID that is only compared against, never dereferenced;
// CallStaticVoidMethodV prints "main" when handed it.
const jmethodID kMainMethod = reinterpret_cast<jmethodID>(static_cast<std::uintptr_t>(0x4d41494e));

}  // namespace

std::string Quoted16(const std::u16string& text) {
  std::string out = "\"";
  for (char16_t c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned>(c));
      out += hex;
    }
  }
  return out + "\"";
}

FakeJvm::FakeJvm(FakeHost& host) : host_(host) {
  // The test is marked failed, but the newest FakeJvm still takes over, and either destructor then
  // clears the global.
  if (current_jvm != nullptr) ADD_FAILURE() << "two FakeJvm at once";
  current_jvm = this;
  // Only these slots are set; the other entries of the value-initialized tables stay null.
  functions_.FindClass = &FakeJvm::FindClass;
  functions_.GetStaticMethodID = &FakeJvm::GetStaticMethodID;
  functions_.NewObjectArray = &FakeJvm::NewObjectArray;
  functions_.NewString = &FakeJvm::NewString;
  functions_.SetObjectArrayElement = &FakeJvm::SetObjectArrayElement;
  functions_.CallStaticVoidMethodV = &FakeJvm::CallStaticVoidMethodV;
  functions_.ExceptionCheck = &FakeJvm::ExceptionCheck;
  invocations_.DestroyJavaVM = &FakeJvm::DestroyJavaVM;
  env_.functions = &functions_;
  vm_.functions = &invocations_;
}

FakeJvm::~FakeJvm() { current_jvm = nullptr; }

void FakeJvm::InstallAt(const std::string& libraryPath) {
  // The module handle is this object's address, so each FakeJvm installs as a distinct module.
  Module module = this;
  host_.AddModule(libraryPath, module);
  host_.AddProc(module, "JNI_CreateJavaVM", reinterpret_cast<ProcAddress>(&FakeCreateJavaVM));
}

FakeJvm& FakeJvm::Current() { return *current_jvm; }

bool FakeJvm::Fails(Step step) {
  // Every call of the step is counted, even the ones that succeed. With Fail(kNewString, 3), calls
  // 1 and 2 succeed and call 3 onward fail; zero in failing_ means the step never fails.
  int count = ++counts_[step];
  return failing_[step] != 0 && count >= failing_[step];
}

void FakeJvm::Record(const std::string& line) { host_.MutableCalls().push_back(line); }

std::string FakeJvm::NextName(const std::string& kind) { return kind + std::to_string(++name_counts_[kind]); }

jobject FakeJvm::NewObject(const Object& object) {
  objects_.push_back(object);
  // A handle is (index + 1) * 16, so the first object is 16 and no handle is null; Find inverts
  // this.
  return reinterpret_cast<jobject>(static_cast<std::uintptr_t>(objects_.size() * 16));
}

FakeJvm::Object* FakeJvm::Find(jobject handle) {
  std::uintptr_t value = reinterpret_cast<std::uintptr_t>(handle);
  // Null, non-multiples of 16 and handles past the end give nullptr; 48 maps to objects_[2]. The
  // returned pointer lasts only until the next NewObject grows the vector.
  if (value == 0 || value % 16 != 0 || value / 16 > objects_.size()) return nullptr;
  return &objects_[value / 16 - 1];
}

std::string FakeJvm::Name(jobject handle) {
  // Gives the names that call lines show: "null" for a null handle, "bad-handle" for one Find
  // rejects.
  if (handle == nullptr) return "null";
  Object* object = Find(handle);
  return object != nullptr ? object->name : "bad-handle";
}

// JNI calls are valid only while the VM runs.
bool FakeJvm::Usable(const char* call) {
  // Holds only after a successful creation and before DestroyJavaVM, so calls after a failed start
  // or a destroy fail the test.
  if (created_ && !destroyed_) return true;
  ADD_FAILURE() << call << " called with no running VM";
  return false;
}

namespace {

using VfprintfHook = jint(JNICALL*)(std::FILE* stream, const char* format, va_list args);
using AbortHook = void(JNICALL*)();

// Packs the variadic arguments into a va_list, because the hook takes one the way vfprintf does.
jint CallVfprintf(void* hook, std::FILE* stream, const char* format, ...) {
  va_list args;
  va_start(args, format);
  jint result = reinterpret_cast<VfprintfHook>(hook)(stream, format, args);
  va_end(args);
  return result;
}

}  // namespace

void FakeJvm::Say(const std::vector<std::pair<std::FILE*, std::string>>& sayings) {
  // With no "vfprintf" hook registered, the queued text is dropped silently.
  if (hooks_.count("vfprintf") == 0) return;
  for (const auto& saying : sayings) CallVfprintf(hooks_["vfprintf"], saying.first, "%s", saying.second.c_str());
}

jint JNICALL FakeCreateJavaVM(JavaVM** vm, void** env, void* args) {
  if (current_jvm == nullptr) {
    ADD_FAILURE() << "JNI_CreateJavaVM with no FakeJvm";
    return JNI_ERR;
  }
  FakeJvm& jvm = *current_jvm;
  const JavaVMInitArgs* initArgs = static_cast<const JavaVMInitArgs*>(args);
  jvm.version_ = initArgs->version;
  jvm.ignore_unrecognized_ = initArgs->ignoreUnrecognized;
  // Cleared so that a repeated creation records only its own options and hooks.
  jvm.options_.clear();
  jvm.hooks_.clear();
  char version[16];
  std::snprintf(version, sizeof version, "0x%lx", static_cast<unsigned long>(initArgs->version));
  std::string line = "JNI_CreateJavaVM(" + std::string(version) + ", [";
  for (jint i = 0; i < initArgs->nOptions; ++i) {
    const JavaVMOption& option = initArgs->options[i];
    if (option.extraInfo != nullptr) {
      // A hook is keyed by its optionString, later duplicates overwrite earlier ones, and hooks
      // never appear in the call line.
      jvm.hooks_[option.optionString != nullptr ? option.optionString : "(null)"] = option.extraInfo;
      continue;
    }
    // Once any hook has been seen, a plain option fails the test but is still recorded.
    if (!jvm.hooks_.empty()) ADD_FAILURE() << "option " << i << " comes after a hook";
    jvm.options_.push_back(option.optionString != nullptr ? option.optionString : "(null)");
    line += (i > 0 ? ", " : "") + Quoted(option.optionString);
  }
  line += "], " + std::to_string(initArgs->ignoreUnrecognized) + ")";
  // A second creation is flagged yet proceeds as usual.
  if (jvm.created_) ADD_FAILURE() << "a second VM created";
  // The text goes out before the abort or failure decision, matching SayWhileStarting's contract.
  jvm.Say(jvm.sayings_);
  // Aborting needs both AbortWhileStarting and an "abort" hook; if the hook returns, creation
  // fails.
  if (jvm.aborts_ && jvm.hooks_.count("abort") != 0) {
    reinterpret_cast<AbortHook>(jvm.hooks_["abort"])();
    jvm.Record(line + " = " + std::to_string(JNI_ERR) + " after the abort hook returned");
    return JNI_ERR;
  }
  if (jvm.Fails(FakeJvm::kCreate)) {
    jvm.Record(line + " = " + std::to_string(JNI_ERR));
    return JNI_ERR;
  }
  jvm.Record(line + " = 0");
  // Set only on success, which is what Usable checks.
  jvm.created_ = true;
  *vm = &jvm.vm_;
  *env = &jvm.env_;
  return JNI_OK;
}

jclass JNICALL FakeJvm::FindClass(JNIEnv*, const char* name) {
  FakeJvm& jvm = Current();
  if (!jvm.Usable("FindClass")) return nullptr;
  std::string line = "FindClass(" + Quoted(name) + ")";
  bool isString = name != nullptr && std::string(name) == kStringClass;
  // The String class and every other class count separately, so a test can fail one lookup without
  // the other.
  if (jvm.Fails(isString ? kFindStringClass : kFindMainClass)) {
    jvm.Record(line + " = null");
    return nullptr;
  }
  Object object;
  object.name = jvm.NextName("class");
  object.className = name;
  jvm.Record(line + " = " + object.name);
  return static_cast<jclass>(jvm.NewObject(object));
}

jmethodID JNICALL FakeJvm::GetStaticMethodID(JNIEnv*, jclass type, const char* name, const char* signature) {
  FakeJvm& jvm = Current();
  if (!jvm.Usable("GetStaticMethodID")) return nullptr;
  std::string line =
      "GetStaticMethodID(" + jvm.Name(type) + ", " + Quoted(name) + ", " + Quoted(signature) + ")";
  // The one static method the fake classes have is main(String[]).
  bool isMain = jvm.Find(type) != nullptr && std::string(name) == "main" && std::string(signature) == kMainSignature;
  // Fails runs first, so lookups that are not main still advance the step's count.
  if (jvm.Fails(kGetStaticMethodID) || !isMain) {
    jvm.Record(line + " = null");
    return nullptr;
  }
  jvm.Record(line + " = main");
  return kMainMethod;
}

jobjectArray JNICALL FakeJvm::NewObjectArray(JNIEnv*, jsize length, jclass type, jobject initial) {
  FakeJvm& jvm = Current();
  if (!jvm.Usable("NewObjectArray")) return nullptr;
  std::string line =
      "NewObjectArray(" + std::to_string(length) + ", " + jvm.Name(type) + ", " + jvm.Name(initial) + ")";
  // The failure count also advances for negative lengths and bad class handles.
  if (jvm.Fails(kNewObjectArray) || length < 0 || jvm.Find(type) == nullptr) {
    jvm.Record(line + " = null");
    return nullptr;
  }
  Object object;
  object.name = jvm.NextName("array");
  object.elements.assign(static_cast<size_t>(length), initial);
  jvm.Record(line + " = " + object.name);
  return static_cast<jobjectArray>(jvm.NewObject(object));
}

jstring JNICALL FakeJvm::NewString(JNIEnv*, const jchar* text, jsize length) {
  FakeJvm& jvm = Current();
  if (!jvm.Usable("NewString")) return nullptr;
  std::u16string value;
  // The text is read only for a positive length. Either way, the value is kept in new_strings_
  // even when the call then fails.
  if (length > 0) value.assign(reinterpret_cast<const char16_t*>(text), static_cast<size_t>(length));
  jvm.new_strings_.push_back(value);
  std::string line = "NewString(" + Quoted16(value) + ", " + std::to_string(length) + ")";
  if (text == nullptr) ADD_FAILURE() << "NewString with a null text";
  if (jvm.Fails(kNewString) || length < 0) {
    jvm.Record(line + " = null");
    return nullptr;
  }
  Object object;
  object.name = jvm.NextName("string");
  object.text = value;
  jvm.Record(line + " = " + object.name);
  return static_cast<jstring>(jvm.NewObject(object));
}

void JNICALL FakeJvm::SetObjectArrayElement(JNIEnv*, jobjectArray array, jsize index, jobject value) {
  FakeJvm& jvm = Current();
  if (!jvm.Usable("SetObjectArrayElement")) return;
  jvm.Record("SetObjectArrayElement(" + jvm.Name(array) + ", " + std::to_string(index) + ", " + jvm.Name(value) +
             ")");
  Object* target = jvm.Find(array);
  // Rejects unknown arrays and indexes outside [0, size); the call is still logged first.
  if (target == nullptr || index < 0 || static_cast<size_t>(index) >= target->elements.size()) {
    ADD_FAILURE() << "SetObjectArrayElement out of bounds: index " << index;
    return;
  }
  target->elements[static_cast<size_t>(index)] = value;
}

void JNICALL FakeJvm::CallStaticVoidMethodV(JNIEnv*, jclass type, jmethodID method, va_list args) {
  FakeJvm& jvm = Current();
  if (!jvm.Usable("CallStaticVoidMethod")) return;
  // Reads exactly one variadic argument, the String[] array passed to main.
  jobject array = va_arg(args, jobject);
  jvm.Record("CallStaticVoidMethod(" + jvm.Name(type) + ", " + (method == kMainMethod ? "main" : "bad-method") +
             ", " + jvm.Name(array) + ")");
  jvm.main_called_ = true;
  jvm.Say(jvm.main_sayings_);
  // Re-armed from throws_ on each call, so ExceptionCheck reports a throw after every main.
  jvm.pending_ = jvm.throws_;
  // Cleared so MainArguments reflects only the latest call, and stays empty when the array handle
  // is invalid.
  jvm.main_arguments_.clear();
  Object* target = jvm.Find(array);
  if (target == nullptr) {
    ADD_FAILURE() << "main called without an argument array";
    return;
  }
  for (jobject element : target->elements) {
    Object* text = jvm.Find(element);
    if (text == nullptr) {
      ADD_FAILURE() << "main's argument array holds a null entry";
      // A null or unknown element is recorded as "(null)" to keep the positions aligned.
      jvm.main_arguments_.push_back(u"(null)");
    } else {
      jvm.main_arguments_.push_back(text->text);
    }
  }
}

jboolean JNICALL FakeJvm::ExceptionCheck(JNIEnv*) {
  FakeJvm& jvm = Current();
  if (!jvm.Usable("ExceptionCheck")) return JNI_FALSE;
  jvm.Record(std::string("ExceptionCheck() = ") + (jvm.pending_ ? "1" : "0"));
  return jvm.pending_ ? JNI_TRUE : JNI_FALSE;
}

jint JNICALL FakeJvm::DestroyJavaVM(JavaVM*) {
  FakeJvm& jvm = Current();
  if (!jvm.Usable("DestroyJavaVM")) return JNI_ERR;
  jvm.Record("DestroyJavaVM() = 0");
  // After this, Usable rejects every call, including a second DestroyJavaVM, which returns
  // JNI_ERR.
  jvm.destroyed_ = true;
  ++jvm.destroy_count_;
  return JNI_OK;
}

}  // namespace quenlet
