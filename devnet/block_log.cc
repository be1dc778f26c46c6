/*
 * Persists blocks and IPFS contents as framed records in one append-only file. append() prefixes
 * each encoded body with its length and CRC-32, then writes it through the descriptor opened with
 * O_APPEND. readAll() reads the whole file separately and decodes records until it reaches one
 * that is short, fails its checksum, has an unknown kind or does not decode; it then truncates the
 * file after the last good record. appendBlock() and decodeBlock() must keep the same field order.
 */
#include "devnet/block_log.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "sdk/error.h"
#include "sdk/rpc/codec.h"

namespace tavro::devnet {
namespace {

// Record kinds, stored as the first byte of each body; kRecordHeader is the u32 length plus the
// u32 CRC.
constexpr uint8_t kBlockRecord = 1;
constexpr uint8_t kIpfsRecord = 2;
constexpr uint8_t kMergingBlockRecord = 3;
constexpr size_t kRecordHeader = 8;

// zlib CRC-32 of the body alone, seeded with 0; the header is not covered.
uint32_t crcOf(std::span<const uint8_t> data) {
  return static_cast<uint32_t>(crc32(0L, data.data(), static_cast<uInt>(data.size())));
}

// Little-endian: the bytes 01 02 00 00 read as 0x0201, that is 513.
uint32_t readU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Reads fields in appendBlock()'s order; the merged-parent list is present only for kind 3.
// Transaction ids are not stored, so each is recomputed from its decoded transaction, while the
// stored block hash is taken as read.
Block decodeBlock(sdk::rpc::Reader& r, bool merging) {
  Block block;
  block.hash = r.hash();
  block.selectedParent = r.hash();
  if (merging) {
    size_t count = r.count(32);
    for (size_t i = 0; i < count; ++i) block.mergedParents.push_back(r.hash());
  }
  block.daaScore = r.u64();
  block.blueScore = r.u64();
  block.timestampMs = r.u64();
  block.nonce = r.u64();
  size_t count = r.count(4);
  block.transactions.reserve(count);
  block.txIds.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    block.transactions.push_back(sdk::deserializeTransaction(r.byteView()));
    block.txIds.push_back(sdk::transactionId(block.transactions.back()));
  }
  return block;
}

}  // namespace

// An error from create_directories is ignored here; a missing folder then shows up as the open()
// failure below. O_APPEND puts every write at the end of the file, and mode 0600 applies only when
// the file is created.
BlockLog::BlockLog(const std::filesystem::path& dir) : path_(dir / "chain.log") {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd_ < 0) throw Error("cannot open " + path_.string() + ": " + std::strerror(errno));
}

BlockLog::~BlockLog() {
  if (fd_ >= 0) ::close(fd_);
}

BlockLog::Contents BlockLog::readAll() {
  // Reads through its own stream rather than fd_; fd_ serves only for truncating.
  std::ifstream in(path_, std::ios::binary);
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Contents contents;
  size_t pos = 0;
  // Each pass needs a full 8-byte header; fewer leftover bytes count as a torn tail.
  while (data.size() - pos >= kRecordHeader) {
    uint32_t length = readU32(&data[pos]);
    uint32_t crc = readU32(&data[pos + 4]);
    // A body holds at least its kind byte, so a zero length ends the scan, like a length that runs
    // past the end of the data.
    if (length == 0 || length > data.size() - pos - kRecordHeader) break;
    std::span<const uint8_t> body(&data[pos + kRecordHeader], length);
    if (crcOf(body) != crc) break;
    try {
      sdk::rpc::Reader r(body.subspan(1));
      // Kinds 1 and 3 share one decoder, which is told whether to read the merged-parent list.
      if (body[0] == kBlockRecord || body[0] == kMergingBlockRecord) {
        contents.blocks.push_back(decodeBlock(r, body[0] == kMergingBlockRecord));
      } else if (body[0] == kIpfsRecord) {
        contents.ipfsObjects.push_back(r.string());
      } else {
        break;
      }
      // Bytes left over after the fields, like any decoding Error caught below, also end the scan
      // at this record.
      r.expectEnd();
    } catch (const Error&) {
      break;
    }
    pos += kRecordHeader + length;
  }
  // Everything from the first bad record on is counted and cut off. For example, a 100-byte file
  // whose good records end at byte 90 drops 10 bytes and is truncated to 90.
  contents.droppedBytes = data.size() - pos;
  if (contents.droppedBytes > 0 && ::ftruncate(fd_, static_cast<off_t>(pos)) != 0) {
    throw Error("cannot truncate " + path_.string() + ": " + std::strerror(errno));
  }
  return contents;
}

void BlockLog::appendBlock(const Block& block) {
  sdk::rpc::Writer w;
  // Kind 1 is used when there are no merged parents, so such blocks keep the shorter layout.
  w.u8(block.mergedParents.empty() ? kBlockRecord : kMergingBlockRecord);
  w.hash(block.hash);
  w.hash(block.selectedParent);
  if (!block.mergedParents.empty()) {
    w.u32(static_cast<uint32_t>(block.mergedParents.size()));
    for (const auto& parent : block.mergedParents) w.hash(parent);
  }
  w.u64(block.daaScore);
  w.u64(block.blueScore);
  w.u64(block.timestampMs);
  w.u64(block.nonce);
  w.u32(static_cast<uint32_t>(block.transactions.size()));
  // Each transaction is written as a length-prefixed byte string; txIds are left out and rebuilt
  // when reading.
  for (const auto& tx : block.transactions) w.bytes(sdk::serializeTransaction(tx));
  append(w.take());
}

void BlockLog::appendIpfsObject(std::string_view content) {
  sdk::rpc::Writer w;
  w.u8(kIpfsRecord);
  w.string(content);
  append(w.take());
}

void BlockLog::append(const std::vector<uint8_t>& body) {
  std::vector<uint8_t> record;
  record.reserve(kRecordHeader + body.size());
  uint32_t length = static_cast<uint32_t>(body.size());
  uint32_t crc = crcOf(body);
  // Length and then CRC, each least significant byte first, as readU32() expects.
  for (int shift = 0; shift < 32; shift += 8) record.push_back(static_cast<uint8_t>(length >> shift));
  for (int shift = 0; shift < 32; shift += 8) record.push_back(static_cast<uint8_t>(crc >> shift));
  record.insert(record.end(), body.begin(), body.end());
  // One write per record: a crash leaves at most one torn record at the end.
  size_t written = 0;
  while (written < record.size()) {
    ssize_t n = ::write(fd_, record.data() + written, record.size() - written);
    // A write interrupted by a signal is retried, and a short write continues from where it
    // stopped; a zero-length or failed write throws.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw Error("cannot write " + path_.string() + ": " + std::strerror(errno));
    written += static_cast<size_t>(n);
  }
}

}  // namespace tavro::devnet
