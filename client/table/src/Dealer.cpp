// The dealer's two message bars as the net layer and the other screens reach them (DealerPart).

#include "mirvo/table/ViewGamePlayScreen.h"

namespace mirvo {

void ViewGamePlayScreen::DisplayDealerMessage(const std::string& msg, const std::string& name1,
                                              const std::string& name2) {
    if (Shown(sideShowPopup)) HideSideShowPopup();
    dealer_->DisplayMessage(msg, name1, name2);
}

void ViewGamePlayScreen::DisplayDealerMessageOnTop(const std::string& msg, const std::string& name1,
                                                   const std::string& name2) {
    dealer_->DisplayMessageOnTop(msg, name1, name2);
}

}  // namespace mirvo
