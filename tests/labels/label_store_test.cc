// The sealed label book: nothing of a label in the clear, another key opens
// nothing, a record that cannot be opened is kept aside, and the rules a
// label is written by (cleaning, refs, the wallet's own addresses, times).
#include <gtest/gtest.h>

#include <map>

#include "chat/chat_store.h"
#include "labels/label_store.h"
#include "sdk/error.h"

namespace tavro::labels {
namespace {

// Two different 64-character hex texts used as label keys. A record sealed under one must fail to
// open under the other.
const std::string kKeyA = "1f" + std::string(62, 'a');
const std::string kKeyB = "2e" + std::string(62, 'b');
// Each address is the devnet prefix plus 61 characters. Only kOwnAddress is treated as the
// wallet's own in the writing tests.
const std::string kChatAddress = "tavrodev:qz" + std::string(59, 'q');
const std::string kOwnAddress = "tavrodev:qp" + std::string(59, 'p');
const std::string kOtherAddress = "tavrodev:qr" + std::string(59, 'r');
// A 64-character lower-case id. A later case writes the same id in upper case and expects it to
// land on this entry.
const std::string kTxId = std::string(62, 'a') + "01";
// The current time passed to every write. Labels stored in these tests carry it, and a later time
// is cut back to it.
constexpr int64_t kNow = 1'781'000'000'000;

// An in-memory ChatRecordStore. std::map keeps keys sorted, and existing iterators stay valid
// while set adds entries. refuseReads makes every get throw, which stands for a store that cannot
// be read.
class MemoryRecords : public chat::ChatRecordStore {
 public:
  std::optional<std::string> get(std::string_view key) override {
    if (refuseReads) throw Error("database is locked");
    auto it = records.find(std::string(key));
    if (it == records.end()) return std::nullopt;
    return it->second;
  }
  // Assigning through operator[] overwrites any earlier value under the same key.
  void set(std::string_view key, std::string_view value) override { records[std::string(key)] = std::string(value); }
  std::map<std::string, std::string> records;
  bool refuseReads = false;
};

// Builds a book with one transaction label and one label on the own address, both stamped kNow.
// This lets tests compare whole books after a round trip.
LabelBook bookWith(std::string text) {
  LabelBook book;
  book.transactions[kTxId] = Label{text, kNow};
  book.addresses[kOwnAddress] = Label{text + " (address)", kNow};
  return book;
}

TEST(LabelStore, TheRecordHoldsNoLabelNorRefInTheClearAndOpensBack) {
  // The em dash and the combining mark after "a" check that the text comes back byte for byte.
  const LabelBook book = bookWith("Rent for March — Ma\u0308rz");
  MemoryRecords records;
  saveLabels(records, kChatAddress, kKeyA, book);
  ASSERT_EQ(records.records.size(), 1u);
  const auto& [key, record] = *records.records.begin();
  EXPECT_EQ(key, "tavro.labels.v1." + kChatAddress);
  // Looks for pieces of the label, the id and the address in the record. substr(9) drops the 9
  // characters "tavrodev:" so that only the address body is searched.
  for (const std::string& clear : {std::string("Rent"), std::string("March"), kTxId, kOwnAddress.substr(9)}) {
    EXPECT_EQ(record.find(clear), std::string::npos) << clear;
  }
  // Opening with the same key gives back an equal book, and setAside stays false.
  const StoredLabels loaded = loadLabels(records, kChatAddress, kKeyA);
  EXPECT_FALSE(loaded.setAside);
  EXPECT_EQ(loaded.book, book);
  // A fresh nonce each time: the same book never seals to the same text.
  EXPECT_NE(sealLabelBook(book, kKeyA), sealLabelBook(book, kKeyA));
}

TEST(LabelStore, OnlyTheLabelKeyOfThisWalletOpensTheRecord) {
  const std::string sealed = sealLabelBook(bookWith("x"), kKeyA);
  EXPECT_FALSE(tryOpenLabelRecord(sealed, kKeyB));
  // The conversations' key of the same wallet is another key.
  const std::string plain = labelBookToJson(bookWith("x")).dump();
  // Seals the same plain JSON with the chat store key derived from kKeyA. tryOpenLabelRecord with
  // kKeyA must reject it, so labels are not sealed under the chat key.
  const std::string asChat = chat::sealRecord(
      {reinterpret_cast<const uint8_t*>(plain.data()), plain.size()}, chat::deriveChatStoreKey(kKeyA));
  EXPECT_FALSE(tryOpenLabelRecord(asChat, kKeyA));
  EXPECT_TRUE(tryOpenLabelRecord(sealed, kKeyA));
}

TEST(LabelStore, ARecordThatCannotBeOpenedIsKeptAsideAndNeverOverwritten) {
  std::string damaged = sealLabelBook(bookWith("kept"), kKeyA);
  // A character well inside the sealed data: near its end, a flip could land
  // on base64's padding bits and change nothing.
  const size_t inside = damaged.find("\"data\":\"") + 16;
  // Swapping A and B always changes the character and keeps it a base64 letter.
  damaged[inside] = damaged[inside] == 'A' ? 'B' : 'A';
  // Three unreadable records: tampered ciphertext, text that is not JSON, and a book sealed under
  // the other key. Each must end in an empty book with the original moved aside.
  for (const std::string& record : {damaged, std::string("not json"), sealLabelBook(bookWith("theirs"), kKeyB)}) {
    MemoryRecords records;
    const std::string key = labelStoreKey(kChatAddress);
    records.records[key] = record;
    const StoredLabels loaded = loadLabels(records, kChatAddress, kKeyA);
    EXPECT_TRUE(loaded.setAside);
    EXPECT_EQ(loaded.book, LabelBook{});
    // The store now holds the original key and one aside copy.
    ASSERT_EQ(records.records.size(), 2u);
    // Picks whichever of the two entries is not the label key itself.
    auto aside = std::next(records.records.begin(), records.records.begin()->first == key ? 1 : 0);
    EXPECT_TRUE(aside->first.starts_with(key + ".unreadable.")) << aside->first;
    EXPECT_EQ(aside->second, record);
    // The iterator stays valid across set, so this shows that saving a new book leaves the aside
    // copy byte for byte as it was.
    saveLabels(records, kChatAddress, kKeyA, bookWith("new"));
    EXPECT_EQ(aside->second, record);
  }
}

TEST(LabelStore, AStoreThatCannotBeReadIsAnErrorNotAnEmptyBook) {
  MemoryRecords records;
  records.records[labelStoreKey(kChatAddress)] = sealLabelBook(bookWith("kept"), kKeyA);
  records.refuseReads = true;
  // A read failure must throw Error, not come back as an empty book that a following save would
  // write over the kept labels.
  EXPECT_THROW(loadLabels(records, kChatAddress, kKeyA), Error);
}

TEST(LabelWrites, CleaningAndRefs) {
  struct Case {
    const char* name;
    LabelWrite write;
    // std::nullopt means nothing ends up stored under kTxId.
    std::optional<std::string> kept;  // the transaction's label afterwards
  };
  // A right-to-left mark followed by non-Latin letters. It must come through cleaning unchanged.
  const std::string rtl = "\u200F\u05E9\u05DB\u05D9\u05E8\u05D5\u05EA";
  // In order: trimming and folding CR LF to one space; dropping NUL, ESC and DEL but keeping
  // "[31m"; an upper-case id landing on the lower-case entry; a 65-character ref refused; an
  // unknown type refused.
  const std::vector<Case> cases = {
      {"line breaks and tabs fold to spaces", {"tx", kTxId, "  rent\r\nfor\tMarch \n"}, "rent for March"},
      {"control characters are dropped", {"tx", kTxId, std::string("a\0b\x1b[31mc\x7f", 11)}, "ab[31mc"},
      {"right-to-left marks are kept", {"tx", kTxId, rtl}, rtl},
      {"HTML is plain text", {"tx", kTxId, "<img src=x onerror=alert(1)>"}, "<img src=x onerror=alert(1)>"},
      {"an upper-case id is the same transaction", {"tx", std::string(62, 'A') + "01", "up"}, "up"},
      {"a ref that is no id is refused", {"tx", kTxId + "0", "long"}, std::nullopt},
      {"an unknown type is refused", {"pubkey", kTxId, "key"}, std::nullopt},
  };
  for (const Case& c : cases) {
    LabelBook book;
    // The ownership check accepts everything, and each case makes one write. That write must count
    // as exactly one of stored or invalid.
    const LabelWriteCounts counts = writeLabels(book, {c.write}, [](const std::string&) { return true; }, kNow);
    auto it = book.transactions.find(kTxId);
    EXPECT_EQ(it == book.transactions.end() ? std::nullopt : std::optional(it->second.text), c.kept) << c.name;
    EXPECT_EQ(counts.stored + counts.invalid, 1u) << c.name;
  }
}

TEST(LabelWrites, TenThousandCharactersAreCutToWholeCodePoints) {
  std::string longText;
  // Each "é" is two bytes in UTF-8. The cut keeps the first kMaxLabelCharacters code points, which
  // is twice as many bytes, so no sequence is split.
  for (int i = 0; i < 10'000; ++i) longText += "é";
  LabelBook book;
  writeLabels(book, {{"tx", kTxId, longText}}, [](const std::string&) { return true; }, kNow);
  EXPECT_EQ(book.transactions[kTxId].text, longText.substr(0, kMaxLabelCharacters * 2));
}

TEST(LabelWrites, AddressesOfAnotherWalletTimesAndRemovals) {
  LabelBook book = bookWith("old");
  const auto own = [](const std::string& address) { return address == kOwnAddress; };
  // Four writes. Another wallet's address is counted as notThisWallet and not stored. The own
  // address has a future time. Whitespace-only text removes the existing label. A new 64-character
  // id is stored, giving stored = 2.
  const LabelWriteCounts counts = writeLabels(book,
                                              {{"addr", kOtherAddress, "theirs"},
                                               {"addr", kOwnAddress, "savings", kNow + 86'400'000},
                                               {"tx", kTxId, " \n "},
                                               {"tx", std::string(64, 'b'), "fresh"}},
                                              own, kNow);
  EXPECT_EQ(counts.notThisWallet, 1u);
  EXPECT_EQ(counts.stored, 2u);
  EXPECT_EQ(counts.removed, 1u);
  EXPECT_FALSE(book.addresses.contains(kOtherAddress));
  EXPECT_EQ(book.addresses[kOwnAddress], (Label{"savings", kNow}));  // a future time is kept as now
  EXPECT_FALSE(book.transactions.contains(kTxId));
  EXPECT_EQ(book.transactions[std::string(64, 'b')], (Label{"fresh", kNow}));
}

TEST(Contacts, NamesAreCleanedCutAndKeptSealedWithTheLabels) {
  LabelBook book = bookWith("x");
  // The name is trimmed, its newline becomes a space, and its markup is kept. "Ana <b>Café</b> "
  // is 16 code points, so z's fill the rest up to kMaxContactNameCharacters. The return value is
  // the stored name.
  EXPECT_EQ(writeContact(book, kOtherAddress, "  Ana\n<b>Café</b> " + std::string(100, 'z'), kNow),
            "Ana <b>Café</b> " + std::string(kMaxContactNameCharacters - 16, 'z'));
  MemoryRecords records;
  saveLabels(records, kChatAddress, kKeyA, book);
  EXPECT_EQ(records.records.begin()->second.find("Ana"), std::string::npos);
  EXPECT_EQ(loadLabels(records, kChatAddress, kKeyA).book, book);
  // A whitespace-only name returns "" and removes the contact. That was the book's only contact.
  EXPECT_EQ(writeContact(book, kOtherAddress, " \t ", kNow), "");
  EXPECT_TRUE(book.contacts.empty());
  // A book written before contacts existed still opens.
  nlohmann::json older = labelBookToJson(bookWith("y"));
  // JSON without a "contacts" member still parses, which gives a book equal to one built without
  // contacts.
  older.erase("contacts");
  EXPECT_EQ(labelBookFromJson(older), bookWith("y"));
}

}  // namespace
}  // namespace tavro::labels
