// Fuzz target for KeptText, the VM's start text that the vfprintf hook keeps:
// any sequence of writes of any length, split between two threads writing at
// once, leaves exactly the last kKeptBytes bytes of the stream in the order
// the writes took their places, and never writes outside the buffer (ASan).
//
// Input: records of two length bytes (a length up to 3 times kKeptBytes),
// then that many bytes taken from the input, repeated as needed. Records go
// to the two threads in turn.
// Long run: see README.md here.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "java/vm_hooks.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

struct Write {
  std::string bytes;
  std::uint32_t start = 0;
};

quenlet::KeptText kept;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  constexpr size_t kKept = quenlet::KeptText::kKeptBytes;
  std::vector<Write> writes[2];
  size_t at = 0;
  for (int record = 0; at + 2 <= size; ++record) {
    size_t length = (static_cast<size_t>(data[at]) << 8 | data[at + 1]) % (3 * kKept + 1);
    at += 2;
    Write write;
    for (size_t i = 0; i < length; ++i) write.bytes += static_cast<char>(data[(at + i) % size]);
    at += std::min(length, size - at);
    writes[record % 2].push_back(write);
  }

  kept.Clear();
  const std::uint32_t base = kept.Append(nullptr, 0);  // the stream goes on from earlier inputs
  auto writer = [](std::vector<Write>* list) {
    for (Write& write : *list) write.start = kept.Append(write.bytes.data(), write.bytes.size());
  };
  std::thread other(writer, &writes[1]);
  writer(&writes[0]);
  other.join();

  // The stream as the writes took their places; a write longer than what is
  // kept took only a place for its last kKept bytes.
  std::vector<Write> all(writes[0]);
  all.insert(all.end(), writes[1].begin(), writes[1].end());
  // An empty write shares its place with the next one: it goes first.
  std::sort(all.begin(), all.end(), [base](const Write& a, const Write& b) {
    std::uint32_t at = a.start - base, bt = b.start - base;  // places modulo 2^32
    return at != bt ? at < bt : a.bytes.size() < b.bytes.size();
  });
  std::string stream;
  for (const Write& write : all) {
    Check(static_cast<std::uint32_t>(write.start - base) == stream.size());
    stream += write.bytes.size() > kKept ? write.bytes.substr(write.bytes.size() - kKept) : write.bytes;
  }
  std::string expected = stream.size() > kKept ? stream.substr(stream.size() - kKept) : stream;

  std::vector<char> buffer(kKept + 16, '\x5A');  // canaries past kKept
  size_t copied = kept.CopyTo(buffer.data());
  Check(std::string(buffer.data(), copied) == expected);
  for (size_t i = kKept; i < buffer.size(); ++i) Check(buffer[i] == '\x5A');
  return 0;
}
