#include "java/vm_hooks.h"

#include <type_traits>

namespace quenlet {
namespace {

// The text of one vfprintf call is formatted here; a longer one is passed to
// the VM's own vfprintf whole and kept or traced only up to this size.
constexpr std::size_t kTextBuffer = 4096;

static_assert(std::is_trivially_default_constructible<KeptText>::value, "a static KeptText is zero bytes");

enum Phase { kIdle, kStarting, kRunning };

// The hooks' state. The VM calls its hooks with no pointer of the caller's, so
// what they need is these two objects per process: the first filled on the
// launcher's thread before JNI_CreateJavaVM and only read by the hooks after,
// the second the kept text that they write.
struct HookState {
  HostServices* host = nullptr;
  std::atomic<Trace*> trace{nullptr};  // null once the launcher is done with the VM
  const VmOutput* output = nullptr;
  void (*startFailed)(HostServices& host, Trace* trace) = nullptr;
  std::atomic<int> phase{kIdle};
  std::atomic<int> aborting{0};
};

HookState hooks;
KeptText kept_text;  // zero bytes, in .bss (see java/CMakeLists.txt)

void TraceKeptText() {
  Trace* trace = hooks.trace.load();
  if (trace == nullptr) return;
  char text[KeptText::kKeptBytes];
  std::size_t size = kept_text.CopyTo(text);
  trace->QuotedLines("vm ", text, size);
}

}  // namespace

// The stream goes on where it was: the slots of earlier bytes hold older laps
// than the new bytes' places, so they are neither kept nor copied.
void KeptText::Clear() { begin_.store(end_.load()); }

void KeptText::Store(std::atomic<std::uint32_t>& slot, std::uint32_t position, unsigned char byte) {
  const std::uint32_t lap = Lap(position);
  const std::uint32_t value = kWritten | lap << 8 | byte;
  std::uint32_t old = slot.load(std::memory_order_relaxed);
  for (;;) {
    if ((old & kWritten) != 0) {
      // Laps compare modulo 2^20: one up to half that far ahead is newer.
      std::uint32_t ahead = (((old >> 8) & kLapMask) - lap) & kLapMask;
      if (ahead != 0 && ahead < (kLapMask + 1) / 2) return;
    }
    if (slot.compare_exchange_weak(old, value, std::memory_order_release, std::memory_order_relaxed)) return;
  }
}

std::uint32_t KeptText::Append(const char* bytes, std::size_t size) {
  if (size > kKeptBytes) {
    bytes += size - kKeptBytes;
    size = kKeptBytes;
  }
  const std::uint32_t start = end_.fetch_add(static_cast<std::uint32_t>(size), std::memory_order_relaxed);
  for (std::size_t i = 0; i < size; ++i) {
    std::uint32_t position = start + static_cast<std::uint32_t>(i);
    Store(slots_[position % kKeptBytes], position, static_cast<unsigned char>(bytes[i]));
  }
  return start;
}

std::size_t KeptText::CopyTo(char* buffer) const {
  const std::uint32_t end = end_.load(std::memory_order_acquire);
  const std::uint32_t written = end - begin_.load();
  const std::uint32_t count = written < kKeptBytes ? written : static_cast<std::uint32_t>(kKeptBytes);
  std::size_t copied = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t position = end - count + i;
    std::uint32_t value = slots_[position % kKeptBytes].load(std::memory_order_acquire);
    if ((value & kWritten) != 0 && ((value >> 8) & kLapMask) == Lap(position)) {
      buffer[copied++] = static_cast<char>(value & 0xFF);
    }
  }
  return copied;
}

void BeginVmStart(HostServices& host, Trace* trace, const VmOutput& output,
                  void (*startFailed)(HostServices& host, Trace* trace)) {
  kept_text.Clear();
  hooks.host = &host;
  hooks.trace.store(trace);
  hooks.output = &output;
  hooks.startFailed = startFailed;
  hooks.aborting.store(0);
  hooks.phase.store(kStarting);
}

void EndVmStart() {
  hooks.phase.store(kRunning);
  TraceKeptText();
}

void ForgetVmStart() {
  hooks.trace.store(nullptr);
  hooks.phase.store(kIdle);
}

jint JNICALL VmVfprintfHook(std::FILE* stream, const char* format, va_list args) {
  const VmOutput* output = hooks.output;
  if (output == nullptr || output->format == nullptr || format == nullptr) return -1;
  char text[kTextBuffer];
  va_list copy;
  va_copy(copy, args);
  int length = output->format(text, sizeof text, format, copy);
  va_end(copy);
  const bool whole = length >= 0 && static_cast<std::size_t>(length) < sizeof text;
  jint result = whole && output->write(stream, text, static_cast<std::size_t>(length))
                    ? length
                    : output->print(stream, format, args);
  if (length <= 0) return result;
  const std::size_t kept = whole ? static_cast<std::size_t>(length) : sizeof text - 1;
  const int phase = hooks.phase.load();
  Trace* trace = hooks.trace.load();
  if (phase == kStarting) {
    kept_text.Append(text, kept);
  } else if (phase == kRunning && trace != nullptr) {
    trace->QuotedLines("vm ", text, kept);
  }
  return result;
}

// HotSpot calls this just before it ends the process itself: during its
// start for a setting it cannot honour, and later on a crash. During the start
// the launcher reports the failure as its own and ends the process with the
// status of its dialogs; a crash afterwards goes on as the VM would have it.
void JNICALL VmAbortHook() {
  if (hooks.phase.load() != kStarting) return;
  // A second thread giving up at the same time leaves the report to the first.
  if (hooks.aborting.exchange(1) != 0) return;
  Trace* trace = hooks.trace.load();
  TraceKeptText();
  if (trace != nullptr) trace->Line("the VM ended its start (abort hook)");
  hooks.startFailed(*hooks.host, trace);
  if (trace != nullptr) trace->Line("exit status 0");
  hooks.output->end(0);
}

}  // namespace quenlet
