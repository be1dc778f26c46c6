// Keeps the chain across restarts: an append-only file of records, each
//   length u32 · CRC-32 of the body u32 · body
// where the body is a kind byte and then
//   1 (block):         hash [32] · selected parent [32] · DAA score u64 ·
//                      blue score u64 · timestamp u64 · nonce u64 ·
//                      u32 count of transactions, each a u32-length byte
//                      string in the transaction serialisation
//   2 (IPFS content):  the content as a u32-length byte string
//   3 (merging block): as 1, with a u32 count of merged parents and their
//                      hashes [32] each after the selected parent; a block
//                      with a single parent is always written as kind 1
// All integers little-endian. A record cut short by a crash, or one whose
// checksum fails, ends the log: it and everything after it are dropped.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "devnet/block.h"

namespace tavro::devnet {

class BlockLog {
 public:
  struct Contents {
    std::vector<Block> blocks;           // in the order added, ids and hashes filled
    std::vector<std::string> ipfsObjects;
    uint64_t droppedBytes = 0;           // torn or damaged tail that was cut off
  };

  // Opens `dir`/chain.log, creating the folder and the file when missing.
  // Throws tavro::Error when the file cannot be opened.
  explicit BlockLog(const std::filesystem::path& dir);
  ~BlockLog();
  BlockLog(const BlockLog&) = delete;
  BlockLog& operator=(const BlockLog&) = delete;

  // Reads every intact record and truncates the file after the last one.
  Contents readAll();

  // Appends one record; throws tavro::Error when the write fails.
  void appendBlock(const Block& block);
  void appendIpfsObject(std::string_view content);

 private:
  void append(const std::vector<uint8_t>& body);

  std::filesystem::path path_;
  int fd_ = -1;
};

}  // namespace tavro::devnet
