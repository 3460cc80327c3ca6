/*
 * Shows a share dialog built from a JSON layout and reports the outcome through a callback. Share
 * stores the sheet and callback, sets language and texts and opens the dialog; the button handlers
 * end in Close, which hides it and posts the result to the main loop. done_ doubles as the open
 * flag: it is non-empty from Share until Close. Desktop actions go through backend, which may be
 * null. ComposeEmail uses the same mail path without the dialog.
 */
#include "mirvo/platform/sim/SimShareChooser.h"

#include <fstream>
#include <functional>
#include <sstream>

#include "mirvo/platform/Json.h"
#include "mirvo/platform/Layout.h"

namespace mirvo {

namespace {

constexpr const char* kButtons[] = {"shareChooserCopyBtn", "shareChooserEmailBtn", "shareChooserFeedBtn",
                                    "shareChooserCancelBtn"};

// Gujarati needs its own fonts; the others draw with the layout's.
std::string FontFor(const std::string& layoutFont, int language) {
    if (language != 2) return layoutFont;
    return layoutFont.find("Bold") != std::string::npos ? "gujaratiBold" : "gujaratiLight";
}

}  // namespace

SimShareChooser::SimShareChooser(MainLoop& loop, Logger& logger, const std::string& layoutPath)
    : loop_(loop), logger_(logger) {
    std::ifstream in(layoutPath, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    const auto doc = in ? json::Parse(content.str()) : std::nullopt;
    std::string error = doc ? "" : layoutPath + ": cannot be read";
    if (doc) root_ = LoadLayout(*doc, &error);
    // A layout lacking one of the buttons is rejected whole, so the onClick hookups below can use
    // Part without null checks.
    if (root_)
        for (const char* name : kButtons)
            if (!Part(name)) {
                root_ = nullptr;
                error = layoutPath + ": no " + name;
            }
    if (!root_) {
        logger_.Write("Share chooser not loaded: " + error);
        return;
    }
    // The texts written in three languages, in document order (the loader builds children in that order).
    std::function<void(const Json&, Element&)> collect = [&](const Json& node, Element& e) {
        const Json* text = json::Find(node, "text");
        const Json* list = text ? json::Find(*text, "texts") : nullptr;
        // Other nodes keep their text as loaded. Three entries are required because ApplyLanguage
        // indexes 0 to 2.
        if (list && list->is_array() && list->size() == 3 && e.text) {
            LocalText t{&e, {}};
            for (std::size_t i = 0; i < 3; ++i) t.texts[i] = json::AsText((*list)[i]);
            texts_.push_back(std::move(t));
        }
        const Json* kids = json::Find(node, "children");
        if (!kids || !kids->is_array()) return;
        for (std::size_t i = 0; i < kids->size() && i < e.children().size(); ++i)
            collect((*kids)[i], *e.children()[i]);
    };
    collect(*doc, *root_);
    Part("shareChooserCopyBtn")->Button().onClick = [this] { CopyToClipboard(); };
    Part("shareChooserEmailBtn")->Button().onClick = [this] { SendByEmail(); };
    Part("shareChooserFeedBtn")->Button().onClick = [this] { PostToFeed(); };
    Part("shareChooserCancelBtn")->Button().onClick = [this] { Cancel(); };
    root_->SetActive(false);
}

SimShareChooser::~SimShareChooser() {
    *alive_ = false;
    for (const char* name : kButtons)
        if (Element* e = Part(name); e && e->button) e->button->onClick = nullptr;
}

bool SimShareChooser::IsShown() const {
    return root_ && root_->active && done_;
}

std::string SimShareChooser::Text(const std::string& part) const {
    const Element* e = Part(part);
    return e && e->text ? e->text->text : std::string();
}

// Posts the result so that the callback runs from the main loop; an empty callback is ignored, and
// a call still queued when the chooser is destroyed is dropped.
void SimShareChooser::Later(ShareCallback done, ShareResult result) {
    if (!done) return;
    std::weak_ptr<bool> alive = alive_;
    loop_.Post([alive, done = std::move(done), result = std::move(result)] {
        if (auto a = alive.lock(); a && *a) done(result);
    });
}

bool SimShareChooser::SavePicture(const std::string& sprite, const std::string& path, std::string* error) {
    if (backend) return backend->SavePicture(sprite, path, error);
    if (error) *error = "no desktop backend for pictures";
    return false;
}

void SimShareChooser::ApplyLanguage(int language) {
    // Out-of-range languages fall back to 0, which keeps the array index below valid.
    if (language < 0 || language > 2) language = 0;
    for (LocalText& t : texts_) {
        TextPart& part = *t.element->text;
        // The layout's font is saved on first use. Otherwise a switch to language 2 would
        // overwrite its name, and a later switch to 0 would keep the Gujarati font.
        if (!part.defaultFont) part.defaultFont = part.font;
        part.font = FontFor(*part.defaultFont, language);
        t.element->SetText(t.texts[static_cast<std::size_t>(language)]);
    }
}

void SimShareChooser::Share(const ShareSheet& sheet, ShareCallback done) {
    // A sheet still open is ended as Cancelled first, so its callback gets a result before done_
    // is replaced.
    if (done_) Close(ShareResult{ShareResult::Outcome::Cancelled, {}});
    if (!root_) return Later(std::move(done), {ShareResult::Outcome::Failed, "the share chooser is missing"});
    sheet_ = sheet;
    // An empty callback becomes a no-op, since the button handlers do nothing while done_ is
    // empty.
    done_ = done ? std::move(done) : [](const ShareResult&) {};
    ApplyLanguage(sheet.language);
    if (Element* e = Part("shareChooserTitleText")) e->SetText(sheet.title);
    if (Element* e = Part("shareChooserMessageText")) e->SetText(sheet.text);
    // E-mail and copy need the backend; feed and cancel stay usable without it.
    if (Element* b = Part("shareChooserEmailBtn")) b->Button().interactable = backend != nullptr;
    if (Element* b = Part("shareChooserCopyBtn")) b->Button().interactable = backend != nullptr;
    root_->SetActive(true);
}

void SimShareChooser::Close(ShareResult result) {
    auto done = std::move(done_);
    // A moved-from std::function has an unspecified state, so it is cleared explicitly; otherwise
    // the button handlers could take the dialog for open.
    done_ = nullptr;
    if (root_) root_->SetActive(false);
    Later(std::move(done), std::move(result));
}

// Used by the dialog and ComposeEmail. When the mail opens without its attachment, the result's
// second field carries the file's path: a.png not attached gives a.png, attached gives an empty
// string.
ShareResult SimShareChooser::Mail(const std::string& subject, const std::string& body,
                                  const std::string& attachmentPath, const std::string& pictureNote) {
    if (!backend) return {ShareResult::Outcome::Failed, "no desktop mail handler", true};
    const auto opened = backend->OpenMail(subject, body, attachmentPath, pictureNote);
    if (!opened.opened) {
        logger_.Write("Share by e-mail failed: " + opened.error);
        return {ShareResult::Outcome::Failed, opened.error, true};
    }
    return {ShareResult::Outcome::MailOpened, opened.attached ? std::string() : attachmentPath, true};
}

void SimShareChooser::CopyToClipboard() {
    if (!done_) return;
    if (backend && backend->CopyToClipboard(sheet_.text)) return Close({ShareResult::Outcome::Copied, {}});
    Close({ShareResult::Outcome::Failed, "the clipboard cannot be used"});
}

void SimShareChooser::SendByEmail() {
    if (!done_) return;
    Close(Mail(sheet_.subject, sheet_.text, sheet_.imagePath, sheet_.pictureNote));
}

// Nothing is sent to a feed here; the caller learns of the choice from FeedChosen and has to act
// on it.
void SimShareChooser::PostToFeed() {
    if (done_) Close({ShareResult::Outcome::FeedChosen, {}});
}

void SimShareChooser::Cancel() {
    if (done_) Close({ShareResult::Outcome::Cancelled, {}});
}

// Needs neither layout nor open dialog: Mail runs at once, and just its result is posted.
void SimShareChooser::ComposeEmail(const ShareEmail& mail, ShareCallback done) {
    Later(std::move(done), Mail(mail.subject, mail.body, mail.attachmentPath, mail.pictureNote));
}

}  // namespace mirvo
