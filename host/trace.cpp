#include "host/trace.h"

namespace quenlet {
namespace {

// Formatting is done by hand and with std::to_string, which the launcher
// already links: the printf family would add its own formatter to the exe.
constexpr char kTraceVariable[] = "QUENLET_TRACE";
constexpr char kHexDigits[] = "0123456789ABCDEF";

// One byte of a quoted piece into out (room for 4): printable ASCII but the
// double quote as it is, any other byte as \xNN. Returns the bytes written.
std::size_t QuoteByte(unsigned char byte, char* out) {
  if (byte >= 0x20 && byte < 0x7F && byte != '"') {
    out[0] = static_cast<char>(byte);
    return 1;
  }
  out[0] = '\\';
  out[1] = 'x';
  out[2] = kHexDigits[byte >> 4];
  out[3] = kHexDigits[byte & 0xF];
  return 4;
}

// The decimal digits of number at out's start; returns how many.
std::size_t PutDecimal(std::uint32_t number, char* out) {
  char digits[10];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  for (std::size_t i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
  return count;
}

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

void Trace::QuotedLines(const char* label, const char* text, std::size_t length) {
  if (!On()) return;
  // A piece of at most kPiece bytes, quoted, fits the buffer with the stamp,
  // the label's first 64 bytes, the quotes and the newline.
  constexpr std::size_t kPiece = 200;
  char line[16 + 64 + 3 + 4 * kPiece];
  std::size_t at = 0;
  while (at < length) {
    std::size_t end = at;
    while (end < length && end - at < kPiece && text[end] != '\n') ++end;
    if (end > at) {
      std::size_t size = PutDecimal(host_->GetTickCount() - start_, line);
      line[size++] = ' ';
      for (const char* p = label; *p != '\0' && p - label < 64; ++p) line[size++] = *p;
      line[size++] = '"';
      for (std::size_t i = at; i < end; ++i) size += QuoteByte(static_cast<unsigned char>(text[i]), line + size);
      line[size++] = '"';
      line[size++] = '\n';
      host_->AppendToFile(path_.c_str(), line, static_cast<std::uint32_t>(size));
    }
    at = end < length && text[end] == '\n' ? end + 1 : end;
  }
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
  char quoted[4];
  for (unsigned char byte : text_) line->append(quoted, QuoteByte(byte, quoted));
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
