#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "mirvo/core/WebService.h"
#include "mirvo/lobby/parts/LobbyContext.h"

namespace mirvo {

// The lobby's support and information popups: the support mail form, the leaderboard, the balance and its
// activity, the store-page and terms links (opened in the browser), how to play, help and support, and the
// hand ranks.
class InformationPart {
  public:
    static constexpr float kAlertSeconds = 4.0f;
    static constexpr Color kAlertRed{1.0f, 0.25f, 0.25f, 1.0f};
    static constexpr std::string_view kSupportSubject = "Need Your Support";
    static constexpr std::string_view kGrayBarSprite = "GrayBar";
    static constexpr std::string_view kLightGrayBarSprite = "LightGrayBar";

    // What a list popup shows: its rows, or the loading, empty or failed line.
    enum class ListState { Closed, Loading, Rows, Empty, Failed };

    explicit InformationPart(LobbyContext& lobby);
    ~InformationPart();
    InformationPart(const InformationPart&) = delete;
    InformationPart& operator=(const InformationPart&) = delete;

    // Finds the popups and their rows, binds their buttons and hides them.
    void Bind();

    // ---- Support mail
    void ShowSendEmailPopup();
    void HideSendEmailPopup();
    void OnSendSupportMail();
    // The trimmed e-mail (written back), its pattern and a non-empty message; the failing rule's message
    // in red for 4 s.
    bool CheckingForSupportEmailValidations();
    // Form escaping of UTF-8 text with every "+" then "%20".
    static std::string MyEscapeURL(std::string_view url);

    // ---- Leaderboard: the server's rows in rank order, rows past the last entry hidden
    void OnLeaderboard();
    void ShowLeaderboardPopup();
    void HideLeaderboardPopup();
    ListState leaderboardState() const { return leaderboardState_; }

    // ---- Balance and activity: the balance and one row per ledger entry, newest first as sent
    void OnBalanceAndActivity();
    void ShowBalanceAndActivityPopup();
    void HideBalanceAndActivityPopup();
    ListState activityState() const { return activityState_; }

    // ---- Links and information
    void OnRateUs();
    void OnTermConditionLink();
    void ShowTermsAndConditionsPopup();
    void HideTermAndConditionsPopup();
    void ShowHowToPlayPopup();
    void HideHowToPlayPopup();
    void ShowHelpAndSupportPopup();
    void HideHelpAndSupportPopup();
    void OnHandsRanks();
    void ShowHandsRanksPopup();
    void HideHandsRanksPopup();

  private:
    void OnSupportMailReply(const WebReply& reply);
    void OnLeaderboardReply(const WebReply& reply);
    void OnActivityReply(const WebReply& reply);
    void SetListState(ListState& state, Element* statusText, ListState next, MessageCode emptyCode);
    void ShowPicture(Element* picture, const std::string& avatar);
    void DestroyActivityRows();
    void Send(WebRequest request, void (InformationPart::*handler)(const WebReply&));
    void ShowAlert(const std::string& message);
    std::string Money(std::int64_t amount, bool spaced) const;

    LobbyContext& lobby_;
    ListState leaderboardState_ = ListState::Closed;
    ListState activityState_ = ListState::Closed;
    Element* pvtTableInvitationsPopup_ = nullptr;
    Element* settingPopup_ = nullptr;
    Element* sendEmailPopup_ = nullptr;
    Element* userEmailInputFieldSendEmail_ = nullptr;
    Element* userMessageInputFieldSendEmail_ = nullptr;
    Element* sendEmailAlertMsgText_ = nullptr;
    Element* leaderboardPopup_ = nullptr;
    Element* leaderboardUserList_ = nullptr;
    Element* leaderboardScrollView_ = nullptr;
    Element* leaderboardStatusText_ = nullptr;
    Element* balanceAndActivityPopup_ = nullptr;
    Element* balanceAndActivityBalanceText_ = nullptr;
    Element* balanceAndActivityContentParent_ = nullptr;
    Element* balanceAndActivityRowTemplate_ = nullptr;
    Element* balanceAndActivityScrollView_ = nullptr;
    Element* balanceAndActivityStatusText_ = nullptr;
    Element* profileAlertMsgText_ = nullptr;
    Element* termsAndConditionsPopup_ = nullptr;
    Element* howToPlayPopup_ = nullptr;
    Element* helpAndSupportsPopup_ = nullptr;
    Element* handsRanksPopup_ = nullptr;
    // Replies that arrive after the part is gone are dropped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace mirvo
