/*
 * Decodes table payloads twice, from a parsed tree and in place from a reader, and expects equal
 * results. FirstInPlaceMismatch does the comparing and returns the name of the first decoder that
 * disagrees, so an empty string is a pass. The payloads come from a recorded frame stream and from
 * a hand-written list of odd records. Two further tests check where a shared reader stands after a
 * decode, and how chip amounts that cannot be held are refused.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "InPlaceCheck.h"
#include "mirvo/model/TableEvents.h"
#include "mirvo/protocol/SocketIo.h"

namespace mirvo::model {
namespace {

// The first argument of every event of the recorded table stream, as JSON text.
std::vector<std::string> StreamPayloads() {
    std::vector<std::string> out;
    std::ifstream in(std::string(MIRVO_SOURCE_DIR) + "/bench/socketio_decode/table-stream.txt");
    for (std::string line; std::getline(in, line);) {
        auto head = protocol::DecodeFrameHead(line);
        if (!head || head->engine != protocol::EngineType::Message) continue;
        auto packet = protocol::ToPacket(*head);
        // The event name comes first in the data array and its argument second, so an array
        // shorter than two has nothing to decode.
        if (!packet || !packet->data || packet->data->size() < 2) continue;
        // The text is written again from the parsed tree, so no key occurs twice in it; repeated
        // keys are left to the odd records below.
        out.push_back(protocol::DumpJson((*packet->data)[1]));
    }
    return out;
}

TEST(ModelInPlace, EveryDecoderReadsTheRecordedStreamAsFromItsTree) {
    const auto payloads = StreamPayloads();
    // A stream file that did not open gives no lines and so no payloads; without this check the
    // loop below would pass having compared nothing.
    ASSERT_GT(payloads.size(), 1000u);
    for (const auto& p : payloads) EXPECT_EQ(test::FirstInPlaceMismatch(p), "") << p;
}

TEST(ModelInPlace, OddRecordsReadAsFromTheirTrees) {
    const char* payloads[] = {
        // repeated keys: the last value at the first place, its warnings only
        R"({"players":{"1":{"balance":-1},"2":{"id":2},"1":{"id":1,"balance":"x"}},"bet":5,"bet":-2})",
        R"({"players":{"1":7,"2":{},"1":{"id":1}}})",
        R"({"players":{"1":{"id":1},"1":7}})",
        R"({"cards":{"2":{"playerHands":[{"rank":1}]},"3":{},"2":5},"winnerPlayerId":3})",
        R"({"cards":[{"id":2,"finalHands":{"handType":4}}],"winnerPlayerId":[2],"cards":[]})",
        R"({"cards":{"playerHands":[1],"playerHands":"x"},"computeVal":{"blind":1},"computeVal":2})",
        R"({"winners":[{"amount":"1.5","id":4},{"amount":[1,{"a":"\u00e9"}],"id":5},3],"winners":[{"id":1}]})",
        R"({"animData":{"betAmount":7},"animData":{"winningAmount":1e300},"playerIndex":"2"})",
        R"({"isDisplayOnTop":{"a":[1]},"msg":"m"})",
        R"({"isDisplayOnTop":"y\"es","msg":5.5})",
        R"({"playerCount":"null","playerCount":[1],"userName":12345678901234567890})",
        // values of every kind where numbers, flags and texts are read
        R"({"currentPlayerId":1e10,"dealerId":-1e10,"timer":"12.7","preSideShowRequest":"True","variationCode":2.50})",
        R"({"players":[{"balance":9007199254740991},{"balance":9007199254740992},5,null]})",
        R"({"potValue":-0,"betAmount":0.0,"boot":"-0","chaal":true,"blind":null})",
        R"({"putIn":{"3":300,"x":5,"4":[1],"3":"9e99","5":1.5},"putIn":{"2":"7"},"players":{"3":{"id":3}}})",
        R"({"turnSecondsLeft":7.25,"turnSecondsLeft":-2,"players":{}})",
        "[1,2]",
        "\"text\"",
        "null",
        "17",
    };
    for (const char* p : payloads) EXPECT_EQ(test::FirstInPlaceMismatch(p), "") << p;
}

TEST(ModelInPlace, AReaderIsLeftAfterThePayloadWhateverItHolds) {
    const std::string text = R"([{"timer":3,"x":{"deep":[1,2,{"y":null}]}},{"next":1}])";
    protocol::JsonReader r(text, 64);
    ASSERT_TRUE(r.EnterArray());
    ASSERT_TRUE(r.NextItem());
    // The nested "x" must be skipped to its end, or the NextItem that follows would not land on
    // the second object.
    EXPECT_EQ(DecodeTimer(r).timer, 3);
    ASSERT_TRUE(r.NextItem());
    EXPECT_EQ(DecodeTimer(r).timer, 0);  // an object it reads nothing from, passed over whole
    EXPECT_FALSE(r.NextItem());
    EXPECT_TRUE(r.Finish());
}

// Chip amounts beyond what a peer holds exactly, negative or no number are refused: an update leaves the
// seat's amount as it was, a whole record reads it as 0, and each refusal is a warning for the log.
TEST(ModelChips, OutOfRangeAmountsAreRefusedWithAWarning) {
    struct Row {
        const char* balance;
        std::optional<Chips> read;
        const char* warning;  // part of the warning, empty for none
    };
    // The limit is 2^53 - 1: 9007199254740991 is read and the next integer is refused. A fraction
    // is not a refusal: 12.5 reads as 12 with a warning, and null reads as 0 without one.
    const Row rows[] = {
        {"1e300", std::nullopt, "out of range"},
        {"9007199254740992", std::nullopt, "out of range"},
        {"\"9007199254740992\"", std::nullopt, "out of range"},
        {"18446744073709551615", std::nullopt, "out of range"},
        {"-5", std::nullopt, "negative"},
        {"-0.5", std::nullopt, "negative"},
        {"\"abc\"", std::nullopt, "not a number"},
        {"true", std::nullopt, "not a number"},
        {"{}", std::nullopt, "not a number"},
        {"9007199254740991", 9007199254740991, ""},
        {"12.5", 12, "fraction"},
        {"null", 0, ""},
    };
    // The held balance is 500, not 0, so that an amount left alone can be told from one read as 0.
    TableState held;
    held.seats.push_back(SeatRecord{});
    held.seats.back().key = "1";
    held.seats.back().balance = 500;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.balance);
        const std::string text = std::string(R"({"players":{"1":{"balance":)") + row.balance + "}}}";
        const auto update = DecodeAction(Json::parse(text));
        ASSERT_EQ(update.value.seats.size(), 1u);
        EXPECT_EQ(update.value.seats[0].balance, row.read);
        // The first character is tested: an empty text starts with its terminator, which is false.
        if (*row.warning) {
            ASSERT_EQ(update.warnings.size(), 1u);
            EXPECT_NE(update.warnings[0].find(row.warning), std::string::npos) << update.warnings[0];
            EXPECT_NE(update.warnings[0].find("balance of player 1"), std::string::npos);
        } else {
            EXPECT_TRUE(update.warnings.empty());
        }
        // For -5 the update carries no balance and the seat keeps 500; for null it carries 0,
        // which replaces the 500.
        EXPECT_EQ(Merge(held, update.value).seats[0].balance, row.read.value_or(500));
        EXPECT_EQ(DecodeTableState(Json::parse(text)).value.seats[0].balance, row.read.value_or(0));
        EXPECT_EQ(test::FirstInPlaceMismatch(text), "");
    }
    // A purchase follows the same rule: the refused balance stays unset and is warned about once.
    const auto purchase = DecodePurchaseChips(Json::parse(R"({"playerId":2,"balance":1e300})"));
    EXPECT_EQ(purchase.value.balance, std::nullopt);
    EXPECT_EQ(purchase.warnings.size(), 1u);
}

}  // namespace
}  // namespace mirvo::model
