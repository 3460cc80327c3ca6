/*
 * Shows the recorded hands in a popup, one row for each, with a button that replays the hand. Open
 * puts the list in the Loading state and schedules Fill on the main loop; Fill clones the template
 * row for the newest records and ends in the Rows or Empty state. Close cancels a Fill that has
 * not run and hides the popup. The state also decides the status line, and Fill does nothing
 * unless the state is still Loading.
 */
#include "mirvo/app/HandHistoryView.h"

#include <ctime>

#include "mirvo/core/Format.h"
#include "mirvo/core/Globals.h"
#include "mirvo/core/MultiLangualManager.h"
#include "mirvo/table/Player.h"

namespace mirvo {

namespace {

// These colour the result of a hand by its sign. kLostColor also marks a notice in the hint line,
// and Close sets the hint to kEvenColor afterwards.
constexpr Color kWonColor{0.45f, 1.0f, 0.45f, 1.0f};
constexpr Color kLostColor{1.0f, 0.45f, 0.4f, 1.0f};
constexpr Color kEvenColor{1.0f, 0.96f, 0.86f, 1.0f};

// Local "DD/MM HH:MM".
std::string FormatPlayedAt(std::int64_t seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    // A time that cannot be converted gives an empty string, so the row is left without a date.
    if (!localtime_r(&t, &tm)) return {};
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%d/%m %H:%M", &tm);
    return buffer;
}

}  // namespace

HandHistoryView::HandHistoryView(CoreApplication& app, HandHistory& history)
    : UIView(app, "handHistory.json", "HandHistoryView"), history_(history) {}

HandHistoryView::~HandHistoryView() = default;

// An element the layout lacks stays null here, which is why the other methods check these pointers
// before use.
void HandHistoryView::Awake() {
    UIView::Awake();
    popup_ = Find("handHistoryPopup");
    contentParent_ = Find("handHistoryContentParent");
    rowTemplate_ = Find("handHistoryRowTemplate");
    scrollView_ = Find("handHistoryScrollView");
    statusText_ = Find("handHistoryStatusText");
    replayControls = Find("replayControls");
    hintText_ = Find("handHistoryHintText");
    if (Element* close = Find("handHistoryBoxCloseBtn")) close->Button().onClick = [this] { Close(); };
    if (popup_) popup_->SetActive(false);
    if (rowTemplate_) rowTemplate_->SetActive(false);
    if (replayControls) replayControls->SetActive(false);
    Show();
}

bool HandHistoryView::IsOpen() const {
    return popup_ && popup_->active;
}

void HandHistoryView::Open(const std::string& notice) {
    if (!popup_) return;
    if (hintText_ && !notice.empty()) {
        // The layout's hint is saved only for the first notice. A second Open before Close would
        // otherwise save the earlier notice as the hint, and Close would put that back.
        if (!noticeShown_) hint_ = hintText_->Text().text;
        noticeShown_ = true;
        hintText_->SetText(notice);
        hintText_->Text().color = kLostColor;
    }
    ClearRows();
    SetState(ListState::Loading);
    popup_->SetActive(true);
    Show();
    loop_.Invoke(this, "Fill", 0, [this] { Fill(); });
}

void HandHistoryView::Close() {
    loop_.CancelInvoke(this, "Fill");
    if (hintText_ && noticeShown_) {
        hintText_->SetText(hint_);
        hintText_->Text().color = kEvenColor;
    }
    noticeShown_ = false;
    SetState(ListState::Closed);
    if (popup_) popup_->SetActive(false);
}

// The template can sit among the rows in the same parent. It is left out so that ClearRows does
// not detach it, as Fill needs it for the next list.
std::vector<Element*> HandHistoryView::Rows() const {
    std::vector<Element*> rows;
    if (!contentParent_) return rows;
    for (const auto& c : contentParent_->children())
        if (c.get() != rowTemplate_) rows.push_back(c.get());
    return rows;
}

void HandHistoryView::ClearRows() {
    for (Element* row : Rows()) row->Detach();
    rowDeals_.clear();
}

void HandHistoryView::SetState(ListState next) {
    state_ = next;
    std::string line;
    // Rows and Closed leave the line empty, and ShowStatus hides the status element for an empty
    // line.
    if (next == ListState::Loading) line = app_.globals().GetLangMessage("list_loading"_msg);
    if (next == ListState::Empty) line = app_.globals().GetLangMessage("hand_history_empty"_msg);
    ShowStatus(line);
}

void HandHistoryView::ShowStatus(const std::string& line) {
    if (!statusText_) return;
    SwitchFontForLanguage(*statusText_, app_.globals().myLangCode == "guj", GLOBALS::kGujaratiLightFont);
    statusText_->SetText(line);
    statusText_->SetActive(!line.empty());
}

void HandHistoryView::Fill() {
    if (state_ != ListState::Loading) return;
    ClearRows();
    if (!contentParent_ || !rowTemplate_) return SetState(ListState::Empty);
    const auto deals = history_.Newest(HandHistory::kMaxDeals);
    std::size_t i = 0;
    for (const HandRecord& record : deals) {
        Element::Ptr row = rowTemplate_->Clone();
        row->name = "HandHistoryRow" + std::to_string(i);
        row->SetActive(true);
        row->Image().sprite = i % 2 == 1 ? "LightGrayBar" : "GrayBar";
        FillRow(*row, record);
        // The id is copied because record belongs to the local list, which is gone when the button
        // is clicked.
        const std::int64_t id = record.id;
        if (Element* b = row->Find("handHistoryReplayBtn"))
            b->Button().onClick = [this, id] {
                // Close hides the popup but keeps the rows, so the button whose handler is running
                // stays attached.
                Close();
                if (replay) replay(id);
            };
        contentParent_->AddChild(std::move(row));
        // Appended in step with the rows, so entry n is the hand shown in row n; ClearRows empties
        // both together.
        rowDeals_.push_back(id);
        ++i;
    }
    if (scrollView_ && scrollView_->scroll) scrollView_->scroll->normalizedPosition = {0, 1};
    SetState(i ? ListState::Rows : ListState::Empty);
}

std::string HandHistoryView::FormatResult(const std::string& currency, std::int64_t net) {
    const std::string money = FormatMoney(currency, net);
    // Only a gain gets its sign here; zero and losses are returned as FormatMoney writes them.
    return net > 0 ? "+" + money : money;
}

void HandHistoryView::FillRow(Element& row, const HandRecord& record) {
    GLOBALS& g = app_.globals();
    const bool gujarati = g.myLangCode == "guj";
    // A summary that does not parse counts as an empty object, so the row is still made, with the
    // no-cards text and no winners.
    const Json s = json::Parse(record.summary).value_or(Json::object());
    auto set = [&](std::string_view name, const std::string& text) {
        if (Element* e = row.Find(name)) {
            SwitchFontForLanguage(*e, gujarati, GLOBALS::kGujaratiLightFont);
            e->SetText(text);
        }
    };
    set("handHistoryTimeText", FormatPlayedAt(record.playedAt));
    const std::string code = json::Text(s, "variationCode");
    // The code itself is shown when the list has no entry for it or the entry's name is empty.
    std::string variation = code;
    for (const VariationsData& v : g.allVariationsDataList)
        if (v.variationCode == code && !v.variationName.empty()) variation = v.variationName;
    MessageArgs tableArgs{.firstUser = std::to_string(json::Int(s, "tableId")), .secondUser = variation};
    set("handHistoryTableText", ReplacePlaceholders(g.GetLangMessage("hand_history_table"_msg), tableArgs));

    const Json* cards = json::Find(s, "cards");
    const std::size_t shown = cards && cards->is_array() ? cards->size() : 0;
    for (std::size_t n = 0; n < 3; ++n) {
        Element* card = row.Find("handHistoryCard" + std::to_string(n));
        if (!card) continue;
        // Slots beyond the recorded cards are hidden: with two cards, slots 0 and 1 show and slot
        // 2 does not. Cards past the third are ignored.
        card->SetActive(n < shown);
        if (n < shown)
            card->Image().sprite =
                CardProperties::CardName(json::Int((*cards)[n], "suit"), json::Int((*cards)[n], "rank"));
    }
    set("handHistoryNoCardsText", shown ? "" : g.GetLangMessage("hand_history_no_cards"_msg));

    // Several winners are joined with commas, so A and B become "A, B".
    std::string winners;
    if (const Json* w = json::Find(s, "winners"); w && w->is_array())
        for (const Json& name : *w) winners += (winners.empty() ? "" : ", ") + json::AsText(name);
    set("handHistoryWinnerText",
        winners.empty()
            ? ""
            : ReplacePlaceholders(g.GetLangMessage("hand_history_won_by"_msg), {.firstUser = winners}));

    const std::int64_t net = json::Int(s, "net");
    set("handHistoryResultText", FormatResult(g.myCurrency, net));
    if (Element* e = row.Find("handHistoryResultText"))
        e->Text().color = net > 0 ? kWonColor : net < 0 ? kLostColor : kEvenColor;
}

}  // namespace mirvo
