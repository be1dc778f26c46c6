// The faucet page: address checks, the page's policy and form, and grants
// that a wallet can spend at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "devnet/devnet_process.h"
#include "devnet/faucet.h"
#include "sdk/keys.h"
#include "sdk/rpc/rpc_client.h"
#include "sdk/script.h"
#include "sdk/signing.h"

namespace tavro::devnet {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::DevnetProcess;
using testing::httpRequest;
using testing::IoThread;

// A fixed private key, so every test derives the same devnet, mainnet and testnet addresses from
// it.
const sdk::PrivateKey kKey(std::string(63, '5') + "1");

// Percent-encodes every byte that is not a letter or digit as %XX in uppercase hex, so
// "tavrodev:q" becomes "tavrodev%3Aq" and a space becomes %20 rather than '+'; the unsigned char
// loop keeps std::isalnum defined for bytes above 127.
std::string formValue(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c)) {
      out.push_back(static_cast<char>(c));
    } else {
      // Four bytes hold '%', two hex digits and the terminating NUL.
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", c);
      out += escape;
    }
  }
  return out;
}

// Posts the form as the page would, with the control token; only the address is encoded, so grant
// must already be form-safe.
testing::HttpReply submit(const DevnetProcess& devnet, const std::string& address, const std::string& grant) {
  return httpRequest(devnet.httpPort(), "POST", "/faucet",
                     "token=" + testing::controlToken() + "&address=" + formValue(address) + "&grant=" + grant);
}

TEST(FaucetAddress, OnlyADevnetAddressPasses) {
  const std::string devnetAddress = kKey.toAddress("devnet").toString();
  std::string upper = devnetAddress;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Leading and trailing whitespace and an all-uppercase copy must both be accepted.
  for (const std::string& good : {devnetAddress, "  " + devnetAddress + "\n", upper}) {
    EXPECT_EQ(faucetAddressProblem(good, "tavrodev"), std::nullopt) << good;
  }
  // Each bad input is paired with a fragment that the returned message must contain.
  const struct {
    std::string text;
    const char* problem;
  } bad[] = {
      {"", "Paste a devnet address"},
      {" \n\t", "Paste a devnet address"},
      {devnetAddress.substr(0, devnetAddress.size() - 1), "not a valid address"},
      {"tavrodev:" + std::string(61, 'q'), "not a valid address"},
      {kKey.toAddress("mainnet").toString(), "This is a tavro: address of another network"},
      {kKey.toAddress("testnet-10").toString(), "This is a tavrotest: address"},
  };
  for (const auto& c : bad) {
    auto problem = faucetAddressProblem(c.text, "tavrodev");
    ASSERT_TRUE(problem.has_value()) << c.text;
    EXPECT_THAT(*problem, HasSubstr(c.problem)) << c.text;
  }
}

TEST(FaucetPage, ServedUnderAStrictPolicyAndRefusesBadInputOnThePage) {
  DevnetProcess devnet({"--block-ms", "0"});
  auto page = httpRequest(devnet.httpPort(), "GET", "/");
  EXPECT_EQ(page.status, 200u);
  EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
  // Under this policy the page may load no scripts, takes styles only from its own origin, can
  // post forms only back to itself and cannot be framed.
  EXPECT_EQ(page.headers["content-security-policy"],
            "default-src 'none'; style-src 'self'; form-action 'self'; frame-ancestors 'none'; base-uri 'none'");
  EXPECT_THAT(page.body, HasSubstr("<label for=\"address\">Devnet address</label>"));
  EXPECT_THAT(page.body, HasSubstr("<form method=\"post\" action=\"/faucet\">"));
  // The page carries no script at all, which the policy above would block anyway.
  EXPECT_THAT(page.body, Not(HasSubstr("<script")));
  EXPECT_EQ(httpRequest(devnet.httpPort(), "GET", "/faucet.css").contentType, "text/css; charset=utf-8");

  // A mainnet address is refused with 400, and the re-rendered form marks the field invalid and
  // shows the reason as an alert.
  auto foreign = submit(devnet, kKey.toAddress("mainnet").toString(), "coins");
  EXPECT_EQ(foreign.status, 400u);
  EXPECT_THAT(foreign.body, HasSubstr("aria-invalid=\"true\""));
  EXPECT_THAT(foreign.body, HasSubstr("role=\"alert\">This is a tavro: address of another network"));

  // Markup in the address is echoed back HTML-escaped inside the value attribute, never as live
  // tags.
  auto markup = submit(devnet, "\"><script>alert(1)</script>", "coins");
  EXPECT_EQ(markup.status, 400u);
  EXPECT_THAT(markup.body, Not(HasSubstr("<script>")));
  EXPECT_THAT(markup.body, HasSubstr("value=\"&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;\""));

  // An unknown grant name is refused even with a valid devnet address.
  EXPECT_EQ(submit(devnet, kKey.toAddress("devnet").toString(), "everything").status, 400u);
  // A request without the token and with a malformed percent escape is refused.
  EXPECT_EQ(httpRequest(devnet.httpPort(), "POST", "/faucet", "address=%zz&grant=coins").status, 400u);
  // The faucet path answers only POST.
  EXPECT_EQ(httpRequest(devnet.httpPort(), "GET", "/faucet").status, 405u);
  auto balance = httpRequest(devnet.httpPort(), "GET", "/api/v1/addresses/" + kKey.toAddress("devnet").toString() + "/balance");
  EXPECT_EQ(balance.json()["balance_tavi"], 0) << "nothing was paid for a refused form";
}

TEST(FaucetGrants, PayCoinsAndMatureMiningCoinsThatCanBeSpentAtOnce) {
  DevnetProcess devnet({"--block-ms", "0", "--daa-per-block", "100"});
  const std::string address = kKey.toAddress("devnet").toString();

  // Whitespace around the address is trimmed, so the grant still goes to the address itself.
  auto coins = submit(devnet, " " + address + "\n", "coins");
  EXPECT_EQ(coins.status, 200u);
  EXPECT_THAT(coins.body, HasSubstr("role=\"status\">Sent 1,000 TVO in 10 coins to " + address));
  auto balance = httpRequest(devnet.httpPort(), "GET", "/api/v1/addresses/" + address + "/balance");
  // 1,000 TVO at 100,000,000 tavi per TVO.
  EXPECT_EQ(balance.json()["balance_tavi"], 1000 * 100'000'000ull);

  auto mining = submit(devnet, address, "mining");
  EXPECT_EQ(mining.status, 200u);
  // 500 coins of 0.1 TVO each, that is 10,000,000 tavi per coin.
  EXPECT_THAT(mining.body, HasSubstr("Sent 500 mining coins of 0.1 TVO to " + address));

  IoThread io;
  sdk::RpcClient client(io.io().get_executor(), {devnet.rpcUrl(), sdk::Encoding::Borsh, "devnet"});
  io.run(client.connect());
  auto entries = io.run(client.getUtxosByAddresses({address})).entries;
  std::vector<sdk::UtxoEntry> mined;
  for (const auto& entry : entries) {
    // Only coinbase-flagged outputs are the mining grant; the coins grant is not counted here.
    if (entry.isCoinbase) mined.push_back(entry);
  }
  ASSERT_EQ(mined.size(), 500u);
  EXPECT_EQ(mined[0].amount, 10'000'000u);

  // Eighty of them in one consolidation-sized transaction: accepted, so mature.
  mined.resize(80);
  sdk::Transaction tx;
  for (const auto& coin : mined) tx.inputs.push_back({coin.outpoint, {}, 0, 1, coin});
  // 80 inputs of 10,000,000 tavi make 800,000,000; the single output takes 770,000,000 and leaves
  // 30,000,000 as fee.
  tx.outputs.push_back({80 * 10'000'000 - 30'000'000, sdk::payToAddressScript(address)});
  std::vector<sdk::PrivateKey> keys{kKey};
  tx = sdk::signTransaction(tx, keys, true);
  // The node answering with the same id that was computed locally shows it accepted spending
  // coinbase outputs straight away.
  EXPECT_EQ(io.run(client.submitTransaction({tx, false})).transactionId, sdk::transactionId(tx));
  // The disconnect is posted onto the client's io context rather than called from the test thread.
  boost::asio::post(io.io(), [&] { client.disconnect(); });
}

}  // namespace
}  // namespace tavro::devnet
