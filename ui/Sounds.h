// The desk's sounds at the counter: one when a book is lent or returned
// (or seen in a stocktaking), another when a scan or a book is refused, and
// the stocktaking's own for a book seen already, outside the scope or
// discarded. Played through Qt
// Multimedia from the WAV files compiled into the program (ui/sounds,
// written by tools/make-sounds.py). The workstation setting "音を鳴らす"
// (初期設定) turns them off; a desk without a sound device stays silent.
#pragma once

#include <functional>
#include <memory>

class QSoundEffect;

namespace ui {

class Sounds {
public:
    // Again, Outside and Discarded tell a stocktaking's scans apart: a book
    // seen already, one outside the scope, a discarded copy.
    enum Kind { Done = 0, Refused = 1, Again = 2, Outside = 3, Discarded = 4 };
    static constexpr int KindCount = 5;

    Sounds();
    ~Sounds();
    Sounds(const Sounds&) = delete;
    Sounds& operator=(const Sounds&) = delete;

    void setEnabled(bool on) { enabled_ = on; }
    bool enabled() const { return enabled_; }

    // Plays the sound when sounds are on.
    void play(Kind kind);

    // Told of every sound played (tests listen here; with no sound device
    // the desk still tells, and plays nothing).
    std::function<void(Kind)> heard;

private:
    bool enabled_ = true;
    bool checked_ = false;  // the sound device has been looked for
    bool silent_ = false;   // no sound device
    std::unique_ptr<QSoundEffect> effects_[KindCount];
};

}  // namespace ui
