#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "openvpn/ConfigurationBuilder.h"
#include "openvpn/ConfigurationParser.h"
#include "openvpn/ProviderConfiguration.h"

namespace {

using openvpn::ConfigurationParser;
using Lines = std::vector<std::string>;

const Lines kServerList = {"client",
                           "dev tun",
                           "proto udp",
                           "remote 203.0.113.101 1194",
                           "resolv-retry infinite",
                           "nobind",
                           "persist-key",
                           "persist-tun",
                           "remote-cert-tls server",
                           "cipher AES-256-GCM",
                           "auth SHA256",
                           "comp-lzo",
                           "verb 3",
                           "key-direction 1",
                           "setenv CLIENT_CERT 0",
                           "<ca>",
                           "-----BEGIN CERTIFICATE-----",
                           "MIIBdummyCA",
                           "-----END CERTIFICATE-----",
                           "</ca>",
                           "<key>",
                           "-----BEGIN PRIVATE KEY-----",
                           "c2VjcmV0",
                           "-----END PRIVATE KEY-----",
                           "</key>",
                           "<tls-auth>",
                           "ab12",
                           "</tls-auth>"};

TEST(ConfigurationParserTest, AcceptsAServerListConfigurationAndKeepsItsOrder) {
  openvpn::ParseOptions options;
  options.returnsStripped = true;
  auto outcome = ConfigurationParser::parsed(kServerList, options);
  ASSERT_TRUE(outcome) << outcome.error().localizedDescription;
  const auto& configuration = outcome->configuration;
  ASSERT_EQ(configuration.directives.size(), 18u);
  EXPECT_EQ(configuration.directives[3].name, "remote");
  EXPECT_EQ(configuration.directives[3].arguments, (Lines{"203.0.113.101", "1194"}));
  EXPECT_EQ(configuration.find("key")->inlineContent,
            "-----BEGIN PRIVATE KEY-----\nc2VjcmV0\n-----END PRIVATE KEY-----");
  // The stripped copy keeps the tags and drops every key byte.
  const auto& stripped = *outcome->strippedLines;
  EXPECT_EQ(stripped[15], "<ca>");
  for (const auto& line : stripped) EXPECT_EQ(line.find("c2VjcmV0"), std::string::npos);

  // The rendered text parses back to the same configuration.
  const std::string text = configuration.rendered();
  Lines again;
  for (std::size_t start = 0, end; start < text.size(); start = end + 1) {
    end = text.find('\n', start);
    again.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(ConfigurationParser::parsed(again)->configuration, configuration);
}

TEST(ConfigurationParserTest, ReadsCRLFQuotesAndComments) {
  auto outcome = ConfigurationParser::parsed(
      {"# downloaded\r", "remote \"host name\" 1194 udp # nearest\r", "; note\r", "<ca>\r",
       "line one\r", "</ca>\r", "verify-x509-name 'CN=a b' name"});
  ASSERT_TRUE(outcome) << outcome.error().localizedDescription;
  const auto& directives = outcome->configuration.directives;
  ASSERT_EQ(directives.size(), 3u);
  EXPECT_EQ(directives[0].arguments, (Lines{"host name", "1194", "udp"}));
  EXPECT_EQ(directives[1].inlineContent, "line one");
  EXPECT_EQ(outcome->configuration.rendered(),
            "remote \"host name\" 1194 udp\n<ca>\nline one\n</ca>\n"
            "verify-x509-name \"CN=a b\" name\n");
}

TEST(ConfigurationParserTest, RefusesWhatWouldRunLoadOrTouchFilesNamingDirectiveAndLine) {
  struct Case {
    std::string line;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"up /bin/sh", "Unsupported directive \"up\" at line 2"},
      {"route-up x", "Unsupported directive \"route-up\" at line 2"},
      {"plugin /lib/x.so", "Unsupported directive \"plugin\" at line 2"},
      {"script-security 2", "Unsupported directive \"script-security\" at line 2"},
      {"config other.ovpn", "Unsupported directive \"config\" at line 2"},
      {"log /tmp/x", "Unsupported directive \"log\" at line 2"},
      {"status /tmp/x", "Unsupported directive \"status\" at line 2"},
      {"management 127.0.0.1 7505", "Unsupported directive \"management\" at line 2"},
      {"ca /etc/ca.pem", "Unsupported directive \"ca\" at line 2"},
      {"tls-auth ta.key 1", "Unsupported directive \"tls-auth\" at line 2"},
      {"auth-user-pass /etc/creds", "Unsupported directive \"auth-user-pass\" at line 2"},
      {"dev tap", "Unsupported directive \"dev\" at line 2"},
      {"setenv opt block-outside-dns", "Unsupported directive \"setenv\" at line 2"},
      {"frobnicate", "Unsupported directive \"frobnicate\" at line 2"},
      {"<connection>", "Unsupported directive \"connection\" at line 2"},
      {"remote \"open", "Unterminated quote at line 2"},
      {"remote a\nup /bin/sh", "Control character at line 2"},
      {"<ca>", "Unterminated <ca> block at line 2"},
      // What the engine itself refuses when it starts.
      {"remote " + std::string(243, 'a') + " 1194",
       "Line longer than 254 characters for the engine at line 2"},
      {"setenv X 1", "Unsupported directive \"setenv\" at line 2"},
      {"peer-fingerprint AB:CD", "Unsupported directive \"peer-fingerprint\" at line 2"},
      {"peer-fingerprint", "Unsupported directive \"peer-fingerprint\" at line 2"},
      {"<peer-fingerprint>\nAB:CD\n</peer-fingerprint>",
       "Unsupported directive \"peer-fingerprint\" at line 2"},
  };
  for (const auto& c : cases) {
    // A block stands on lines of its own; a line feed anywhere else stays inside its line.
    Lines lines = {"client", c.line};
    if (c.line.front() == '<' && c.line.find('\n') != std::string::npos) {
      lines = {"client"};
      for (std::size_t start = 0, end = 0; end != std::string::npos; start = end + 1) {
        end = c.line.find('\n', start);
        lines.push_back(c.line.substr(start, end - start));
      }
    }
    auto outcome = ConfigurationParser::parsed(lines);
    ASSERT_FALSE(outcome) << c.line;
    EXPECT_EQ(outcome.error().localizedDescription.substr(0, c.message.size()), c.message);
  }
  // A block cannot close early for the engine and smuggle lines after it.
  auto smuggled = ConfigurationParser::parsed({"<ca>", "</ca> up /bin/sh", "</ca>"});
  EXPECT_EQ(smuggled.error().localizedDescription, "Unexpected tag inside <ca> block at line 2");
}

// Up to what the engine takes: engine_options_check runs the real engine on such configurations.
TEST(ConfigurationParserTest, AcceptsWhatTheEngineTakesAtItsLimits) {
  std::string fingerprint = "AB";
  for (int i = 1; i < 32; ++i) fingerprint += ":0f";
  const Lines lines = {"remote " + std::string(242, 'a') + " 1194",  // 254 characters
                       "setenv XY 1",
                       "peer-fingerprint " + fingerprint,
                       "<peer-fingerprint>",
                       fingerprint,
                       "",
                       "# the next one",
                       fingerprint,
                       "</peer-fingerprint>"};
  auto outcome = ConfigurationParser::parsed(lines);
  ASSERT_TRUE(outcome) << outcome.error().localizedDescription;
  EXPECT_EQ(outcome->configuration.directives.size(), 4u);
}

TEST(ConfigurationParserTest, GeneratesTheProtocolTheProviderReads) {
  auto parsed = ConfigurationParser::parsed(kServerList);
  // The provider reads the text it saved: the same configuration, and errors name the text's
  // own line numbers.
  std::string text;
  for (const auto& line : kServerList) text += line + "\r\n";
  EXPECT_EQ(ConfigurationParser::parsedText(text)->configuration, parsed->configuration);
  EXPECT_EQ(ConfigurationParser::parsedText("client\n\nup /bin/sh").error().localizedDescription,
            "Unsupported directive \"up\" at line 3");
  auto built = openvpn::ConfigurationBuilder(parsed->configuration).build();
  auto generated = openvpn::generatedTunnelProtocol(built, "com.example.tunnel", "group.example",
                                                    std::nullopt, std::nullopt);
  ASSERT_TRUE(generated);
  EXPECT_EQ(generated->providerBundleIdentifier, "com.example.tunnel");
  EXPECT_EQ(generated->serverAddress, "203.0.113.101");
  auto settings = openvpn::providerSettings(generated->providerConfiguration);
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->appGroup, "group.example");
  EXPECT_EQ(settings->configurationText, built.rendered());

  // An empty configuration parses, but names no server to connect to.
  auto empty = ConfigurationParser::parsed({});
  ASSERT_TRUE(empty);
  auto none =
      openvpn::generatedTunnelProtocol(empty->configuration, "b", "g", std::nullopt, std::nullopt);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().localizedDescription, "The configuration names no remote server");
}

}  // namespace
