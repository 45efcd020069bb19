#include "host/trace.h"

namespace quenlet {
namespace {

// Formatting is done by hand and with std::to_string, which the launcher
// already links: the printf family would add its own formatter to the exe.
constexpr char kTraceVariable[] = "QUENLET_TRACE";
constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

Trace::Trace(HostServices& host) : host_(&host) {
  char buffer[kMaxPath];
  std::uint32_t length = host.GetEnvironmentVariableA(kTraceVariable, buffer, kMaxPath);
  if (length == 0) return;
  if (length < kMaxPath) {
    path_.assign(buffer, length);
  } else {
    // Longer than a path buffer: read it again whole, into a buffer of the
    // size it asked for.
    std::string value(length, '\0');
    std::uint32_t again = host.GetEnvironmentVariableA(kTraceVariable, &value[0], length);
    if (again == 0 || again >= length) return;
    path_.assign(value.data(), again);
  }
  start_ = host.GetTickCount();
}

void Trace::Line(std::initializer_list<TracePiece> pieces) {
  if (!On()) return;
  std::string line = std::to_string(host_->GetTickCount() - start_);
  line += ' ';
  for (const TracePiece& piece : pieces) piece.AppendTo(&line);
  line += '\n';
  // A line longer than a write can take is not cut: it is left out.
  const std::uint64_t size = line.size();
  if (size > UINT32_MAX) return;
  host_->AppendToFile(path_.c_str(), line.data(), static_cast<std::uint32_t>(size));
}

TracePiece TracePiece::Quoted(const char* text) {
  TracePiece piece(text);
  if (text != nullptr) piece.kind_ = kQuoted;
  return piece;
}

TracePiece TracePiece::Quoted(std::string_view text) {
  TracePiece piece(text);
  piece.kind_ = kQuoted;
  return piece;
}

void TracePiece::AppendTo(std::string* line) const {
  if (kind_ == kNumber) {
    *line += std::to_string(number_);
    return;
  }
  if (kind_ == kText) {
    line->append(text_.data(), text_.size());
    return;
  }
  *line += '"';
  for (unsigned char byte : text_) {
    if (byte >= 0x20 && byte < 0x7F && byte != '"') {
      *line += static_cast<char>(byte);
    } else {
      *line += "\\x";
      *line += kHexDigits[byte >> 4];
      *line += kHexDigits[byte & 0xF];
    }
  }
  *line += '"';
}

std::string Quote(std::string_view text) {
  std::string quoted;
  TracePiece::Quoted(text).AppendTo(&quoted);
  return quoted;
}

std::string ReadFailure(long status, std::uint32_t count) {
  std::string text;
  TracePiece(" not read, error ").AppendTo(&text);
  TracePiece(status).AppendTo(&text);
  if (status == kErrorMoreData) {
    TracePiece(", ").AppendTo(&text);
    TracePiece(count).AppendTo(&text);
    TracePiece(" bytes").AppendTo(&text);
  }
  return text;
}

const char* BuildDescription() { return "quenlet " QUENLET_VERSION " (" QUENLET_BUILD ")"; }

}  // namespace quenlet
