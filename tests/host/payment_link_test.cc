/*
 * Pins which command-line arguments isPaymentLink treats as payment links, and how
 * PendingPaymentLink holds them. The table accepts a "tavro:" or "tavrodev:" scheme in any case
 * with a non-empty rest. It refuses other or look-alike schemes, embedded white space or control
 * bytes, and lengths above kMaxPaymentLinkBytes. PendingPaymentLink keeps only the newest offered
 * link and hands it out once.
 */
#include "host/core/payment_link.h"

#include <gtest/gtest.h>

#include <string>

namespace tavro::host {
namespace {

TEST(PaymentLink, RecognisesTheNetworksLinksOfSaneSize) {
  const std::string address = "tavro:qr8n4zsv5rfsw9gak4q7j7m9nc0ss0ncrcn9l6q6jhmwdl2xkpyl2u8xx5lm3c";
  struct Case {
    std::string argument;
    bool link;
  };
  const Case cases[] = {
      {address, true},
      {address + "?amount=1.5&message=Table%20%26%20chairs", true},
      {"TAVRO:QR8N4Z", true},
      {"tavro:", false},
      {"tavro", false},
      {"tavrodev:qr8n4z?amount=2", true},
      {"tavrotest:", false},
      {"bitcoin:qr8n4z", false},
      {"tavro-x:qr8n4z", false},
      {"--tavro:qr8n4z", false},
      {"tavro:qr8n4z message", false},
      {std::string("tavro:qr8n4z\nx"), false},
      {std::string("tavro:qr8n4z\0x", 14), false},
      {"tavro:" + std::string(kMaxPaymentLinkBytes - 6, 'q'), true},
      {"tavro:" + std::string(kMaxPaymentLinkBytes - 5, 'q'), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isPaymentLink(c.argument), c.link) << c.argument.substr(0, 40);
  }
}

TEST(PaymentLink, KeepsTheNewestLinkUntilTakenOnce) {
  PendingPaymentLink pending;
  EXPECT_EQ(pending.take(), std::nullopt);
  // A second offer replaces the first before any take, so only "tavro:second" is ever seen.
  pending.offer("tavro:first");
  pending.offer("tavro:second");
  EXPECT_EQ(pending.take(), "tavro:second");
  EXPECT_EQ(pending.take(), std::nullopt);
}

}  // namespace
}  // namespace tavro::host
