// The functions the Java VM calls back while it runs: its vfprintf hook, which
// passes the VM's text on and keeps the last of it while the VM starts, and
// its abort hook, which turns a VM that gives up during its start into the
// launcher's own dialog. They run on any thread, a crashing one included, so
// they take no lock and allocate nothing.
#pragma once

#include <jni.h>

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "host/host_services.h"
#include "host/trace.h"
#include "host/vm_output.h"

namespace quenlet {

// The last kKeptBytes bytes of a stream of text that any number of threads
// append to at once, without a lock. Each append takes its place in the
// stream in one step, so its bytes stay together; a slow writer never
// overwrites the newer bytes of a later one.
class KeptText {
 public:
  // Zero bytes are an empty KeptText.
  static constexpr std::size_t kKeptBytes = 4096;

  // Starts a new stream: the text kept so far is dropped.
  void Clear();
  // Appends the bytes (a longer text keeps only its last kKeptBytes). Returns
  // where they start in the stream, counted modulo 2^32.
  std::uint32_t Append(const char* bytes, std::size_t size);
  // Copies the kept bytes, oldest first, into buffer (kKeptBytes of room);
  // returns their number. Bytes that a writer has not finished are left out.
  std::size_t CopyTo(char* buffer) const;

 private:
  // A slot holds one byte with the lap of the stream it was written in, so
  // that an older byte never replaces a newer one: kWritten, the lap in
  // bits 8 to 27, the byte in bits 0 to 7. 0 is a slot never written.
  static constexpr std::uint32_t kWritten = 0x80000000u;
  static constexpr std::uint32_t kLapMask = 0xFFFFFu;  // 2^32 / kKeptBytes laps
  static void Store(std::atomic<std::uint32_t>& slot, std::uint32_t position, unsigned char byte);
  static std::uint32_t Lap(std::uint32_t position) { return (position / kKeptBytes) & kLapMask; }

  // No initialisers: a static KeptText is zero bytes, made by the loader, not
  // by 4,096 atomic stores at every launch.
  std::atomic<std::uint32_t> begin_;  // where the stream starts since Clear
  std::atomic<std::uint32_t> end_;
  std::atomic<std::uint32_t> slots_[kKeptBytes];
};

// Arms the hooks for one JNI_CreateJavaVM: the text goes through output, the
// start's text is kept, and an abort calls startFailed (which shows the
// launcher's dialog) and ends the process with status 0. trace may be null.
void BeginVmStart(HostServices& host, Trace* trace, const VmOutput& output,
                  void (*startFailed)(HostServices& host, Trace* trace));
// JNI_CreateJavaVM has returned: the kept text goes to the trace; from now on
// the abort hook returns at once and each line of text goes to the trace as it
// comes.
void EndVmStart();
// The launcher is done with the VM: the hooks stop using the trace and host.
void ForgetVmStart();

// The hooks themselves, for the options "vfprintf" and "abort".
jint JNICALL VmVfprintfHook(std::FILE* stream, const char* format, va_list args);
void JNICALL VmAbortHook();

}  // namespace quenlet
