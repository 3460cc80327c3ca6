// mirvo-bot: signs in through the launch screen of the real client core, without a window, and prints what
// the screens show.
//
//   mirvo-bot [--server URL] [--data-dir DIR] --guest NAME [--picture N]
//   mirvo-bot --email ADDRESS --password PASSWORD
//   mirvo-bot --register NAME --email ADDRESS --password PASSWORD
//   mirvo-bot --forgot ADDRESS
//   ... [--unlock CODE]...                                 buys locked variations in the lobby first
//   ... [--buy N]                                          buys chip pack N in the lobby's shop first
//   ... [--redeem] [--watch-video] [--referral CODE]       collects free chips in the lobby first
//   ... --play N [--variations] [--no-limit] [--seed S]   then plays N deals at a table and goes back
//       [--side-show accept|decline] [--ask-side-show] [--chat TEXT] [--pick CODE[,CODE...]]
//   ... [--change-name NAME] [--avatar-file FILE]          then changes the name and picture in the lobby
//   ... [--change-password NEW]                            then changes the password (with --password)
//   ... [--profile] [--logout]                             then prints the profile popup; then logs out
//   mirvo-bot --social NAME                                 signs in through the simulated social network
//       [--create-private [--level N] [--invite FRIEND]...]  creates a private table and invites friends
//       [--invitations | --accept-invitation | --decline-invitation]   the lobby's invitations

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Bot.h"
#include "BuyTask.h"
#include "CreatePrivateTask.h"
#include "FreeChipsTask.h"
#include "InvitationsTask.h"
#include "InviteTask.h"
#include "LogoutTask.h"
#include "PasswordTask.h"
#include "PlayTask.h"
#include "ProfileEditTask.h"
#include "ProfileViewTask.h"
#include "SignInTask.h"
#include "SocialSignInTask.h"
#include "UnlockTask.h"

using namespace mirvo;
using namespace mirvo::bot;

// Works in three stages: it declares the options, checks their values and combinations, and then
// queues one task after another and enters the event loop. Every check comes before the Bot is
// built, so a wrong command line returns kExitUsage without anything having been started. The
// order of the tasks is fixed by the code below and does not depend on the order of the options on
// the command line.
int main(int argc, char** argv) {
    // Must exist before the parser processes its arguments and before the event loop at the end.
    QCoreApplication qapp(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("mirvo-bot"));
    // The text that --version prints.
    QCoreApplication::setApplicationVersion(QStringLiteral(MIRVO_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Signs in to Mirvo Teen Patti through the launch screen of the real client, without a window, and "
        "prints what the screens show. Without --server the development server is started."));
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption serverOpt("server", "Use the game server at URL.", "URL");
    QCommandLineOption dataOpt("data-dir", "Folder for settings, the device id and a started server's files.",
                               "DIR");
    QCommandLineOption langOpt("lang", "Screen language: en, hd or guj.", "code");
    QCommandLineOption guestOpt("guest", "Play as a guest named NAME.", "NAME");
    QCommandLineOption pictureOpt("picture", "Built-in guest picture number for --guest.", "N");
    QCommandLineOption emailOpt("email", "Sign in with this e-mail address.", "ADDRESS");
    QCommandLineOption passwordOpt("password", "The account's password (never printed).", "PASSWORD");
    QCommandLineOption registerOpt("register",
                                   "Create an account named NAME first (with --email, --password).", "NAME");
    QCommandLineOption forgotOpt("forgot", "Ask for a temporary password for ADDRESS.", "ADDRESS");
    // The default makes value() yield a number even when the option is absent, so the code below
    // asks isSet to learn whether the user chose a limit himself.
    QCommandLineOption timeoutOpt("timeout",
                                  "Give up after this many seconds (default 60, with --play 60 + 15 a deal).",
                                  "SECONDS", "60");
    QCommandLineOption playOpt("play",
                               "After signing in, play N deals at a table, then go back to the lobby.", "N");
    QCommandLineOption variationsOpt("variations",
                                     "With --play: the variations game instead of the standard one.");
    QCommandLineOption noLimitOpt("no-limit", "With --play: a no-limit table.");
    QCommandLineOption seedOpt("seed", "With --play: seed of the choice among the offered actions.", "S",
                               "1");
    QCommandLineOption sideShowOpt(
        "side-show", "With --play: answer side-show requests with accept or decline.", "accept|decline");
    QCommandLineOption askSideShowOpt(
        "ask-side-show", "With --play: see the cards at once and ask for a side show when offered.");
    QCommandLineOption chatOpt("chat", "With --play: send this chat line in the first deal played.", "TEXT");
    QCommandLineOption pickOpt("pick",
                               "With --play: the variations to pick, in turn, whenever the table names the "
                               "user to choose (default: at random among those he may play).",
                               "CODE[,CODE...]");
    QCommandLineOption unlockOpt("unlock", "Buy the locked variation CODE in the lobby first (repeatable).",
                                 "CODE");
    QCommandLineOption buyOpt(
        "buy", "Buy chip pack N (1 = the shop's first) in the lobby through the store first.", "N");
    QCommandLineOption redeemOpt("redeem", "Collect the redeem bonus in the lobby first.");
    QCommandLineOption watchVideoOpt(
        "watch-video", "Watch a rewarded video of the simulated ad network in the lobby first.");
    QCommandLineOption referralOpt("referral", "Enter another account's referral CODE in the lobby first.",
                                   "CODE");
    parser.addOptions({redeemOpt, watchVideoOpt, referralOpt});
    QCommandLineOption changeNameOpt("change-name", "Change the display name in the lobby to NAME.", "NAME");
    QCommandLineOption avatarFileOpt("avatar-file",
                                     "Make the PNG or JPEG picture FILE the avatar in the lobby.", "FILE");
    QCommandLineOption changePasswordOpt(
        "change-password", "Change the e-mail account's password (the one of --password) to NEW.", "NEW");
    QCommandLineOption profileOpt("profile", "Print the texts of the lobby's profile popup.");
    QCommandLineOption logoutOpt("logout", "Log out from the lobby at the end.");
    parser.addOptions({changeNameOpt, avatarFileOpt, changePasswordOpt, profileOpt, logoutOpt});
    QCommandLineOption socialOpt("social", "Sign in through the simulated social network as NAME.", "NAME");
    QCommandLineOption createPrivateOpt("create-private",
                                        "With --social: create a private table (then --play plays there).");
    QCommandLineOption levelOpt("level", "With --create-private: the stake level, 0 = the lowest.", "N", "0");
    QCommandLineOption inviteOpt("invite", "With --create-private: invite the friend FRIEND (repeatable).",
                                 "FRIEND");
    QCommandLineOption invitationsOpt("invitations", "With --social: list the lobby's invitations.");
    QCommandLineOption acceptOpt("accept-invitation",
                                 "With --social: accept the first invitation (then --play plays there).");
    QCommandLineOption declineOpt("decline-invitation", "With --social: decline the first invitation.");
    parser.addOptions(
        {socialOpt, createPrivateOpt, levelOpt, inviteOpt, invitationsOpt, acceptOpt, declineOpt});
    parser.addOptions({buyOpt,      serverOpt,      dataOpt,       langOpt,     guestOpt,
                       pictureOpt,  emailOpt,       passwordOpt,   registerOpt, forgotOpt,
                       timeoutOpt,  playOpt,        variationsOpt, noLimitOpt,  seedOpt,
                       sideShowOpt, askSideShowOpt, chatOpt,       pickOpt,     unlockOpt});
    // Handles --help, --version and unknown options by ending the program itself, so the code
    // below sees only known options. Each option must have been added to the parser before this
    // call, or it would be rejected here.
    parser.process(qapp);

    // Returns the exit code so that a failed check can be written as one return statement. The
    // text goes to stderr, apart from the report on stdout.
    auto usage = [](const char* text) {
        std::fprintf(stderr, "%s\n", text);
        return kExitUsage;
    };
    // A variation code is its catalogue number.
    auto isCode = [](const QString& text) {
        // toInt yields 0 for text that is not a number, and the flag is set before it is read on
        // the right of &&. "8" passes, while "0", "-3" and "8x" do not.
        bool number = false;
        return text.toInt(&number) > 0 && number;
    };
    std::vector<std::string> unlocks;
    // values() holds every use of the option, in the order given. Codes are stored trimmed because
    // UnlockTask compares them with the catalogue as exact strings: " 8" would not be found there.
    for (const QString& code : parser.values(unlockOpt)) {
        if (!isCode(code.trimmed())) return usage("--unlock needs a variation code, such as 8");
        unlocks.push_back(code.trimmed().toStdString());
    }
    // Zero stands for no purchase; a given pack number is at least 1, so the later test for a
    // positive number is enough.
    int buyPack = 0;
    if (parser.isSet(buyOpt)) {
        bool number = false;
        buyPack = parser.value(buyOpt).trimmed().toInt(&number);
        if (!number || buyPack < 1) return usage("--buy needs a pack number from 1, such as 2");
    }
    const std::string referral = parser.value(referralOpt).trimmed().toStdString();
    // A value of blanks only is empty after trimming and is refused here, so further down a
    // non-empty string is proof that the option was given.
    if (parser.isSet(referralOpt) && referral.empty()) return usage("--referral needs a code");
    BotOptions options;
    if (parser.isSet(serverOpt)) {
        const QUrl url(parser.value(serverOpt), QUrl::StrictMode);
        // Validity alone is too weak a test: a bare word is a valid relative URL for QUrl. The
        // scheme and the host are therefore checked as well.
        if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https") || url.host().isEmpty())
            return usage("--server needs an http or https address, such as http://127.0.0.1:8080");
        options.server = url.toString(QUrl::StripTrailingSlash);
    }
    options.dataDir = parser.value(dataOpt);
    if (parser.isSet(langOpt)) {
        options.lang = parser.value(langOpt);
        if (options.lang != "en" && options.lang != "hd" && options.lang != "guj")
            return usage("--lang must be en, hd or guj");
    }
    bool ok = false;
    // The default passes through the same conversion and range check as a value given by the user.
    // `ok` is shared by the later conversions, each of which sets it anew.
    options.timeoutSeconds = parser.value(timeoutOpt).toDouble(&ok);
    if (!ok || options.timeoutSeconds <= 0 || options.timeoutSeconds > 3600)
        return usage("--timeout needs a number of seconds from 1 to 3600");
    PlayDriver::Options play;
    if (parser.isSet(playOpt)) {
        play.deals = parser.value(playOpt).toInt(&ok);
        if (!ok || play.deals < 1 || play.deals > 1000)
            return usage("--play needs a number of deals from 1 to 1000");
        // An unsigned conversion, so a negative seed is refused; without the option the default of
        // 1 is read, which keeps runs repeatable in the seed they use.
        play.seed = parser.value(seedOpt).toUInt(&ok);
        if (!ok) return usage("--seed needs a whole number");
        play.mode = parser.isSet(variationsOpt) ? GameMode::VariationsDhamaal : GameMode::PureTeenPatti;
        play.limit = !parser.isSet(noLimitOpt);
        // Only when the user set no limit: 10 deals give 60 + 150 = 210 seconds. At 236 deals the
        // sum reaches 3600, and larger numbers stay at that cap.
        if (!parser.isSet(timeoutOpt)) options.timeoutSeconds = std::min(3600.0, 60.0 + 15.0 * play.deals);
        // Copied after the adjustment above, so that the play driver and the bot work with the
        // same limit.
        play.timeoutSeconds = options.timeoutSeconds;
        if (parser.isSet(sideShowOpt)) {
            play.sideShowAnswer = parser.value(sideShowOpt).toStdString();
            if (play.sideShowAnswer != "accept" && play.sideShowAnswer != "decline")
                return usage("--side-show must be accept or decline");
        }
        play.askSideShow = parser.isSet(askSideShowOpt);
        play.chat = parser.value(chatOpt).trimmed().toStdString();
        if (parser.isSet(chatOpt) && play.chat.empty()) return usage("--chat needs a text");
        if (parser.isSet(pickOpt)) {
            // "7, 8,9" gives three codes, kept in that order. An empty part, as in "7,,9", fails
            // the code check and refuses the whole option.
            for (const QString& code : parser.value(pickOpt).split(',')) {
                if (!isCode(code.trimmed())) return usage("--pick needs variation codes, such as 7,8,9");
                play.pick.push_back(code.trimmed().toStdString());
            }
        }
    } else if (parser.isSet(variationsOpt) || parser.isSet(noLimitOpt) || parser.isSet(sideShowOpt) ||
               parser.isSet(askSideShowOpt) || parser.isSet(chatOpt) || parser.isSet(pickOpt)) {
        // Without --play no PlayTask is queued, so a play setting given alone is refused rather
        // than dropped in silence.
        return usage(
            "--variations, --no-limit, --side-show, --ask-side-show, --chat and --pick go with --play");
    }

    const std::string socialName = parser.value(socialOpt).trimmed().toStdString();
    // Each isSet adds 0 or 1, so the sum is the number of private-table actions asked for. The
    // task selection below relies on it being at most one.
    const int privateSteps = parser.isSet(createPrivateOpt) + parser.isSet(invitationsOpt) +
                             parser.isSet(acceptOpt) + parser.isSet(declineOpt);
    if (privateSteps > 1)
        return usage(
            "choose one of --create-private, --invitations, --accept-invitation, --decline-invitation");
    // The tasks for these actions are given the social name, so there has to be one.
    if (privateSteps > 0 && !parser.isSet(socialOpt))
        return usage("private tables are played with social friends: add --social NAME");
    if ((parser.isSet(inviteOpt) || parser.isSet(levelOpt)) && !parser.isSet(createPrivateOpt))
        return usage("--invite and --level go with --create-private");
    if (parser.isSet(socialOpt) && socialName.empty()) return usage("--social needs an account name");
    // Parsed even without --level, where the default "0" passes.
    const int level = parser.value(levelOpt).toInt(&ok);
    if (!ok || level < 0) return usage("--level needs a stake level from 0");
    std::vector<std::string> invitees;
    // One blank name refuses the whole command, so the list holds only non-empty, trimmed names.
    for (const QString& f : parser.values(inviteOpt)) {
        if (f.trimmed().isEmpty()) return usage("--invite needs a friend's name");
        invitees.push_back(f.trimmed().toStdString());
    }
    // Has to come after the --play block, which has already set a mode: this replaces it for a
    // table that is created or joined by invitation. The variations game is refused first, because
    // its choice would otherwise be overwritten here.
    if (parser.isSet(playOpt) && (parser.isSet(createPrivateOpt) || parser.isSet(acceptOpt))) {
        if (parser.isSet(variationsOpt)) return usage("a private table is not the variations game");
        play.mode = GameMode::PrivateYaarDost;
    }

    SignInPlan plan;
    // --email and --register count as one way together, because a registration also needs the
    // address. "--register NAME --email ADDRESS" gives 1, adding --guest makes it 2, and
    // --password alone gives 0; only 1 is accepted.
    const int ways = parser.isSet(guestOpt) + parser.isSet(forgotOpt) + parser.isSet(socialOpt) +
                     (parser.isSet(emailOpt) || parser.isSet(registerOpt) ? 1 : 0);
    if (ways != 1)
        return usage("choose one way in: --guest NAME, --email/--password, --register, --forgot or --social");
    if (parser.isSet(socialOpt)) {
        // Signed in by SocialSignInTask.
    } else if (parser.isSet(guestOpt)) {
        plan.way = SignInPlan::Way::Guest;
        plan.name = parser.value(guestOpt).toStdString();
        // Without --picture guestPicture stays 0, and the sign-in then makes no picture tap.
        if (parser.isSet(pictureOpt)) {
            plan.guestPicture = parser.value(pictureOpt).toInt(&ok);
            if (!ok || plan.guestPicture < 1) return usage("--picture needs a picture number from 1");
        }
    } else if (parser.isSet(forgotOpt)) {
        plan.way = SignInPlan::Way::Forgot;
        plan.email = parser.value(forgotOpt).toStdString();
    } else {
        // --register without an address or a password also ends up here and is refused.
        if (!parser.isSet(emailOpt) || !parser.isSet(passwordOpt))
            return usage("--email and --password go together");
        plan.way = parser.isSet(registerOpt) ? SignInPlan::Way::Register : SignInPlan::Way::Email;
        // Empty for a plain e-mail sign-in, whose steps do not use the name.
        plan.name = parser.value(registerOpt).toStdString();
        plan.email = parser.value(emailOpt).toStdString();
        plan.password = parser.value(passwordOpt).toStdString();
    }

    // With --social the plan keeps its default way, Guest, so this test refuses that combination
    // as well. Anyone changing the default in SignInPlan must keep this in mind.
    if (parser.isSet(changePasswordOpt) &&
        (plan.way == SignInPlan::Way::Guest || plan.way == SignInPlan::Way::Forgot))
        return usage("--change-password goes with --email/--password or --register");
    // A profile option that is not given reaches ProfileEditTask as an empty string. An empty
    // value typed by the user could not be told from that, so it is refused for both the name and
    // the picture.
    if (parser.isSet(changeNameOpt) && parser.value(changeNameOpt).trimmed().isEmpty())
        return usage("--change-name needs a name");
    if (parser.isSet(avatarFileOpt) && parser.value(avatarFileOpt).isEmpty())
        return usage("--avatar-file needs a picture file");

    // From here on the command line is accepted, and no further usage error is returned.
    Bot bot(options);
    // The sign-in goes first because the tasks after it work in the lobby. Tasks run in the order
    // in which they are added, so moving an Add call changes what the bot does.
    if (parser.isSet(socialOpt))
        bot.Add(std::make_unique<SocialSignInTask>(socialName));
    else
        bot.Add(std::make_unique<SignInTask>(plan));
    // Free chips and the shop come before the unlocking, so chips gained there can pay for the
    // variations.
    if (parser.isSet(redeemOpt)) bot.Add(std::make_unique<FreeChipsTask>(FreeChipsTask::Kind::Redeem));
    if (parser.isSet(watchVideoOpt))
        bot.Add(std::make_unique<FreeChipsTask>(FreeChipsTask::Kind::WatchVideo));
    if (!referral.empty()) bot.Add(std::make_unique<FreeChipsTask>(FreeChipsTask::Kind::Referral, referral));
    if (buyPack > 0) bot.Add(std::make_unique<BuyTask>(buyPack));
    if (!unlocks.empty()) bot.Add(std::make_unique<UnlockTask>(unlocks));
    if (parser.isSet(createPrivateOpt)) {
        // The table is created before the invitations to it are sent, and both precede the play
        // task. The limit setting is taken from the same option as for an ordinary table.
        bot.Add(std::make_unique<CreatePrivateTask>(socialName, level, !parser.isSet(noLimitOpt)));
        if (!invitees.empty()) bot.Add(std::make_unique<InviteTask>(invitees));
    }
    if (parser.isSet(invitationsOpt) || parser.isSet(acceptOpt) || parser.isSet(declineOpt)) {
        // List is what remains when neither accepting nor declining was asked for. The earlier
        // count rules out two of these options at once, so the order of the tests does not matter.
        const auto answer = parser.isSet(acceptOpt)    ? InvitationsTask::Answer::Accept
                            : parser.isSet(declineOpt) ? InvitationsTask::Answer::Decline
                                                       : InvitationsTask::Answer::List;
        bot.Add(std::make_unique<InvitationsTask>(answer, socialName));
    }
    // Queued after the private-table tasks, so a created or accepted table is there before play
    // begins.
    if (parser.isSet(playOpt)) bot.Add(std::make_unique<PlayTask>(play));
    // One task serves both options; it is added when either is given.
    if (parser.isSet(changeNameOpt) || parser.isSet(avatarFileOpt))
        bot.Add(std::make_unique<ProfileEditTask>(parser.value(changeNameOpt).toStdString(),
                                                  parser.value(avatarFileOpt).toStdString()));
    // The current password is still in plan, because SignInTask received a copy. The check on
    // --change-password has made sure that the way in was one with a password.
    if (parser.isSet(changePasswordOpt))
        bot.Add(std::make_unique<PasswordTask>(plan.password, parser.value(changePasswordOpt).toStdString()));
    // Comes after the name, picture and password changes, so the popup is read when those tasks
    // are through.
    if (parser.isSet(profileOpt)) bot.Add(std::make_unique<ProfileViewTask>());
    // Last of all, since the other tasks need a signed-in user.
    if (parser.isSet(logoutOpt)) bot.Add(std::make_unique<LogoutTask>());
    // The tasks are all queued by now. exec then blocks until the application is told to exit, and
    // the code given there becomes the exit status of the process.
    bot.Start();
    const int rc = qapp.exec();
    return rc;
}
