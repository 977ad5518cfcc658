// Fuzzes the frame reader with the input cut into random chunks: every "\n" must yield exactly
// one frame, no frame may hold more than the limit or a "\n", and a line never depends on how
// the bytes were chunked. Complete lines also go through the decoder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/request_decoder.h"
#include "session/frame_reader.h"

namespace {

std::vector<qf::InputFrame> read_in_chunks(std::string_view input, std::string_view chunk_sizes) {
  qf::FrameReader reader;
  std::vector<qf::InputFrame> frames;
  std::size_t start = 0;
  std::size_t pick = 0;
  while (start < input.size()) {
    std::size_t size = input.size() - start;
    if (!chunk_sizes.empty()) {
      size = 1 + static_cast<unsigned char>(chunk_sizes[pick++ % chunk_sizes.size()]) * 37 % 8192;
    }
    const std::string_view chunk = input.substr(start, size);
    std::size_t position = 0;
    while (position < chunk.size()) {
      if (auto frame = reader.next(chunk, position)) frames.push_back(std::move(*frame));
    }
    start += chunk.size();
  }
  return frames;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t split = data[0] % 16;
  if (size < 1 + split) return 0;
  const std::string_view chunk_sizes(reinterpret_cast<const char*>(data + 1), split);
  const std::string_view input(reinterpret_cast<const char*>(data + 1 + split), size - 1 - split);

  const std::vector<qf::InputFrame> chunked = read_in_chunks(input, chunk_sizes);
  const std::vector<qf::InputFrame> whole = read_in_chunks(input, {});
  std::size_t newlines = 0;
  for (const char c : input) newlines += c == '\n' ? 1 : 0;
  if (chunked.size() != newlines || whole.size() != newlines) std::abort();

  for (std::size_t i = 0; i < chunked.size(); ++i) {
    const qf::InputFrame& frame = chunked[i];
    if (frame.kind != whole[i].kind || frame.line != whole[i].line) std::abort();
    if (frame.line.size() > qf::kMaxFrameBytes || frame.line.find('\n') != std::string::npos) {
      std::abort();
    }
    if (frame.kind == qf::InputFrame::Kind::line) (void)qf::decode_request(frame.line);
  }
  return 0;
}
