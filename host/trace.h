// The launch trace: when QUENLET_TRACE names a file, the launcher appends one
// line per decision to it, each starting with the milliseconds since the
// launcher started, so that a launch that fails can be explained afterwards.
// Callers take a Trace* that is null when tracing is off, and build no text then.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

#include "host/host_services.h"

namespace quenlet {

// One piece of a trace line: text as it is, text in double quotes (printable
// ASCII as is, the double quote and every other byte as \xNN, so a line is
// one line and ends where it should; a null text as null), or a number.
// Pieces only point at their text: the line is formatted in one place.
class TracePiece {
 public:
  TracePiece(const char* text) : text_(text != nullptr ? text : "null") {}
  TracePiece(std::string_view text) : text_(text) {}
  TracePiece(const std::string& text) : text_(text) {}
  template <typename Number, typename = std::enable_if_t<std::is_integral_v<Number>>>
  TracePiece(Number number) : kind_(kNumber), number_(static_cast<long long>(number)) {}

  static TracePiece Quoted(const char* text);
  static TracePiece Quoted(std::string_view text);

  void AppendTo(std::string* line) const;

 private:
  enum Kind { kText, kQuoted, kNumber };
  Kind kind_ = kText;
  std::string_view text_;
  long long number_ = 0;
};

inline TracePiece InQuotes(const char* text) { return TracePiece::Quoted(text); }
inline TracePiece InQuotes(const std::string& text) { return TracePiece::Quoted(std::string_view(text)); }

class Trace {
 public:
  // Reads QUENLET_TRACE (the only host call when it is unset or empty).
  explicit Trace(HostServices& host);

  bool On() const { return !path_.empty(); }
  // Appends "<ms> <pieces>\n" to the file in one write. A file that cannot be
  // opened or written is ignored.
  void Line(std::initializer_list<TracePiece> pieces);
  void Line(const char* text) { Line({TracePiece(text)}); }
  // Appends `<ms> <label> "<line>"` for each line of text (split at '\n',
  // a long one in pieces), built on the stack: it allocates nothing, so the
  // Java VM's hooks may call it on any thread.
  void QuotedLines(const char* label, const char* text, std::size_t length);

 private:
  HostServices* host_;
  std::string path_;
  std::uint32_t start_ = 0;
};

// The trace to hand on: null when off.
inline Trace* Active(Trace& trace) { return trace.On() ? &trace : nullptr; }

// The text of a quoted piece, with its quotes.
std::string Quote(std::string_view text);

// Why a registry value was not read: " not read, error E", and ", N bytes"
// when it was too large for its buffer.
std::string ReadFailure(long status, std::uint32_t count);

// The build this launcher is: its version and which of win32, win64, native.
const char* BuildDescription();

}  // namespace quenlet
