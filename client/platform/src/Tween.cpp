/*
 * Animates the position or scale of elements over time. Each public starter builds a Tween and
 * hands it to Add, which queues it or, with snapToEnd, applies its end at once. Step advances the
 * queued tweens by the frame time and Apply writes the eased value to the element. Targets are
 * held weakly, so a tween whose element is gone is dropped by Step without calling its completion.
 * Completions run only after the tween list is consistent again, because they may start or kill
 * tweens.
 */
#include "mirvo/platform/Tween.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "mirvo/platform/MainLoop.h"

namespace mirvo {

float ApplyEase(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::OutQuad:
            return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad:
            // The halves meet at t = 0.5, where both give 0.5; t = 0.75 gives 1 - 0.25 / 2 =
            // 0.875.
            return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
        case Ease::OutBack: {
            const float c1 = 1.70158f, c3 = c1 + 1;
            // Overshoots before settling: t = 0.5 gives about 1.09.
            return 1 + c3 * std::pow(t - 1, 3.0f) + c1 * std::pow(t - 1, 2.0f);
        }
        case Ease::OutElastic: {
            // The formula would give about 1.0005 at t = 1, so both ends are returned exactly.
            if (t == 0 || t == 1) return t;
            const float c4 = (2 * std::numbers::pi_v<float>) / 3;
            return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * c4) + 1;
        }
    }
    return t;
}

int TweenEngine::Add(Tween t) {
    t.id = nextId_++;
    // Kept only to compare identity in Kill and IsTweening; the element itself is reached through
    // the weak target.
    t.raw = t.target.lock().get();
    if (snapToEnd) {
        if (auto e = t.target.lock()) {
            if (!t.started) {
                t.from = t.kind == Kind::Move ? e->position : e->scale;
                if (t.relative) t.to = Vec2{t.from.x + t.to.x, t.from.y + t.to.y};
            }
            Apply(t, 1.0f);
        }
        // Posted rather than called, so the completion never runs inside the caller's own MoveTo
        // or ScaleTo. Any delay is ignored.
        if (t.done) loop_.Post(std::move(t.done));
        return t.id;
    }
    tweens_.push_back(std::move(t));
    return tweens_.back().id;
}

int TweenEngine::MoveTo(const Element::Ptr& e, Vec2 to, double seconds, Ease ease, Done done, double delay) {
    return Add(
        Tween{0, e, nullptr, Kind::Move, {}, to, false, false, delay, seconds, 0, ease, 0, std::move(done)});
}

// The offset sits in `to` until the tween starts, so a delayed move is measured from where the
// element is by then.
int TweenEngine::MoveBy(const Element::Ptr& e, Vec2 by, double seconds, Ease ease, Done done, double delay) {
    return Add(
        Tween{0, e, nullptr, Kind::Move, {}, by, true, false, delay, seconds, 0, ease, 0, std::move(done)});
}

int TweenEngine::ScaleTo(const Element::Ptr& e, Vec2 to, double seconds, Ease ease, Done done, double delay) {
    return Add(
        Tween{0, e, nullptr, Kind::Scale, {}, to, false, false, delay, seconds, 0, ease, 0, std::move(done)});
}

int TweenEngine::PunchScale(const Element::Ptr& e, Vec2 punch, double seconds, int vibrato, Done done) {
    Tween t{0,     e, nullptr, Kind::Punch, {},           punch,   false,
            false, 0, seconds, 0,           Ease::Linear, vibrato, std::move(done)};
    // A punch always ends where it started: record the rest scale now.
    if (e) {
        t.from = e->scale;
        t.started = true;
    }
    return Add(std::move(t));
}

void TweenEngine::Apply(Tween& t, float progress) {
    auto e = t.target.lock();
    if (!e) return;
    if (t.kind == Kind::Punch) {
        if (progress >= 1) {
            e->scale = t.from;
            return;
        }
        const float decay = 1 - progress;
        // An odd number of half waves, with a vibrato below 1 counted as 1. Vibrato 3 gives 5: at
        // progress 0.1 the sine is 1 and the decay 0.9, so the scale is the rest scale plus 0.9 of
        // the punch.
        const float wave = std::sin(progress * std::numbers::pi_v<float> * (2 * std::max(1, t.vibrato) - 1));
        e->scale = Vec2{t.from.x + t.to.x * wave * decay, t.from.y + t.to.y * wave * decay};
        return;
    }
    const float k = ApplyEase(t.ease, progress);
    Vec2 v{t.from.x + (t.to.x - t.from.x) * k, t.from.y + (t.to.y - t.from.y) * k};
    // Lands exactly on the end value, which the interpolation could miss by rounding.
    if (progress >= 1) v = t.to;
    if (t.kind == Kind::Move) {
        e->position = v;
    } else {
        e->scale = v;
    }
}

void TweenEngine::Step(double dt) {
    std::vector<Done> finished;
    // New tweens started by completions are added after this step.
    auto current = std::move(tweens_);
    tweens_.clear();
    std::vector<Tween> keep;
    for (auto& t : current) {
        auto e = t.target.lock();
        if (!e) continue;
        double step = dt;
        if (t.delay > 0) {
            t.delay -= step;
            if (t.delay > 0) {
                keep.push_back(std::move(t));
                continue;
            }
            // Time left over after the delay counts towards the motion: delay 0.1 with dt 0.25
            // leaves a step of 0.15.
            step = -t.delay;
            t.delay = 0;
        }
        if (!t.started) {
            t.from = t.kind == Kind::Move ? e->position : e->scale;
            // Turns the offset into an absolute end once: from (10, 5) by (3, 0) gives (13, 5).
            if (t.relative) t.to = Vec2{t.from.x + t.to.x, t.from.y + t.to.y};
            t.started = true;
        }
        t.elapsed += step;
        // A zero or negative duration finishes on its first step and avoids the division.
        const float progress = t.duration <= 0 ? 1.0f : static_cast<float>(t.elapsed / t.duration);
        Apply(t, std::min(progress, 1.0f));
        if (progress >= 1) {
            if (t.done) finished.push_back(std::move(t.done));
        } else {
            keep.push_back(std::move(t));
        }
    }
    for (auto& t : tweens_) keep.push_back(std::move(t));
    tweens_ = std::move(keep);
    for (auto& d : finished) d();
}

// With complete, the element jumps to the end state and the completions run before this returns;
// without it, the element stays as it is and they are dropped.
void TweenEngine::Kill(const Element* e, bool complete) {
    std::vector<Done> finished;
    for (auto it = tweens_.begin(); it != tweens_.end();) {
        if (it->raw == e) {
            if (complete) {
                // A tween still in its delay has no start value, and a relative one still holds an
                // offset, so both are resolved before the end is applied.
                if (!it->started) {
                    if (auto el = it->target.lock()) {
                        it->from = it->kind == Kind::Move ? el->position : el->scale;
                        if (it->relative) it->to = Vec2{it->from.x + it->to.x, it->from.y + it->to.y};
                    }
                }
                Apply(*it, 1.0f);
                if (it->done) finished.push_back(std::move(it->done));
            }
            it = tweens_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& d : finished) d();
}

// Elements keep their current values and no completion is called.
void TweenEngine::KillAll() {
    tweens_.clear();
}

// Also true for a tween still waiting out its delay.
bool TweenEngine::IsTweening(const Element* e) const {
    return std::any_of(tweens_.begin(), tweens_.end(), [e](const Tween& t) { return t.raw == e; });
}

}  // namespace mirvo
