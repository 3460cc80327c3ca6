#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "mirvo/platform/Element.h"

namespace mirvo {

class MainLoop;

enum class Ease { Linear, OutQuad, InOutQuad, OutBack, OutElastic };

float ApplyEase(Ease ease, float t);

// Tweens of element position and scale, stepped once per frame by the main loop.
class TweenEngine {
  public:
    using Done = std::function<void()>;

    explicit TweenEngine(MainLoop& loop) : loop_(loop) {}

    // When on, every tween started afterwards jumps to its end; its completion runs on the next tick.
    bool snapToEnd = false;

    int MoveTo(const Element::Ptr& e, Vec2 to, double seconds, Ease ease = Ease::Linear, Done done = {},
               double delay = 0);
    int MoveBy(const Element::Ptr& e, Vec2 by, double seconds, Ease ease = Ease::Linear, Done done = {},
               double delay = 0);
    int ScaleTo(const Element::Ptr& e, Vec2 to, double seconds, Ease ease = Ease::Linear, Done done = {},
                double delay = 0);
    // Swells the scale by `punch` and springs back to where it was, `vibrato` oscillations over the time.
    int PunchScale(const Element::Ptr& e, Vec2 punch, double seconds, int vibrato = 3, Done done = {});

    // Stops tweens of the element; `complete` puts each at its end and runs its completion.
    void Kill(const Element* e, bool complete = false);
    void KillAll();
    bool IsTweening(const Element* e) const;
    std::size_t ActiveCount() const { return tweens_.size(); }

    void Step(double dt);

  private:
    enum class Kind { Move, Scale, Punch };
    struct Tween {
        int id;
        std::weak_ptr<Element> target;
        const Element* raw;
        Kind kind;
        Vec2 from, to;
        bool relative;  // MoveBy: `to` is an offset fixed when the tween begins
        bool started;
        double delay, duration, elapsed;
        Ease ease;
        int vibrato;
        Done done;
    };
    int Add(Tween t);
    void Apply(Tween& t, float progress);

    MainLoop& loop_;
    std::vector<Tween> tweens_;
    int nextId_ = 1;
};

}  // namespace mirvo
