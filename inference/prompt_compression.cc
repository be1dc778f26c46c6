/*
 * Turns prompt text into the marked raw-DEFLATE form and back. compressPrompt writes the marker
 * and deflates the whole text in one Z_FINISH call into a buffer sized in advance. expandPrompt
 * returns unmarked bytes as a copy and inflates marked ones chunk by chunk, refusing output past
 * kMaxExpandedPromptBytes. The shared negative window size keeps both directions on raw DEFLATE,
 * with no zlib header or checksum.
 */
#include "inference/prompt_compression.h"

#include <zlib.h>

#include <algorithm>

#include "sdk/error.h"

namespace tavro::inference {
namespace {

// Negative window bits select raw DEFLATE with a 2^15-byte window, and compressPrompt and
// expandPrompt must use the same value.
constexpr int kRawDeflateWindowBits = -15;

}  // namespace

sdk::Bytes compressPrompt(std::string_view text) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, kRawDeflateWindowBits, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw Error("could not start prompt compression");
  }
  sdk::Bytes out(kCompressedPromptMarker.begin(), kCompressedPromptMarker.end());
  // deflateBound gives the worst-case output for this many input bytes, so the single Z_FINISH
  // call below has room to finish, and Z_STREAM_END is the only status taken as success.
  out.resize(out.size() + deflateBound(&stream, text.size()));
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = out.data() + kCompressedPromptMarker.size();
  stream.avail_out = static_cast<uInt>(out.size() - kCompressedPromptMarker.size());
  const int status = deflate(&stream, Z_FINISH);
  const size_t written = stream.total_out;
  deflateEnd(&stream);
  if (status != Z_STREAM_END) throw Error("prompt compression failed");
  // total_out counts only deflated bytes, so the marker length is added back before the unused
  // slack is trimmed.
  out.resize(kCompressedPromptMarker.size() + written);
  return out;
}

sdk::Bytes expandPrompt(std::span<const uint8_t> plaintext) {
  const bool compressed = plaintext.size() >= kCompressedPromptMarker.size() &&
                          std::equal(kCompressedPromptMarker.begin(), kCompressedPromptMarker.end(), plaintext.begin());
  // Input shorter than the marker, or not starting with it, is returned unchanged as a copy.
  if (!compressed) return sdk::Bytes(plaintext.begin(), plaintext.end());

  z_stream stream{};
  if (inflateInit2(&stream, kRawDeflateWindowBits) != Z_OK) throw Error("could not start prompt expansion");
  const std::span<const uint8_t> deflated = plaintext.subspan(kCompressedPromptMarker.size());
  stream.next_in = const_cast<Bytef*>(deflated.data());
  stream.avail_in = static_cast<uInt>(deflated.size());

  sdk::Bytes text;
  std::array<uint8_t, 16384> chunk;
  int status = Z_OK;
  bool tooLarge = false;
  // Each pass refills the 16 KiB chunk. When inflate reports Z_STREAM_END, that last chunk is
  // still appended before the loop condition ends it. A marker with nothing after it gets
  // Z_BUF_ERROR and is reported as damaged.
  while (status == Z_OK) {
    stream.next_out = chunk.data();
    stream.avail_out = static_cast<uInt>(chunk.size());
    // Z_BUF_ERROR (no progress possible: the input ended early) ends the loop.
    status = inflate(&stream, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) break;
    const size_t produced = chunk.size() - stream.avail_out;
    // The limit is checked before appending, so text never grows past the limit, and output of
    // exactly 4,194,304 bytes is still accepted.
    if (text.size() + produced > kMaxExpandedPromptBytes) {
      tooLarge = true;
      break;
    }
    text.insert(text.end(), chunk.begin(), chunk.begin() + static_cast<ptrdiff_t>(produced));
  }
  // inflateEnd runs before either throw below, so the stream state is released on every path.
  inflateEnd(&stream);
  if (tooLarge) throw Error("compressed prompt expands beyond the size limit");
  if (status != Z_STREAM_END) throw Error("compressed prompt is damaged");
  return text;
}

}  // namespace tavro::inference
