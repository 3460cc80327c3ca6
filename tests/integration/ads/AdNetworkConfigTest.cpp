// The server config's adNetwork section: defaults, a valid override, and a clear text for each fault.

#include <gtest/gtest.h>

#include <string>

#include "mirvo/server/Config.h"

namespace mirvo::server {
namespace {

using nlohmann::ordered_json;

// Feeds small server configs to ServerConfig::FromJson and checks either the values read or the
// exact error text. Read wraps an adNetwork section in a config that otherwise holds just a
// cipherKey, so the outcome turns on that section. A null section is left out of the config
// altogether, which is how the tests ask for the defaults.
std::optional<ServerConfig> Read(ordered_json adNetwork, std::string* error) {
    ordered_json j{{"cipherKey", "k"}};
    if (!adNetwork.is_null()) j["adNetwork"] = std::move(adNetwork);
    return ServerConfig::FromJson(j, error);
}

TEST(AdNetworkConfigTest, AValidSectionIsReadAndAMissingOneKeepsTheDefaults) {
    std::string error;
    auto none = Read(nullptr, &error);
    ASSERT_TRUE(none) << error;
    EXPECT_EQ(none->adNetwork.answer, "fill");
    EXPECT_EQ(none->adNetwork.videoSeconds, 5);

    // The braces decide the JSON type: a list of pairs that each start with a text becomes an
    // object, as for units, while the extra level around the creative makes a list holding one
    // object.
    auto c = Read({{"appId", "app-2"},
                   {"units", {{"u-r", "rewarded"}}},
                   {"answer", "noFill"},
                   {"videoSeconds", 2.5},
                   {"creatives", {{{"headline", "H"}, {"body", "B"}, {"action", "A"}}}}},
                  &error);
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->adNetwork.appId, "app-2");
    ASSERT_EQ(c->adNetwork.units.size(), 1u);
    EXPECT_EQ(c->adNetwork.units[0].second, "rewarded");
    EXPECT_EQ(c->adNetwork.answer, "noFill");
    // 2.5 has an exact binary form, so comparing doubles for equality is sound here.
    EXPECT_EQ(c->adNetwork.videoSeconds, 2.5);
    ASSERT_EQ(c->adNetwork.creatives.size(), 1u);
    EXPECT_EQ(c->adNetwork.creatives[0].action, "A");
}

TEST(AdNetworkConfigTest, EachFaultIsRefusedNamingTheSetting) {
    // Each entry pairs one faulty section with its full message. The two videoSeconds cases
    // differ: 0 is a number just outside the range, "5" is a text and not a number.
    const std::pair<ordered_json, std::string> cases[] = {
        {"fill", "setting \"adNetwork\" must be an object"},
        {{{"appId", ""}}, "setting \"adNetwork.appId\" must be a text that is not empty"},
        {{{"units", {{"u", "video"}}}},
         "setting \"adNetwork.units\" must map each ad unit to banner, interstitial or rewarded"},
        {{{"answer", "sometimes"}}, "setting \"adNetwork.answer\" must be \"fill\", \"noFill\" or \"fail\""},
        {{{"videoSeconds", 0}},
         "setting \"adNetwork.videoSeconds\" must be a number of seconds above 0, at most 600"},
        {{{"videoSeconds", "5"}},
         "setting \"adNetwork.videoSeconds\" must be a number of seconds above 0, at most 600"},
        {{{"creatives", ordered_json::array()}},
         "setting \"adNetwork.creatives\" must be a non-empty list of {headline, body, action} texts"},
        {{{"creatives", {{{"headline", 3}}}}},
         "setting \"adNetwork.creatives\" must be a non-empty list of {headline, body, action} texts"},
    };
    for (const auto& [section, message] : cases) {
        SCOPED_TRACE(section.dump());
        // A fresh string for each case, so a message left by an earlier one can't satisfy the
        // comparison.
        std::string error;
        EXPECT_FALSE(Read(section, &error));
        EXPECT_EQ(error, message);
    }
    // The social provider may not take the ad network's path.
    std::string error;
    // Read can only set adNetwork, so this config goes to FromJson directly. "/ads" is refused
    // with the same text as a badly formed prefix.
    EXPECT_FALSE(
        ServerConfig::FromJson({{"cipherKey", "k"}, {"socialProvider", {{"pathPrefix", "/ads"}}}}, &error));
    EXPECT_EQ(error, "setting \"socialProvider.pathPrefix\" must look like /graph");
}

}  // namespace
}  // namespace mirvo::server
