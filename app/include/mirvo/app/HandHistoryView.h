#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mirvo/core/UIView.h"
#include "mirvo/platform/HandHistory.h"

namespace mirvo {

// The hand history popup (layouts/handHistory.json), opened from the lobby and from the table: the deals the
// user played, newest first, each with its time, table and variation, the user's cards, the winner and the
// user's result, and a button that replays it. The same layout holds the replay's controls.
class HandHistoryView : public UIView {
  public:
    enum class ListState { Closed, Loading, Rows, Empty };

    HandHistoryView(CoreApplication& app, HandHistory& history);
    ~HandHistoryView() override;

    void Awake() override;

    // Shows the popup with its loading line; the rows come on the next frame. A notice replaces the hint
    // above the list until the popup closes.
    void Open(const std::string& notice = {});
    void Close();
    bool IsOpen() const;
    ListState state() const { return state_; }
    // The shown rows, newest first, and the deal each one replays.
    std::vector<Element*> Rows() const;
    const std::vector<std::int64_t>& RowDeals() const { return rowDeals_; }
    // A line in place of the list (a deal that cannot be replayed).
    void ShowStatus(const std::string& line);

    // Asked to replay a deal (a row's button); the popup has closed by then.
    std::function<void(std::int64_t dealId)> replay;

    // The replay's control bar.
    Element* replayControls = nullptr;

    // "+$2,000", "-$1,500", "$0".
    static std::string FormatResult(const std::string& currency, std::int64_t net);

  private:
    void Fill();
    void ClearRows();
    void FillRow(Element& row, const HandRecord& record);
    void SetState(ListState next);

    HandHistory& history_;
    ListState state_ = ListState::Closed;
    Element* popup_ = nullptr;
    Element* contentParent_ = nullptr;
    Element* rowTemplate_ = nullptr;
    Element* scrollView_ = nullptr;
    Element* statusText_ = nullptr;
    Element* hintText_ = nullptr;
    std::string hint_;
    bool noticeShown_ = false;
    std::vector<std::int64_t> rowDeals_;
};

}  // namespace mirvo
