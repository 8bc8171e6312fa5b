// The text sink that painting writes to: a string to append to or an output stream.
//
// Escape sequences are written by code that must not allocate, so the sink is a tiny
// type-erased handle (a target pointer and one function per operation) rather than a virtual
// class hierarchy or a temporary string. Numbers are formatted into a stack buffer. Every
// write reports success; a stream that has failed makes every later write fail, and painting
// stops at the first failure.
#pragma once

#include <charconv>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace morvane::paint {

class Writer {
 public:
  explicit Writer(std::string& out) : target_(&out), write_(&append_to_string), stream_(nullptr) {}
  explicit Writer(std::ostream& out) : target_(&out), write_(&write_to_stream), stream_(&out) {}

  bool write_str(std::string_view text) { return write_(target_, text); }
  bool write_char(char ch) { return write_(target_, std::string_view(&ch, 1)); }
  // Decimal, without leading zeros.
  bool write_u32(std::uint32_t n) {
    char buffer[10];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, n);
    (void)ec;  // ten digits always suffice
    return write_str(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
  }

  // The stream behind this writer, or null when it appends to a string. A value's own display
  // goes through the stream's `operator<<` so that the caller's width and alignment apply.
  std::ostream* stream() const { return stream_; }

 private:
  static bool append_to_string(void* target, std::string_view text) {
    static_cast<std::string*>(target)->append(text);
    return true;
  }
  static bool write_to_stream(void* target, std::string_view text) {
    auto& os = *static_cast<std::ostream*>(target);
    os.write(text.data(), static_cast<std::streamsize>(text.size()));
    return !os.fail();
  }

  void* target_;
  bool (*write_)(void*, std::string_view);
  std::ostream* stream_;
};

}  // namespace morvane::paint
