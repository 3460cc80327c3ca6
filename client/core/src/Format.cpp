/*
 * Builds display text: message templates with their values filled in, countdown times and log
 * timestamps. The time formatters share Split, which treats negative spans as zero.
 */
#include "mirvo/core/Format.h"

#include <cstdio>
#include <ctime>

namespace mirvo {

// Works in one pass and never rescans inserted text, so a user name containing "##" stays as it
// is. A marker whose value was not supplied is copied literally.
std::string ReplacePlaceholders(std::string_view text, const MessageArgs& args) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        std::string_view rest = text.substr(i);
        if (args.amount && rest.starts_with("$$$")) {
            out += args.currency;
            out += FormatAmount(*args.amount);
            i += 3;
        } else if (args.firstUser && rest.starts_with("@@")) {
            out += *args.firstUser;
            i += 2;
        } else if (args.secondUser && rest.starts_with("##")) {
            out += *args.secondUser;
            i += 2;
        } else {
            out += text[i];
            ++i;
        }
    }
    return out;
}

namespace {

struct Parts {
    long long hours, minutes, seconds;
};

// Components of a time span: hours within the day, minutes within the hour, seconds within the minute.
Parts Split(std::int64_t total) {
    if (total < 0) total = 0;
    // Each part wraps at its unit: 3725 seconds gives 1, 2 and 5.
    return Parts{(total / 3600) % 24, (total / 60) % 60, total % 60};
}

}  // namespace

std::string FormatLongTime(std::int64_t seconds) {
    Parts p = Split(seconds);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", p.hours, p.minutes, p.seconds);
    return buf;
}

// Leaves the hours out, so 3725 gives "02:05"; FormatShortOrLongTime chooses this form only when
// the hours part is 0.
std::string FormatShortTime(std::int64_t seconds) {
    Parts p = Split(seconds);
    char buf[24];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld", p.minutes, p.seconds);
    return buf;
}

std::string FormatShortOrLongTime(std::int64_t seconds) {
    return Split(seconds).hours == 0 ? FormatShortTime(seconds) : FormatLongTime(seconds);
}

std::string FormatLogTime(std::int64_t utcMillis) {
    std::time_t t = static_cast<std::time_t>(utcMillis / 1000);
    // Division truncates toward zero, so negative times need rounding down: -1500 ms gives -1,
    // corrected to -2.
    if (utcMillis < 0 && utcMillis % 1000 != 0) --t;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

}  // namespace mirvo
