// The launch trace: when QUENLET_TRACE names a file, the launcher appends one
// line per decision to it, each starting with the milliseconds since the
// launcher started, so that a launch that fails can be explained afterwards.
// Callers take a Trace* that is null when tracing is off, and build no text then.
#pragma once

#include <cstdint>
#include <string>

#include "host/host_services.h"

namespace quenlet {

class Trace {
 public:
  // Reads QUENLET_TRACE (the only host call when it is unset or empty).
  explicit Trace(HostServices& host);

  bool On() const { return !path_.empty(); }
  // Appends "<ms> <text>\n" to the file in one write. A file that cannot be
  // opened or written is ignored.
  void Line(const std::string& text);

 private:
  HostServices* host_;
  std::string path_;
  std::uint32_t start_ = 0;
};

// The trace to hand on: null when off.
inline Trace* Active(Trace& trace) { return trace.On() ? &trace : nullptr; }

// Text for a trace line in double quotes: printable ASCII as is, the double
// quote and every other byte as \xNN, so a line is one line and ends where
// it should. A null text is shown as null.
std::string Quote(const char* text);
std::string Quote(const std::string& text);

// The build this launcher is: its version and which of win32, win64, native.
const char* BuildDescription();

}  // namespace quenlet
