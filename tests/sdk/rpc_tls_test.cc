// "wss://" against an in-process node with a self-signed certificate made
// here: trusted explicitly it works; a certificate for another host name, or
// one nobody trusts, is refused.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/asio/ssl/context.hpp>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <memory>

#include "rpc_test_node.h"
#include "sdk/rpc/rpc_client.h"

namespace tavro::sdk {
namespace {

namespace asio = boost::asio;
using ::testing::HasSubstr;
using testing::errorOf;
using testing::runOn;
using testing::TestNode;

// PEM text of one certificate and its private key. It is loaded into the server context and, as
// trusted PEM, into the client options.
struct SelfSigned {
  std::string certificatePem;
  std::string privateKeyPem;
};

// Copies the memory BIO's contents by the length it reports, since the buffer has no terminating
// null.
std::string bioText(BIO* bio) {
  char* data = nullptr;
  long size = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<size_t>(size));
}

// A P-256 certificate for `dnsName`, valid for a day.
SelfSigned makeCertificate(const std::string& dnsName) {
  // The same key goes into the certificate and signs it, so the certificate is self-signed.
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
  if (!key) throw std::runtime_error("key generation failed");
  std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
  // The value 2 selects X.509 v3, which the extensions added below require.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
  // Backdated by 60 seconds so the certificate is already valid at handshake time; notAfter is
  // 86400 seconds from now.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
  X509_set_pubkey(cert.get(), key.get());
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(dnsName.c_str()), -1,
                             -1, 0);
  // The issuer name is set to the subject name, to match the self-signature.
  X509_set_issuer_name(cert.get(), name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The certificate is passed as both issuer and subject, so the extensions are built against
  // itself.
  X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
  // The subject alternative name carries dnsName, which host-name verification compares with the
  // URL's host. CA:TRUE lets the certificate act as its own trust anchor in the client's store.
  for (auto [nid, value] : {std::pair{NID_subject_alt_name, "DNS:" + dnsName},
                            std::pair{NID_basic_constraints, std::string("critical,CA:TRUE")}}) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    X509_add_ext(cert.get(), ext, -1);
    X509_EXTENSION_free(ext);
  }
  if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) throw std::runtime_error("signing failed");

  std::unique_ptr<BIO, decltype(&BIO_free)> certBio(BIO_new(BIO_s_mem()), BIO_free);
  std::unique_ptr<BIO, decltype(&BIO_free)> keyBio(BIO_new(BIO_s_mem()), BIO_free);
  PEM_write_bio_X509(certBio.get(), cert.get());
  // The key is written with no cipher and no passphrase, so use_private_key reads it without a
  // password callback.
  PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
  return {bioText(certBio.get()), bioText(keyBio.get())};
}

std::shared_ptr<asio::ssl::context> serverContext(const SelfSigned& identity) {
  auto ctx = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_server);
  // Both the chain and the key are read from in-memory PEM buffers; nothing touches the file
  // system.
  ctx->use_certificate_chain(asio::buffer(identity.certificatePem));
  ctx->use_private_key(asio::buffer(identity.privateKeyPem), asio::ssl::context::pem);
  return ctx;
}

// The certificate names localhost and the client trusts exactly that certificate, so the handshake
// passes. The follow-up calls show requests flow over TLS: three addresses give three entries.
TEST(RpcTls, TrustedCertificateForTheRightHostConnects) {
  asio::io_context io;
  SelfSigned identity = makeCertificate("localhost");
  TestNode node(io, serverContext(identity));
  RpcClientOptions options{"wss://localhost:" + std::to_string(node.port()), Encoding::Borsh, "devnet"};
  options.trustedCertificatesPem = identity.certificatePem;
  RpcClient client(io.get_executor(), options);
  runOn(io, client.connect({ConnectStrategy::Fallback, 5000}));
  EXPECT_EQ(runOn(io, client.getServerInfo()).networkId, "devnet");
  auto utxos = runOn(io, client.getUtxosByAddresses({"tavrodev:a", "tavrodev:b", "tavrodev:c"}));
  EXPECT_EQ(utxos.entries.size(), 3u);
}

TEST(RpcTls, RefusesCertificatesItCannotTrust) {
  struct Case {
    const char* name;
    std::string certificateHost;
    bool trustIt;
  };
  // Each case builds a fresh context, certificate and node. The first certificate is trusted but
  // names another host; the second names the right host but is not trusted.
  for (const Case& c : {Case{"certificate for another host", "node.other.example", true},
                        Case{"certificate not in the trust store", "localhost", false}}) {
    SCOPED_TRACE(c.name);
    asio::io_context io;
    SelfSigned identity = makeCertificate(c.certificateHost);
    TestNode node(io, serverContext(identity));
    std::string url = "wss://localhost:" + std::to_string(node.port());
    RpcClientOptions options{url, Encoding::Borsh, "devnet"};
    if (c.trustIt) options.trustedCertificatesPem = identity.certificatePem;
    RpcClient client(io.get_executor(), options);
    // Both cases expect the client's URL prefix followed by the same OpenSSL reason, so a host
    // mismatch also shows up as a verification failure.
    EXPECT_THAT(errorOf(io, client.connect({ConnectStrategy::Fallback, 5000})),
                AllOf(HasSubstr("Could not connect to the node at " + url + ": "), HasSubstr("certificate verify failed")));
    // A failed handshake must leave the client disconnected.
    EXPECT_FALSE(client.isConnected());
  }
}

}  // namespace
}  // namespace tavro::sdk
