/*
 * Gives the core tests a real CoreApplication running on fake platform services, with hooks that
 * write down what they were asked to do. A test drives it by calling methods on g, answering
 * requests through the fake http, and moving the clock with Advance. The store and the loop belong
 * to the fixture and not to the application, so they outlive a rebuild by MakeApp.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mirvo/core/CoreApplication.h"
#include "mirvo/platform/testing/Fakes.h"

namespace mirvo::test {

inline const std::string kAssetsDir = std::string(MIRVO_SOURCE_DIR) + "/assets";

// A file that cannot be loaded is reported as a test failure, and a default configuration is
// returned so that the test can still go on.
inline ClientConfig TestConfig() {
    std::string error;
    auto config = ClientConfig::LoadFile(kAssetsDir + "/config/client.json", &error);
    EXPECT_TRUE(config) << error;
    return config.value_or(ClientConfig{});
}

// A screen that records what the shared routines asked of it.
struct RecordingLobby : LobbyHooks {
    Element::Ptr root = Element::Create("lobby");
    std::vector<std::string> calls;
    std::function<void()> lastRetry;

    // The popups start hidden, so one found active was switched on by the code under test. The
    // root owns them, and the hooks hold plain pointers into it.
    RecordingLobby() {
        internetConnectivityPopup = root->AddChild(Element::Create("internetConnectivityPopup"));
        serverIssuePopup = root->AddChild(Element::Create("serverIssuePopup"));
        loadingPopup = root->AddChild(Element::Create("loadingPopup"));
        internetConnectivityPopup->SetActive(false);
        serverIssuePopup->SetActive(false);
        loadingPopup->SetActive(false);
    }
    void OfferRetry(const std::string&, std::function<void()> retry) override {
        calls.push_back("OfferRetry");
        lastRetry = std::move(retry);
    }
    void ShowGuestProfilePicture(const std::string& name) override { calls.push_back("guest:" + name); }
    void SetWatchVideoAmountText(const std::string& text) override { calls.push_back("video:" + text); }
    void SetBalanceText(const std::string& text) override { calls.push_back("balance:" + text); }
    void SignOut() override { calls.push_back("SignOut"); }
    void ConnectGlobalSocketIfNeeded() override { calls.push_back("ConnectGlobalSocket"); }
    void OnProfileApplied() override { calls.push_back("OnProfileApplied"); }
    void RebuildVariationCatalogue() override { calls.push_back("RebuildVariationCatalogue"); }
};

struct RecordingFlow : AppFlowHooks {
    std::vector<std::string> calls;
    void HideSplashScreen() override { calls.push_back("HideSplashScreen"); }
    void GameStart() override { calls.push_back("GameStart"); }
};

// A fresh application on fake platform services for every test.
struct CoreTest : ::testing::Test, mirvo::testing::FakePlatform {
    std::unique_ptr<CoreApplication> app;
    GLOBALS* g = nullptr;

    void SetUp() override { MakeApp(); }
    // Destroys the application while the hooks declared in derived fixtures still exist; their
    // members would otherwise be gone before it.
    void TearDown() override { app.reset(); }

    void MakeApp() {
        // The old application goes first, so two never share the loop and store. Pointers taken
        // from it, including earlier copies of g, are invalid afterwards.
        app.reset();
        app = std::make_unique<CoreApplication>(
            CoreServices{loop, store, device, http, logger, TestConfig(), kAssetsDir});
        g = &app->globals();
    }
    void Advance(double seconds) { testing::Advance(clock, loop, seconds); }
};

}  // namespace mirvo::test
