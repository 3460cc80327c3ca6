#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "mirvo/net/HandRecorder.h"
#include "mirvo/platform/HandHistory.h"
#include "mirvo/platform/testing/Fakes.h"

namespace mirvo {
namespace {

// A recorded deal: the user (id 77, Meera) in seat 3 wins a show against seat 5 after a side show.
Json RecordedDeal() {
    std::ifstream in(std::string(MIRVO_SOURCE_DIR) + "/tests/screenshot/table/fixtures/deal_show.json");
    std::stringstream s;
    s << in.rdbuf();
    return json::Parse(s.str()).value_or(Json::array());
}

struct Recording {
    explicit Recording(std::int64_t user = 77) : recorder(history, clock, [user] { return user; }) {}
    void Feed(const Json& events, std::size_t from = 0, std::size_t to = SIZE_MAX) {
        for (std::size_t i = from; i < events.size() && i < to; ++i) {
            clock.Set(clock.Now() + 0.5);
            recorder.OnTableEvent(json::Text(events[i], "event"), Json::array({events[i]["payload"]}));
        }
    }
    testing::ManualClock clock;
    MemoryHandHistory history;
    HandRecorder recorder;
};

TEST(HandRecorder, KeepsTheUsersDealWithItsSummaryAndEvents) {
    const Json deal = RecordedDeal();
    ASSERT_EQ(json::Text(deal.back(), "event"), "roundComplete");
    Recording r;
    r.clock.SetUtcStart(1'700'000'000'000);
    r.Feed(deal);
    EXPECT_FALSE(r.recorder.recording());
    const auto list = r.history.Newest(10);
    ASSERT_EQ(list.size(), 1u);
    const Json s = json::Parse(list[0].summary).value_or(Json());
    EXPECT_EQ(json::Int(s, "seat"), 3);
    EXPECT_EQ(json::Int(s, "tableId"), 52);
    EXPECT_EQ(json::Text(s, "userName"), "Meera");
    EXPECT_EQ(json::Text(s, "variationCode"), "1");
    EXPECT_EQ(json::Int(s, "boot"), 100);
    // Boot 100, chaal 200 twice, side show 200, raise 800; the pot of 3500 won.
    EXPECT_EQ(json::Int(s, "stake"), 1500);
    EXPECT_EQ(json::Int(s, "won"), 3500);
    EXPECT_EQ(json::Int(s, "net"), 2000);
    EXPECT_EQ(s["cards"], Json::parse(R"([{"rank":4,"suit":1},{"rank":12,"suit":1},{"rank":3,"suit":1}])"));
    // Seat 2's hand in the side show, seat 5's at the show.
    ASSERT_EQ(s["shown"].size(), 2u);
    EXPECT_EQ(json::Text(s["shown"][0], "name"), "Diya");
    EXPECT_EQ(json::Text(s["shown"][1], "name"), "Isha");
    EXPECT_EQ(s["shown"][1]["cards"],
              Json::parse(R"([{"rank":2,"suit":3},{"rank":4,"suit":2},{"rank":4,"suit":3}])"));
    EXPECT_EQ(s["winners"], Json::parse(R"(["Meera"])"));
    EXPECT_FALSE(s.contains("fair"));
    EXPECT_EQ(list[0].playedAt, 1'700'000'000 + static_cast<std::int64_t>(deal.size() * 0.5));

    // Every event as received, led by the table's tableInit; times count from roundInit.
    const Json events = json::Parse(r.history.Find(list[0].id)->events).value_or(Json());
    ASSERT_EQ(events.size(), deal.size());
    EXPECT_EQ(json::Text(events[0], "event"), "tableInit");
    EXPECT_TRUE(json::Bool(events[0], "prelude"));
    EXPECT_EQ(json::Text(events[1], "event"), "roundInit");
    EXPECT_DOUBLE_EQ(json::Float(events[1], "t"), 0.0);
    EXPECT_DOUBLE_EQ(json::Float(events.back(), "t"), 0.5 * (deal.size() - 2));
    EXPECT_EQ(events[5]["args"][0], deal[5]["payload"]);
}

TEST(HandRecorder, DealBoundaries) {
    const Json deal = RecordedDeal();
    {
        // Not dealt in: another user's deal is not kept.
        Recording r(999);
        r.Feed(deal);
        EXPECT_TRUE(r.history.Newest(10).empty());
    }
    {
        // Events before the first roundInit and a deal cut short by the next roundInit are not kept; the
        // next whole deal is, without the cut one's events.
        Recording r;
        r.Feed(deal, 2, 20);  // joined mid-deal
        EXPECT_FALSE(r.recorder.recording());
        r.Feed(deal, 0, 20);  // cut short
        EXPECT_TRUE(r.recorder.recording());
        r.Feed(deal, 1);
        const auto list = r.history.Newest(10);
        ASSERT_EQ(list.size(), 1u);
        const Json events = json::Parse(r.history.Find(list[0].id)->events).value_or(Json());
        EXPECT_EQ(events.size(), deal.size());
        r.Feed(deal, 0, 1);  // a new table: its tableInit ends nothing and starts nothing
        EXPECT_FALSE(r.recorder.recording());
    }
    {
        // Seeds and commitments of the deal are kept as they came.
        Recording r;
        Json withSeed = deal;
        withSeed[1]["payload"]["commitment"] = "ab12";
        withSeed.back()["payload"]["serverSeed"] = "9f00";
        r.Feed(withSeed);
        const Json s = json::Parse(r.history.Newest(1).at(0).summary).value_or(Json());
        EXPECT_EQ(s["fair"], Json::parse(R"({"commitment":"ab12","serverSeed":"9f00"})"));
    }
}

TEST(HandRecorder, MalformedEventsAreNoDeal) {
    Recording r;
    for (const char* args :
         {"[]", "[null]", "[{\"players\":7}]", "[{\"players\":{\"3\":{\"user_id\":77}}}]"}) {
        r.recorder.OnTableEvent("roundInit", Json::parse(args));
        r.recorder.OnTableEvent("action", Json::parse("[\"x\"]"));
        r.recorder.OnTableEvent("roundComplete", Json::parse("[{\"winners\":5}]"));
    }
    EXPECT_TRUE(r.history.Newest(10).empty());
}

}  // namespace
}  // namespace mirvo
