// The host crates' entry point, driven with wire buffers as the Rust side writes them: the
// answers' exact bytes, the stops for malformed input, and corrupt buffers that must each end
// in an answer or a stop (under the sanitizer build, without a memory fault).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern "C" {
std::uint32_t morvane_bridge_call(std::uint32_t op, const std::uint8_t* input,
                                  std::size_t input_len, std::uint8_t** output,
                                  std::size_t* output_len) noexcept;
void morvane_bridge_free(std::uint8_t* buffer, std::size_t len) noexcept;
}

namespace morvane::host {
namespace {

enum class Op : std::uint32_t {
#define MORVANE_OP(name, code) name = code,
#include "ops.def"
#undef MORVANE_OP
};

using Bytes = std::vector<std::uint8_t>;

struct Answer {
  std::uint32_t status;
  Bytes bytes;
  std::string text() const { return std::string(bytes.begin(), bytes.end()); }
};

Answer call(Op op, const Bytes& input) {
  std::uint8_t* output = nullptr;
  std::size_t len = 0;
  std::uint32_t status = morvane_bridge_call(static_cast<std::uint32_t>(op), input.data(),
                                             input.size(), &output, &len);
  Answer answer{status, output ? Bytes(output, output + len) : Bytes()};
  if (output) morvane_bridge_free(output, len);
  return answer;
}

// A buffer as the Rust side writes one.
class Wire {
 public:
  Wire& u8(std::uint8_t value) {
    bytes_.push_back(value);
    return *this;
  }
  Wire& varint(std::uint64_t value) {
    while (value >= 0x80) {
      bytes_.push_back(static_cast<std::uint8_t>(value | 0x80));
      value >>= 7;
    }
    bytes_.push_back(static_cast<std::uint8_t>(value));
    return *this;
  }
  Wire& text(std::string_view value) {
    varint(value.size());
    bytes_.insert(bytes_.end(), value.begin(), value.end());
    return *this;
  }
  // A leaf's text in a stream: a four-byte little-endian length, then the bytes.
  Wire& fixed(std::string_view value) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(value.size() >> 8 * i));
    bytes_.insert(bytes_.end(), value.begin(), value.end());
    return *this;
  }
  Wire& ident(std::string_view text) { return u8(5).fixed(text); }
  Wire& punct(char ch) { return u8(6).u8(static_cast<std::uint8_t>(ch)); }
  Wire& literal(std::string_view text) { return u8(8).fixed(text); }
  Bytes bytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

// Each leaf sent comes back as a copy of itself, by handle, and each group with its span.
TEST(Bridge, EchoAnswersEveryLeafWithACopy) {
  Wire w;
  w.varint(1).ident("a").ident("r#type").u8(7).u8(':').punct(':');
  w.u8(2).u8(3).literal("b\"x\\\"y\"suffix").u8(0).u8(0);
  w.u8(4).u8(0).u8(0);
  Answer answer = call(Op::Echo, w.bytes());
  ASSERT_EQ(answer.status, 0u) << answer.text();
  EXPECT_EQ(answer.bytes, (Bytes{5, 1, 5, 2, 5, 3, 5, 4, 2, 10, 3, 16, 5, 11, 0, 0, 4, 24, 0, 0}));
}

TEST(Bridge, MalformedInputAndUnknownOperationsAreStops) {
  const std::pair<Bytes, const char*> cases[] = {
      {{1, 9}, "malformed bridge input: token tag"},
      {{1, 1}, "malformed bridge input: unexpected end"},
      {{1, 5, 5, 0, 0, 0, 'a'}, "malformed bridge input: text runs past the end"},
      {{1, 0, 0}, "malformed bridge input: trailing bytes"},
      {{0xff, 0xff, 0xff, 0xff, 0x0f, 0}, "malformed bridge input: stream base handle"},
  };
  for (const auto& [input, message] : cases) {
    Answer answer = call(Op::Echo, input);
    EXPECT_EQ(answer.status, 1u);
    EXPECT_EQ(answer.text(), message);
  }
  Answer unknown = call(static_cast<Op>(99), {0});
  EXPECT_EQ(unknown.status, 1u);
  EXPECT_EQ(unknown.text(), "unknown bridge operation 99");
  Answer nope = call(Op::Derive, Wire().text("Nope").varint(1).u8(0).bytes());
  EXPECT_EQ(nope.status, 1u);
  EXPECT_EQ(nope.text(), "no exported derive named `Nope`");
}

// `k = 7` as a tree: every token a copy of the one sent; then that node sent back, converted.
TEST(Bridge, MetaItemsCrossWholeBothWays) {
  Answer tree =
      call(Op::MetaFromTokens, Wire().varint(1).ident("k").punct('=').literal("7").u8(0).bytes());
  ASSERT_EQ(tree.status, 0u) << tree.text();
  // A value; a key/value pair: its path, its `=` and its value, each a stream of one copy.
  EXPECT_EQ(tree.bytes, (Bytes{1, 2, 5, 1, 0, 5, 2, 0, 5, 3, 0}));

  auto node = [](std::string_view value) {
    Wire w;
    w.u8(2).varint(1).ident("k").u8(0).varint(2).punct('=').u8(0).varint(3).literal(value).u8(0);
    return w;
  };
  Answer value = call(Op::MetaValue, node("7").u8(3).u8(0).u8(8).text("u8").bytes());
  ASSERT_EQ(value.status, 0u) << value.text();
  EXPECT_EQ(value.bytes, (Bytes{1, 1, '7'}));
  // A failure: a diagnostic (error, its message, one span: the value's handle).
  Answer wrong = call(Op::MetaValue, node("256").u8(3).u8(0).u8(8).text("u8").bytes());
  ASSERT_EQ(wrong.status, 0u) << wrong.text();
  std::string message = "integer literal out of range for `u8`";
  Bytes expected{0, 0, static_cast<std::uint8_t>(message.size())};
  expected.insert(expected.end(), message.begin(), message.end());
  expected.insert(expected.end(), {1, 3, 0});
  EXPECT_EQ(wrong.bytes, expected);
  Answer description = call(Op::MetaDescription, node("\"s\"").bytes());
  ASSERT_EQ(description.status, 0u) << description.text();
  EXPECT_EQ(description.bytes.size(), 1u);
  // A node whose path is not one stops.
  Answer bad = call(Op::MetaDescription, Wire().u8(0).varint(1).literal("1").u8(0).bytes());
  EXPECT_EQ(bad.status, 1u);
  EXPECT_EQ(bad.text(), "malformed bridge input: meta item path");
}

// Copies of a valid buffer with bytes changed, dropped, inserted and cut off, the same every
// run: each call answers or stops, and never reads or writes out of bounds.
TEST(Bridge, CorruptBuffersAnswerOrStop) {
  Wire derive;
  derive.text("FromMeta").varint(1);
  derive.punct('#').u8(3).ident("meta").u8(1).ident("naked").u8(0).u8(0);
  derive.ident("struct").ident("S").u8(2);
  derive.ident("a").punct(':').ident("Option").u8(7).u8('<').ident("String").punct('>');
  derive.punct(',').ident("r#b").punct(':').u8(3).ident("u8").punct(';').literal("4").u8(0);
  derive.u8(0).u8(0);
  Wire value;
  value.u8(3).varint(1).ident("l").u8(0).u8(0).varint(2);
  value.varint(5).ident("a").punct(',').ident("b").punct('=').literal("\"x\"").u8(0);
  value.u8(6);
  const std::pair<Op, Bytes> valid[] = {{Op::Derive, derive.bytes()},
                                        {Op::MetaValue, value.bytes()}};
  std::uint64_t state = 0x9e3779b97f4a7c15u;
  auto next = [&state](std::size_t bound) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<std::size_t>(state % (bound ? bound : 1));
  };
  for (const auto& [op, bytes] : valid) {
    Answer answer = call(op, bytes);
    ASSERT_EQ(answer.status, 0u) << answer.text();
    int stopped = 0;
    for (int i = 0; i < 2000; ++i) {
      Bytes corrupt = bytes;
      for (std::size_t n = 1 + next(3); n > 0; --n) {
        std::size_t at = next(corrupt.size() + 1);
        switch (i % 4) {
          case 0:
            if (at < corrupt.size()) corrupt[at] = static_cast<std::uint8_t>(next(256));
            break;
          case 1:
            if (at < corrupt.size()) corrupt.erase(corrupt.begin() + at);
            break;
          case 2:
            corrupt.insert(corrupt.begin() + at, static_cast<std::uint8_t>(next(256)));
            break;
          default:
            corrupt.resize(at);
        }
      }
      Answer got = call(op, corrupt);
      ASSERT_LE(got.status, 1u);
      stopped += got.status == 1;
    }
    EXPECT_GT(stopped, 500);
  }
}

}  // namespace
}  // namespace morvane::host
