// Sound effects synthesised from noise and tones; one clip per effect of the sound manager.

#include "Art.h"
#include "Catalog.h"

#include <algorithm>
#include <cmath>

namespace mirvo::assetgen {

namespace {

using Buf = std::vector<float>;
// Held as a double so that dividing a sample index by it gives fractional seconds, not an integer
// division.
constexpr double kSr = kSampleRate;

// Returns silence that the other helpers add into. The length is fixed here: they stop at the
// buffer's end and do not grow it, so the duration must leave room for any ringing that should be
// heard.
Buf Make(double seconds) {
    return Buf(static_cast<size_t>(seconds * kSr), 0.0f);
}
// Converts seconds to a sample index, rounding down. Negative times become 0, because converting a
// negative double to size_t is undefined.
size_t At(double t) {
    return static_cast<size_t>(std::max(0.0, t) * kSr);
}

// RBJ biquad.
struct Biquad {
    // The defaults pass the input through unchanged. x1, x2, y1 and y2 hold the last two inputs
    // and outputs, so one instance serves one continuous signal.
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    // f is the centre frequency in Hz and q sets the width: a larger q gives a narrower band.
    // Every coefficient is divided by a0, which lets Run omit that factor. The gain at the centre
    // is 1.
    static Biquad BandPass(double f, double q) {
        Biquad b;
        double w = 2 * M_PI * f / kSr, alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
        b.b0 = alpha / a0;
        b.b1 = 0;
        b.b2 = -alpha / a0;
        b.a1 = -2 * std::cos(w) / a0;
        b.a2 = (1 - alpha) / a0;
        return b;
    }
    // The default q of 0.707 gives the flattest pass band, without a bump at the cutoff.
    static Biquad LowPass(double f, double q = 0.707) {
        Biquad b;
        double w = 2 * M_PI * f / kSr, alpha = std::sin(w) / (2 * q), c = std::cos(w), a0 = 1 + alpha;
        b.b0 = (1 - c) / 2 / a0;
        b.b1 = (1 - c) / a0;
        b.b2 = (1 - c) / 2 / a0;
        b.a1 = -2 * c / a0;
        b.a2 = (1 - alpha) / a0;
        return b;
    }
    static Biquad HighPass(double f, double q = 0.707) {
        Biquad b;
        double w = 2 * M_PI * f / kSr, alpha = std::sin(w) / (2 * q), c = std::cos(w), a0 = 1 + alpha;
        b.b0 = (1 + c) / 2 / a0;
        b.b1 = -(1 + c) / a0;
        b.b2 = (1 + c) / 2 / a0;
        b.a1 = -2 * c / a0;
        b.a2 = (1 - alpha) / a0;
        return b;
    }
    // Processes one sample and must be called in time order. The older history slots are
    // overwritten first; swapping the assignments would lose the previous sample.
    double Run(double x) {
        double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// A decaying sine partial added into the buffer.
void Partial(Buf& b, double t0, double freq, double amp, double decay, double attack = 0.002,
             double glide = 0.0) {
    size_t s0 = At(t0);
    double phase = 0;
    for (size_t i = s0; i < b.size(); ++i) {
        double t = (i - s0) / kSr;
        // The envelope rises linearly over the attack while the exponential already falls, so
        // decay is the time in which the level drops to about 37%.
        double env = (t < attack ? t / attack : 1.0) * std::exp(-(t) / decay);
        // Stops once the partial is inaudible; with a decay of 0.02 that is after about 0.18 s.
        // The attack test is needed because the envelope starts at 0 and would otherwise end the
        // loop on the first sample.
        if (env < 1e-4 && t > attack) break;
        // With a glide the pitch starts high and settles at freq. Thump's 0.8 on 140 Hz starts at
        // 252 Hz and is near 146 Hz after 0.1 s.
        double f = freq * (1.0 + glide * std::exp(-t * 30));
        // The phase is summed step by step because the frequency changes; computing it as
        // frequency times time would bend the pitch wrongly.
        phase += 2 * M_PI * f / kSr;
        b[i] += static_cast<float>(amp * env * std::sin(phase));
    }
}

// Filtered noise burst with an attack/decay envelope.
void NoiseBurst(Buf& b, Rng& rng, double t0, double dur, double amp, Biquad filter, double attack = 0.001) {
    size_t s0 = At(t0), n = At(dur);
    for (size_t k = 0; k < n && s0 + k < b.size(); ++k) {
        double t = k / kSr;
        // Falls to exp(-6), about 0.25%, at the end of dur, so the cut there is not heard as a
        // click. The filter is a by-value parameter, so its history does not leak back to the
        // caller.
        double env = (t < attack ? t / attack : 1.0) * std::exp(-3.0 * (t / dur) * 2.0);
        b[s0 + k] += static_cast<float>(amp * env * filter.Run(rng.Uniform() * 2 - 1));
    }
}

// Noise swept through a band-pass filter, for swishes.
void Swish(Buf& b, Rng& rng, double t0, double dur, double f0, double f1, double amp, double q = 1.2) {
    size_t s0 = At(t0), n = At(dur);
    Biquad bp = Biquad::BandPass(f0, q);
    for (size_t k = 0; k < n && s0 + k < b.size(); ++k) {
        double u = static_cast<double>(k) / n;
        // Recomputing the coefficients costs a sine and a cosine, so the sweep moves in steps of
        // 32 samples. The filter's history is carried into each new one, since starting from zero
        // would click at every step.
        if (k % 32 == 0) {
            Biquad next = Biquad::BandPass(f0 + (f1 - f0) * u, q);
            next.x1 = bp.x1;
            next.x2 = bp.x2;
            next.y1 = bp.y1;
            next.y2 = bp.y2;
            bp = next;
        }
        // The curve is 0 at the start and returns to 0 at the end. The exponent 0.6 moves the peak
        // forward to about 31% of the duration, and squaring the envelope softens both ends.
        double env = std::sin(M_PI * std::pow(u, 0.6));
        b[s0 + k] += static_cast<float>(amp * env * env * bp.Run(rng.Uniform() * 2 - 1));
    }
}

// Four partials at ratios that are not whole numbers sound like a hard object, not a note.
// Dividing by the ratio makes the higher ones quieter: the one at 2.61 gets about 0.115 of amp.
// The draws come from the caller's generator, so adding or removing one here changes everything
// the caller draws afterwards.
void ChipClick(Buf& b, Rng& rng, double t0, double amp) {
    double base = rng.Range(2900, 3600);
    for (double ratio : {1.0, 1.47, 1.93, 2.61})
        Partial(b, t0, base * ratio, amp * 0.3 / ratio, rng.Range(0.012, 0.03));
    NoiseBurst(b, rng, t0, 0.012, amp * 0.9, Biquad::BandPass(rng.Range(4500, 6500), 1.5));
}

// Built like ChipClick, but higher in pitch and with a longer ring, up to a decay of 0.14 s
// against 0.03 s.
void CoinHit(Buf& b, Rng& rng, double t0, double amp) {
    double base = rng.Range(3800, 6200);
    for (double ratio : {1.0, 1.34, 2.08}) Partial(b, t0, base * ratio, amp * 0.35, rng.Range(0.05, 0.14));
    NoiseBurst(b, rng, t0, 0.006, amp * 0.5, Biquad::HighPass(6000));
}

// Upper partials fade faster, as in a struck bell: with a decay of 0.5 s the fifth one gets 0.5 /
// 3.4, about 0.15 s. No random numbers are used.
void Bell(Buf& b, double t0, double f, double amp, double decay) {
    const double ratios[] = {1.0, 2.0, 2.76, 5.4, 8.93};
    const double amps[] = {1.0, 0.5, 0.35, 0.15, 0.08};
    for (int i = 0; i < 5; ++i) Partial(b, t0, f * ratios[i], amp * amps[i], decay / (1 + i * 0.6), 0.003);
}

// Brass-like note: stacked harmonics with a soft attack and a little vibrato.
void Horn(Buf& b, double t0, double dur, double f, double amp) {
    size_t s0 = At(t0), n = At(dur);
    double phase = 0;
    for (size_t k = 0; k < n && s0 + k < b.size(); ++k) {
        double t = k / kSr;
        // Rises over 40 ms and falls over the last 80 ms. In notes shorter than 0.12 s the two
        // ramps overlap and multiply, so full level is not reached: with dur 0.10, t = 0.03 gives
        // 0.75 * 0.875, about 0.66.
        double env = std::min(1.0, t / 0.04) * std::min(1.0, (dur - t) / 0.08);
        env *= 0.85 + 0.15 * std::exp(-t * 6);
        // The pitch wavers by up to 0.4% at 5.5 Hz, and the depth grows over the first 0.2 s so
        // that short notes stay steady.
        double vib = 1 + 0.004 * std::sin(2 * M_PI * 5.5 * t) * std::min(1.0, t / 0.2);
        phase += 2 * M_PI * f * vib / kSr;
        double v = 0;
        // Harmonics 4 to 8 fade in over the first 50 ms, which makes the tone brighten after its
        // onset.
        for (int h = 1; h <= 8; ++h)
            v += std::sin(phase * h) / (h * (1 + 0.25 * h)) * (h <= 3 ? 1.0 : std::min(1.0, t * 20));
        b[s0 + k] += static_cast<float>(amp * env * v);
    }
}

void Thump(Buf& b, double t0, double f, double amp, double decay) {
    Partial(b, t0, f, amp, decay, 0.001, 0.8);
}

// Small room: parallel combs then all-passes, mixed in.
void Reverb(Buf& b, double mix, double feedback = 0.72) {
    const double combMs[] = {29.7, 37.1, 41.1, 43.7};
    // The wet signal is collected apart from b, so each comb hears the dry sound and not the
    // output of the combs before it.
    Buf wet(b.size(), 0);
    // The delays have no simple ratio to each other, which keeps their echoes from landing
    // together as one audible pitch.
    for (double ms : combMs) {
        size_t d = At(ms / 1000.0);
        Buf line(d, 0);
        size_t pos = 0;
        double lp = 0;
        for (size_t i = 0; i < b.size(); ++i) {
            double out = line[pos];
            // A low-pass inside the loop makes high frequencies die sooner on every pass. Its gain
            // does not exceed 1, so feedback must stay below 1 for the echoes to fade.
            lp = out * 0.6 + lp * 0.4;
            line[pos] = static_cast<float>(b[i] + lp * feedback);
            pos = (pos + 1) % d;
            // A quarter from each of the four combs keeps their sum at the level of one.
            wet[i] += static_cast<float>(out * 0.25);
        }
    }
    for (double ms : {5.0, 1.7}) {
        size_t d = At(ms / 1000.0);
        Buf line(d, 0);
        size_t pos = 0;
        for (size_t i = 0; i < wet.size(); ++i) {
            double delayed = line[pos];
            double in = wet[i];
            // The 0.5 here and in the line below form a pair: together they leave the level of
            // every frequency alone and only smear the echoes in time. Changing just one would
            // colour the sound.
            double out = -0.5 * in + delayed;
            line[pos] = static_cast<float>(in + 0.5 * out);
            pos = (pos + 1) % d;
            wet[i] = static_cast<float>(out);
        }
    }
    // A mix of 0.25 gives 0.75 of the dry sound and 0.4 of the wet. The tail is cut at the
    // buffer's end.
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<float>(b[i] * (1 - mix) + wet[i] * mix * 1.6);
}

// Peak-normalise, remove DC, fade the ends.
Buf Finish(Buf b, double peak = 0.82) {
    double mean = 0;
    for (float v : b) mean += v;
    // The max avoids a division by zero for an empty buffer.
    mean /= std::max<size_t>(1, b.size());
    // A tiny starting value instead of 0 keeps the gain finite for a silent buffer, which then
    // stays silent.
    double pk = 1e-9;
    for (float& v : b) {
        v = static_cast<float>(v - mean);
        pk = std::max(pk, static_cast<double>(std::abs(v)));
    }
    // Each fade is capped at a quarter of the clip, so the two cannot meet. In clips under four
    // samples both are 0 and the divisions below are not reached.
    const size_t fade = std::min(b.size() / 4, At(0.004)), tail = std::min(b.size() / 4, At(0.03));
    for (size_t i = 0; i < b.size(); ++i) {
        double g = peak / pk;
        if (i < fade) g *= static_cast<double>(i) / fade;
        if (i >= b.size() - tail) g *= static_cast<double>(b.size() - i) / tail;
        b[i] = static_cast<float>(b[i] * g);
    }
    return b;
}

Buf CardDeal() {
    Rng rng("cardDealSound");
    Buf b = Make(0.24);
    Swish(b, rng, 0.0, 0.17, 1800, 5200, 1.0, 0.9);
    NoiseBurst(b, rng, 0.16, 0.03, 0.5, Biquad::LowPass(1800));
    Thump(b, 0.16, 140, 0.25, 0.025);
    return Finish(b, 0.7);
}

Buf Bet() {
    Rng rng("betSound");
    Buf b = Make(0.45);
    // Clicks follow each other by 45 to 80 ms and fade in steps: 1.0, 0.82, 0.64, 0.46.
    double t = 0;
    for (int i = 0; i < 4; ++i) {
        ChipClick(b, rng, t, 1.0 - i * 0.18);
        t += rng.Range(0.045, 0.08);
    }
    Reverb(b, 0.15);
    return Finish(b, 0.75);
}

Buf Pack() {
    Rng rng("packSound");
    Buf b = Make(0.42);
    Swish(b, rng, 0.0, 0.2, 900, 2600, 1.0, 0.8);
    Swish(b, rng, 0.14, 0.2, 2400, 800, 0.7, 0.8);
    Thump(b, 0.3, 110, 0.5, 0.04);
    return Finish(b, 0.7);
}

Buf BuyChips() {
    Rng rng("buyChipsSound");
    Buf b = Make(1.2);
    // A rising C major arpeggio, C6 to C7. The last bell starts at 0.27 s, before the first chip
    // click at 0.35 s.
    const double notes[] = {1046.5, 1318.5, 1568.0, 2093.0};
    for (int i = 0; i < 4; ++i) Bell(b, i * 0.09, notes[i], 0.35, 0.5);
    for (int i = 0; i < 10; ++i) ChipClick(b, rng, 0.35 + i * 0.05 + rng.Range(0, 0.02), 0.6 - i * 0.04);
    Reverb(b, 0.25);
    return Finish(b);
}

Buf CollectChips() {
    Rng rng("collectChipsSound");
    Buf b = Make(0.9);
    Swish(b, rng, 0.0, 0.45, 2500, 1200, 0.25, 0.7);
    // The random spread widens with i: the first click falls within 0.12 s after 0.05 s, the last
    // within about 0.68 s. Early clicks bunch together, and the level falls from 0.9 to 0.3.
    for (int i = 0; i < 16; ++i)
        ChipClick(b, rng, 0.05 + rng.Range(0, 0.6) * (i / 16.0 + 0.2), 0.9 - i * 0.04);
    Reverb(b, 0.18);
    return Finish(b, 0.75);
}

Buf RedeemBonus() {
    Rng rng("redeemBonusGetChipSound");
    Buf b = Make(1.4);
    // A five-note scale from G5 to C7, in which neighbouring bells may ring over each other
    // without harsh semitones.
    const double scale[] = {784.0, 880.0, 1046.5, 1174.7, 1318.5, 1568.0, 1760.0, 2093.0};
    for (int i = 0; i < 8; ++i) Bell(b, i * 0.07, scale[i], 0.3, 0.35);
    for (int i = 0; i < 30; ++i) Partial(b, rng.Range(0.1, 0.9), rng.Range(5000, 9000), 0.05, 0.05);
    for (int i = 0; i < 8; ++i) ChipClick(b, rng, 0.62 + i * 0.06, 0.5);
    Reverb(b, 0.3);
    return Finish(b);
}

Buf CoinShower() {
    Rng rng("coinShowerSound");
    Buf b = Make(1.9);
    for (int i = 0; i < 70; ++i) {
        // The exponent above 1 pulls the hits towards the start: a draw of 0.5 becomes about 0.61
        // s, not 0.75 s. Later coins are also quieter, down to a quarter at 1.5 s.
        double t = std::pow(rng.Uniform(), 1.3) * 1.5;
        CoinHit(b, rng, t, rng.Range(0.3, 1.0) * (1.0 - t / 2.0));
    }
    Reverb(b, 0.25);
    return Finish(b, 0.75);
}

Buf Deck() {
    Rng rng("deckSound");
    Buf b = Make(0.32);
    Swish(b, rng, 0.0, 0.06, 1200, 3000, 0.5);
    Thump(b, 0.05, 160, 0.8, 0.05);
    NoiseBurst(b, rng, 0.05, 0.05, 0.7, Biquad::LowPass(1400));
    return Finish(b, 0.75);
}

Buf Shuffle() {
    Rng rng("shuffleCardsSound");
    Buf b = Make(1.15);
    double t = 0.02;
    for (int i = 0; i < 52; ++i) {
        NoiseBurst(b, rng, t, 0.012, rng.Range(0.5, 0.9), Biquad::BandPass(rng.Range(2800, 5200), 2.0));
        // The gap shrinks from 16 ms to about 10 ms, so the riffle speeds up. Even if every jitter
        // were +2 ms, the swish below would end near 1.147 s, just inside the 1.15 s buffer.
        t += 0.016 - i * 0.00012 + rng.Range(-0.002, 0.002);
    }
    Swish(b, rng, t + 0.05, 0.3, 3000, 900, 0.8, 0.8);
    Thump(b, t + 0.3, 150, 0.4, 0.04);
    return Finish(b, 0.75);
}

Buf CardSeen() {
    Rng rng("cardSeenSound");
    Buf b = Make(0.3);
    Swish(b, rng, 0.0, 0.12, 1500, 4800, 0.8, 1.0);
    NoiseBurst(b, rng, 0.11, 0.01, 0.9, Biquad::BandPass(3200, 2));
    Swish(b, rng, 0.13, 0.1, 4000, 2000, 0.4, 1.0);
    return Finish(b, 0.7);
}

Buf ButtonClick() {
    Rng rng("buttonClickedSound");
    Buf b = Make(0.09);
    Partial(b, 0.0, 1250, 0.8, 0.018, 0.0008, 0.5);
    Partial(b, 0.0, 2600, 0.2, 0.01, 0.0008);
    NoiseBurst(b, rng, 0.0, 0.006, 0.3, Biquad::HighPass(3000));
    return Finish(b, 0.6);
}

Buf CameraShutter() {
    Rng rng("cameraShutterSound");
    Buf b = Make(0.36);
    // Two identical layers 0.11 s apart, like a shutter opening and closing. The noise differs
    // between them because the generator runs on.
    for (double t : {0.0, 0.11}) {
        NoiseBurst(b, rng, t, 0.03, 1.0, Biquad::BandPass(3500, 1.2));
        Partial(b, t, 2450, 0.3, 0.02);
        Thump(b, t, 220, 0.4, 0.02);
    }
    Swish(b, rng, 0.02, 0.09, 5000, 2500, 0.3, 1.5);
    return Finish(b, 0.75);
}

Buf Notify() {
    Buf b = Make(0.9);
    // E6, then B6 a fifth higher.
    Bell(b, 0.0, 1318.5, 0.5, 0.6);
    Bell(b, 0.14, 1975.5, 0.45, 0.7);
    Reverb(b, 0.25);
    return Finish(b, 0.7);
}

Buf Applause() {
    Rng rng("applauseSound");
    Buf b = Make(2.8);
    for (int person = 0; person < 28; ++person) {
        double rate = rng.Range(3.6, 5.2), t = rng.Range(0.0, 0.35);
        double centre = rng.Range(900, 2400), loud = rng.Range(0.4, 1.0);
        // Each pass is one clap. The shortest step is about 1 / 5.2 - 0.02 = 0.17 s, so t keeps
        // growing and the loop ends. The crowd swells over 0.3 s and thins from 1.7 s to silence
        // at 2.5 s, leaving 0.3 s for the reverb.
        while (t < 2.5) {
            double env = std::min(1.0, t / 0.3) * (t > 1.7 ? std::max(0.0, 1 - (t - 1.7) / 0.8) : 1.0);
            NoiseBurst(b, rng, t, 0.02, loud * env, Biquad::BandPass(centre * rng.Range(0.9, 1.1), 1.3));
            t += 1.0 / rate + rng.Range(-0.02, 0.02);
        }
    }
    Reverb(b, 0.3);
    return Finish(b, 0.7);
}

Buf Winner() {
    Buf b = Make(1.8);
    const double g4 = 392.0, c5 = 523.25, e5 = 659.25, g5 = 783.99, c6 = 1046.5;
    // Each note of the run starts where the one before it ends, up to 0.71 s; the C major chord
    // enters at 0.72 s together with the bell.
    Horn(b, 0.00, 0.13, g4, 0.35);
    Horn(b, 0.13, 0.13, c5, 0.35);
    Horn(b, 0.26, 0.13, e5, 0.35);
    Horn(b, 0.39, 0.22, g5, 0.38);
    Horn(b, 0.61, 0.10, e5, 0.3);
    for (double f : {c5, e5, g5, c6}) Horn(b, 0.72, 0.95, f, 0.22);
    Bell(b, 0.72, 2093.0, 0.12, 0.8);
    Reverb(b, 0.3);
    return Finish(b, 0.78);
}

Buf TimerTick() {
    Rng rng("timerTickTickSound");
    Buf b = Make(1.0);
    for (int i = 0; i < 2; ++i) {
        // Ticks at 0 and 0.5 s in a one-second clip keep an even beat when it is played back to
        // back. The second tick is lower.
        double t = i * 0.5, f = i == 0 ? 1850 : 1380;
        Partial(b, t, f, 0.7, 0.02, 0.0005);
        Partial(b, t, f * 2.3, 0.2, 0.012, 0.0005);
        NoiseBurst(b, rng, t, 0.005, 0.3, Biquad::BandPass(f, 3));
    }
    return Finish(b, 0.6);
}

Buf PlayerTurn() {
    Buf b = Make(1.3);
    Bell(b, 0.0, 880.0, 0.6, 0.9);
    // Slightly sharp of the first bell's own partial at 1760 Hz, so the two beat about 3.5 times a
    // second and the tone shimmers.
    Bell(b, 0.0, 1760.0 * 1.002, 0.12, 0.5);
    Reverb(b, 0.25);
    return Finish(b, 0.72);
}

Buf SplashLogo() {
    Rng rng("splashLogoSound");
    Buf b = Make(2.0);
    Swish(b, rng, 0.0, 0.7, 400, 6000, 0.35, 0.7);
    const double chord[] = {261.63, 329.63, 392.0, 493.88, 523.25};
    size_t n = b.size();
    // Each chord note is played twice, 0.3% flat and 0.3% sharp, which makes it beat slowly: about
    // 1.6 times a second for the lowest note.
    for (double f : chord)
        for (double detune : {0.997, 1.003}) {
            double phase = 0;
            for (size_t i = 0; i < n; ++i) {
                double t = i / kSr;
                // Swells for 0.6 s and then decays, so the bells at 0.62 s strike at the height of
                // the chord.
                double env = std::min(1.0, t / 0.6) * std::exp(-std::max(0.0, t - 0.6) * 2.2);
                phase += 2 * M_PI * f * detune / kSr;
                b[i] += static_cast<float>(0.08 * env * std::sin(phase));
            }
        }
    Bell(b, 0.62, 1046.5, 0.35, 1.0);
    Bell(b, 0.62, 1568.0, 0.2, 0.9);
    Reverb(b, 0.35, 0.78);
    return Finish(b, 0.75);
}

}  // namespace

// Passes the functions themselves, not finished buffers. Where a generator uses an Rng, its seed
// is the same string as the name given here; changing a seed changes that clip's random details.
void AddSounds(Catalog& c) {
    c.Sound("betSound", Bet);
    c.Sound("packSound", Pack);
    c.Sound("buyChipsSound", BuyChips);
    c.Sound("collectChipsSound", CollectChips);
    c.Sound("redeemBonusGetChipSound", RedeemBonus);
    c.Sound("coinShowerSound", CoinShower);
    c.Sound("cardDealSound", CardDeal);
    c.Sound("deckSound", Deck);
    c.Sound("shuffleCardsSound", Shuffle);
    c.Sound("cardSeenSound", CardSeen);
    c.Sound("buttonClickedSound", ButtonClick);
    c.Sound("cameraShutterSound", CameraShutter);
    c.Sound("notifySound", Notify);
    c.Sound("applauseSound", Applause);
    c.Sound("winnerSound", Winner);
    c.Sound("timerTickTickSound", TimerTick);
    c.Sound("currPlayerTurnSound", PlayerTurn);
    c.Sound("splashLogoSound", SplashLogo);
}

}  // namespace mirvo::assetgen
